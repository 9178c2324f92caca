/* brenmoor_runtime: the policy runtime's C interface.
 *
 * This header is the whole published interface of the library. The host
 * passes an operation name and a JSON request as text and receives a JSON
 * reply as text; every call stands alone and no reply depends on an earlier
 * call. All functions are re-entrant and may be called from several threads
 * at once; the library takes no lock and starts no thread. Each thread keeps
 * two bounded caches that only save work: the compiled forms of the argument
 * patterns it met most recently (at most 256, keyed by pattern text), and
 * up to 64 MiB of memory blocks for reading the next request. Neither ever
 * changes a decision or a reply; both are freed when the thread ends.
 *
 * Errors never escape as C++ exceptions: every failure, bad input included,
 * is reported inside the reply as {"error":"<message>","ok":false}. A success
 * is {"ok":true,"result":<value>}. Replies are compact JSON with object
 * members sorted by name.
 */
#ifndef BRENMOOR_RUNTIME_H
#define BRENMOOR_RUNTIME_H

#if defined(BRENMOOR_RUNTIME_BUILD)
#define BRENMOOR_RUNTIME_API __attribute__((visibility("default")))
#else
#define BRENMOOR_RUNTIME_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `operation` on `request`.
 * operation: NUL-terminated name, compared as bytes with the operation names
 *            ("version", "argument_digest", "tenant_key", ...); NULL counts as
 *            the empty name, which is unknown.
 * request:   NUL-terminated UTF-8 JSON text; NULL or "" counts as {}.
 * Returns a newly allocated NUL-terminated reply that the caller owns and
 * releases with kiv_free; NULL only when the reply cannot be allocated. */
BRENMOOR_RUNTIME_API char* kiv_call(const char* operation, const char* request);

/* Releases a reply of kiv_call. NULL is accepted and ignored. Takes ownership:
 * the reply must not be used afterwards. */
BRENMOOR_RUNTIME_API void kiv_free(char* reply);

/* The runtime's version, "1.0.0". The text is static and constant: the caller
 * does not own it and must not release it. */
BRENMOOR_RUNTIME_API const char* kiv_runtime_version(void);

#ifdef __cplusplus
}
#endif

#endif /* BRENMOOR_RUNTIME_H */
