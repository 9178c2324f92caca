// The limits of what the library keeps between plan calls, in one place.
//
// A host sends the same catalogue, vocabulary and lexicon path with every
// turn, so the library keeps, per process, the immutable things it builds
// from them: lexicons by file identity (entry/kept_lexicons.h), planners by
// the content of the request's inputs (entry/kept_planners.h), and with each
// term table the views its readers compile of it for one set of visible
// tools (vocabulary/term_table.h). Nothing made from a prompt, a session
// context or a reported call is kept. The first two caches drop the least
// recently used entry first; an entry a call is using stays alive until that
// call ends, whatever the cache does meanwhile.
#pragma once

#include <cstddef>

namespace kiv::KeptLimits {

// Lexicons kept at once. The shipped lexicon takes about 9 MB as read and
// about 10.6 MB once a table at L5 has derived its word sets, plus its memo of
// near-slip words; a host names one lexicon, a toolkit run comparing
// lexicons a few, so four covers both in about 60 MB.
inline constexpr std::size_t kLexicons = 4;

// The bytes of one kept lexicon's memo of near-slip words (each term a
// table over it searched, with the lexicon words near it; entries counted
// by NearSlipMemo::EntryBytes, within a fifth of the heap they take); past
// it the least recently used terms are dropped. The memo is bounded in bytes
// rather than per planner because its terms are shared across the planners
// of one lexicon and their number follows what the catalogues sent, not how
// many planners there are: 300 catalogues of 100 KB of fresh words grew it
// by about 1 MB each. Dropping costs little, since the index a search walks
// finds a term's near words in a few microseconds; 4 MiB holds about 22,000
// terms, those of three or four catalogues of 100 KB, or of a few hundred
// of 50 tools. At most 4 MiB per kept lexicon, 16 MiB for the four.
inline constexpr std::size_t kNearSlipBytes = 4 * 1024 * 1024;

// The bytes of each of the two one-slip filters of a kept lexicon's
// near-word index (selection/near_word_index.h). The first takes 16 bits,
// rounded up to a power of two, for each string one slip may reach a word
// from: 1 MiB for the shipped lexicon's 18,000 words (290,000 strings),
// 4 MiB for lexicons of up to about 60,000 words. The second takes 8 bits
// for each of those strings less one unit: 4 MiB for the shipped lexicon
// (2.6 million), and it is left out at fewer than 4 bits. Beyond the bound
// a filter fills up and a search checks more strings that reach nothing,
// finding the same words: a million distinct words of one to five letters
// (20 million strings, a 7.9 MB file) would take 40 MB at 16 bits.
// The rest of the index takes about 7 bytes a word and at most 16 a group of
// words alike in letters, with 256 KB of bitmaps: 7.3 MB for those million
// words, the whole index 11.7 MB, 1.5 times their file. At most 8 MiB of
// filters per kept lexicon, 32 MiB for the four.
inline constexpr std::size_t kNearWordFilterBytes = 4 * 1024 * 1024;

// Planners kept at once. One is a catalogue's term table with its
// vocabulary and reader: about 1 MB for 50 tools, a few MB for 150. A host
// serves a handful of catalogue, vocabulary and rung combinations (one per
// agent set and rung it tries); sixteen covers that with room.
inline constexpr std::size_t kPlanners = 16;

// The "catalogue" and "vocabulary" texts of the kept planners together, in
// bytes; past it the least recently used planners are dropped, all but the
// newest. A planner takes 30 to 80 times the bytes of its texts (80 for a
// catalogue of 100 KB whose tools are named by two random words: 8.2 MB,
// most of it the records and term rows of its 3,300 tools), so the planners
// kept beside the newest take about 100 MB at most, however large the
// catalogues sent, where sixteen catalogues of 1 MB kept 360 MB. Twelve
// catalogues of 100 KB fit; at 2 MiB, sixteen did, and 300 new catalogues
// of 100 KB over the shipped lexicon kept a process at 158 MB resident.
inline constexpr std::size_t kPlannerTextBytes = 1280 * 1024;

// Views kept by one term table. A view is one reader's sets of the terms,
// parameter words and names of the tools one agent sees (a few kB for 50
// tools); a table serves the agents of its catalogue, each read in two ways
// (the rows a turn is read against, the rows a reply's values are taken
// from). Beyond the limit a view is made for the reading and not kept, so a
// toolkit run over many agents or readers cannot grow a table without
// bound; sixty-four covers thirty-two agents of one reader.
inline constexpr std::size_t kViewsPerTable = 64;

// The kept planners together, in bytes by estimate (support/held_bytes.h):
// each term table's rows and the views it keeps. The text budget above
// takes no account of either: thirty-two agents reading one 95 KB catalogue
// under sixteen "compensable" lists kept sixteen planners of 64 views each,
// 539 MB, and a lexicon can give one tool a million terms. Past it the
// least recently used planners are dropped, all but the newest.
inline constexpr std::size_t kPlannerBytes = 64 * 1024 * 1024;

// A planner whose rows alone would hold more than kPlannerBytes and more
// than this many bytes for each byte of its catalogue and vocabulary texts
// is refused, not built further: a catalogue's rows take 10 to 60 bytes
// per byte of its text over the shipped lexicon, so only a lexicon that
// gives a word thousands of relatives (one of 10 MB made one tool's row
// hold 190 MB) reaches it.
inline constexpr std::size_t kPlannerBytesPerTextByte = 256;

// A lexicon file whose modification or change time lies less than this
// before the moment it was read may be rewritten within the same clock tick
// of the file system (1 to 10 ms on Linux) without its identity changing,
// so such a copy is not trusted on identity alone: the next call reads the
// file again. 100 ms is ten ticks at the coarsest.
inline constexpr long long kSettledAfterNs = 100'000'000;

}  // namespace kiv::KeptLimits
