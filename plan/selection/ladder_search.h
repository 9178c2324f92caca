// The ladder search: for each rung of the vocabulary ladder, the tools one
// agent cannot tell apart (collisions) and how many labelled probes the
// reader sends to their expected tool; the chosen rung is the best-scoring
// rung without collisions, the lowest of equals. It reads the probes with
// the reader, so it lives beside the reader; its reports are the word
// model's (vocabulary/ladder_reports.h) and it keeps that namespace.
//
// Probe scoring runs on the library's one bounded parallel loop (the typo
// arm's too, support/parallel_loop.h): at most ThreadsFor(requested) workers, each probe writing its own result slot, the
// slots counted once every worker is done, so the score never depends on
// the number of threads. The catalogue, the table and the vocabulary are
// only read (the vocabulary's reader is built or reused under its own
// rules); a null vocabulary means the shared English default.
//
// Errors: a catalogue that declares one tool name twice is refused with
// kiv::Error (kArgument) naming the name; a probe whose agent the catalogue
// does not list simply misses.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/ladder_reports.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/term_table.h"

namespace kiv::Vocabulary {

// The rungs of the ladder in search order.
inline constexpr std::array<Rung, 6> Ladder = {Rung::L0, Rung::L1, Rung::L2, Rung::L3, Rung::L4, Rung::L5};

// The term table of the catalogue at a rung.
using TableAt = std::function<TermTable(Rung)>;

// max(1, min(requested, logical processors / 2)).
int ThreadsFor(int requested);

// Whether the reader sends the probe's turn to its expected tool (names
// compared without regard to case): a resolved answer, or a tool chosen with
// values still missing. An agent the catalogue does not list reaches nothing.
bool Reaches(const Catalogue& catalogue, const TermTable& table, const Probe& probe,
             const HostVocabulary* vocabulary);

// The number of probes that reach their tool.
int Score(const Catalogue& catalogue, const TermTable& table, std::span<const Probe> probes, int threads,
          const HostVocabulary* vocabulary);

// The pairs of tools that an agent sees and the table cannot tell apart: by
// agent, then first tool, then second, all in ordinal order.
std::vector<Collision> CollisionsIn(const Catalogue& catalogue, const TermTable& table);

// The slip audit of the table for each group of agents that see the same
// tools (one group of every tool when no agent is listed), in order of each
// group's first agent. A null lexicon means the shared empty one.
std::vector<SlipAudit> SlipsIn(const Catalogue& catalogue, const TermTable& table, const Lexicon* lexicon,
                               const HostVocabulary* vocabulary);

// The search over the catalogue's term tables (TermsAt) from L0 up, the
// lexicon's digest recorded as given; a null lexicon means the shared empty
// one, which searches L0 and L1 only. A null catalogue is refused
// (kArgument, "catalogue").
LadderReport Search(const Catalogue* catalogue, std::span<const Probe> probes, const Lexicon* lexicon,
                    std::string_view lexiconSha256, int threads, const HostVocabulary* vocabulary);

// The collisions, and the slip audits, of the catalogue's term table at the
// rung; they fail as TermsAt does (a null catalogue; a rung above L1 with an
// empty lexicon).
std::vector<Collision> CollisionsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon,
                                    const HostVocabulary* vocabulary);
std::vector<SlipAudit> SlipsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon,
                               const HostVocabulary* vocabulary);

// The search over the tables that `tableAt` builds: L0 first, stopping
// before L2 when the lexicon is empty. "L0" is named when no rung holds.
LadderReport SearchWith(const Catalogue& catalogue, std::span<const Probe> probes, bool lexiconEmpty,
                        std::string_view lexiconSha256, int threads, const HostVocabulary* vocabulary,
                        const TableAt& tableAt);

}  // namespace kiv::Vocabulary
