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
 * later calls that send the same:
 *   - up to 4 lexicons, by path and file identity (device, inode, size,
 *     modification and change times in nanoseconds), each with the word
 *     sets derived from it, its index of the words near slips of a term and
 *     a memo of each term's near words of at most 4 MiB. The shipped lexicon
 *     takes about 9 MB as read, about 10.3 MB once an L5 table has derived
 *     its word sets, and 5.7 MB more for its index.
 *   - up to 16 planners (the catalogue's records and term table with the
 *     vocabulary and its reader, and up to 64 views of the table, each the
 *     rows and word sets of one agent's visible tools), by the SHA-256 of
 *     the "catalogue" text, the "vocabulary" text, "compensable", the rung
 *     and options, and the lexicon copy read. Two bounds hold over the kept
 *     planners together: they were built from at most 1.25 MiB (1,310,720
 *     bytes) of "catalogue" and "vocabulary" texts, and their term-table
 *     rows and kept views hold at most 64 MiB (67,108,864 bytes) by estimate
 *     (views kept since a planner was last looked up are counted at its next
 *     look-up). Past either, the least recently used planners are dropped;
 *     the newest is kept whatever its size (a planner takes 30 to 80 times
 *     the bytes of its texts).
 * The least recently used lexicon or planner goes first; a call holds what
 * it uses until it ends. A call examines the named lexicon file with one
 * stat: a file whose identity changed is read again (a file modified less
 * than 100 ms before it was read is read again on each call until it is
 * older). A file that could not be read or was refused is not kept. Nothing
 * made from a prompt, a session context or a reported call is kept, and no
 * reply depends on what is kept: a warm library answers byte for byte as a
 * fresh one does. (In the sources these limits are the constants of
 * KeptLimits: kLexicons, kNearSlipBytes, kPlanners, kViewsPerTable,
 * kPlannerTextBytes and kPlannerBytes.)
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
 * A planner whose term-table rows alone would hold more than 64 MiB
 * (KeptLimits::kPlannerBytes) and more than 256 bytes for each byte of its
 * "catalogue" and "vocabulary" texts (KeptLimits::kPlannerBytesPerTextByte)
 * is refused with an error reply that says so ("the catalogue's terms at
 * <rung> would hold about N MB, more than the 64 MB a planner may hold: ..."),
 * before any turn is read, and nothing of it is kept. Over a WordNet
 * lexicon such as the shipped one a catalogue's rows take 10 to 60 bytes
 * per byte of its text; only a lexicon that gives a word thousands of
 * relatives makes such a planner.
 *
 * A request may name a lexicon file by its path ("lexicon"); the library
 * reads that file and nothing else, and only when it is a regular file of at
 * most 64 MiB (kMaxLexiconBytes; nine times the shipped lexicon). Reading one
 * takes about 15 bytes of address space per byte of the file for a moment.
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
