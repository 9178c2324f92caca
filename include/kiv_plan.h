/* kiv_plan: the planning library's C interface.
 *
 * This header is the whole published interface of the library. The host
 * passes a plan request as JSON text (the catalogue, the agent, the user's
 * turn, the session context the previous reply returned, ...) and receives
 * the plan of that turn as JSON text. Every call stands alone: what a
 * conversation must remember travels in the reply's "context", which the host
 * passes back with the next request. Both functions are re-entrant and may be
 * called from several threads at once; the library starts no thread.
 *
 * What the library keeps between calls: a host sends the same catalogue,
 * vocabulary and lexicon path with every turn, so the library keeps, per
 * process, the immutable things it builds from them and shares them with
 * later calls that send the same: up to 4 lexicons, by path and file identity
 * (device, inode, size, modification and change times in nanoseconds), and
 * up to 16 planners (the catalogue's records and term table with the
 * vocabulary and its reader, and up to 64 views of the table, each the
 * rows and word sets of one agent's visible tools), by the SHA-256 of the "catalogue" text, the
 * "vocabulary" text, "compensable", the rung and options, and the lexicon
 * copy read, built together from at most 2 MiB of "catalogue" and
 * "vocabulary" texts (the newest is kept whatever its size); the least
 * recently used goes first. The shipped lexicon takes about 13 MB once an
 * L5 table has derived its word sets from it. A call examines the named
 * lexicon file with one stat: a file whose identity changed is read again
 * (a file modified less than 100 ms before it was read is read again on
 * each call until it is older). A file that could not be
 * read or was refused is not kept. Nothing made from a prompt, a session
 * context or a reported call is kept, and no reply depends on what is kept:
 * a warm library answers byte for byte as a fresh one does.
 *
 * Errors never escape as C++ exceptions: every failure, bad input included,
 * is reported inside the reply as {"ok":false,"error":"<message>"}. A success
 * is {"ok":true,"result":<plan document>}. Replies are compact JSON, members
 * in the order written; every character outside ASCII, every control
 * character and " & ' + < > ` are written as \uXXXX escapes.
 *
 * Limits. A turn is planned as at most 64 instructions, and the steps of one
 * plan may list their missing parameters and candidate tools in at most 8
 * times the bytes of the prompt and of the agent's tool names and parameter
 * names; a request past either limit is refused with an error reply naming
 * it, never planned in part. Within them a reply is at most about 40 times
 * its request, plus about 1 KB for each step. On out of memory see
 * kiv_plan_call.
 *
 * A request may name a lexicon file by its path ("lexicon"); the library
 * reads that file and nothing else, and only when it is a regular file of at
 * most 256 MiB.
 */
#ifndef KIV_PLAN_H
#define KIV_PLAN_H

#if defined(KIV_PLAN_BUILD)
#define KIV_PLAN_API __attribute__((visibility("default")))
#else
#define KIV_PLAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Plans one turn.
 * request: NUL-terminated UTF-8 JSON text, read up to its first NUL byte; a
 *          byte sequence that is not UTF-8 reads as U+FFFD. The caller keeps
 *          ownership; the library does not keep the pointer. NULL reads as
 *          the empty text (an error reply).
 * Returns a newly allocated NUL-terminated UTF-8 reply that the caller owns
 * and releases with kiv_plan_free (it was allocated with malloc). When memory
 * runs out during the call, the call unwinds, releases what it took and
 * answers {"ok":false,"error":"internal error: out of memory"}; it returns
 * NULL only when even that short reply cannot be allocated. */
KIV_PLAN_API char* kiv_plan_call(const char* request);

/* Releases a reply of kiv_plan_call with free. NULL is accepted and ignored.
 * Takes ownership: the reply must not be used afterwards. Releases nothing
 * else (in particular not a reply of the policy runtime). */
KIV_PLAN_API void kiv_plan_free(char* reply);

#ifdef __cplusplus
}
#endif

#endif /* KIV_PLAN_H */
