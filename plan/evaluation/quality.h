// Selection quality: probe corpora and the quality report.
//
// A probe corpus is a list of labelled turns together with what is needed to
// judge them without the catalogue: the term table they were written
// against, the tools each agent may see and a fold of every word they use to
// its stem. BuildCorpus words every (agent, visible tool) pair from the term
// table and the vocabulary's wording grid, its choices drawn from a seeded
// subtractive generator (SeededDraws), so the same options give the same
// corpus byte for byte on every machine. BuildTitleCorpus words each tool's
// declared title instead and draws nothing. Measure runs a corpus through the
// selector; Score, Verdict and Prohibition judge one answer; Render writes
// the fixed-width report with a 95% margin of error on every rate.
//
// Every order of names and words is ordinal (plan/support/text.h); numbers
// are written without the locale. Nothing is kept between calls: each build
// owns its generator, so builds may run on several threads at once (over
// vocabularies that nobody edits).
//
// Errors: kiv::Error. Absent arguments are kArgument naming the argument
// ("options", "catalogue", "corpus", "probe", "answer", "results"); a share
// outside [0, 1], NaN included, is kArgument; a repeated tool name is
// kArgument naming it; a hits count outside [0, total] in Margin is kArgument
// naming "hits". Errors of the term table and of the selector pass unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/seeded_draws.h"
#include "plan/selection/selection.h"
#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {

struct CorpusOptions {
  // Null means an empty catalogue.
  const ::kiv::Catalogue* Catalogue = nullptr;
  // Null means the shared empty lexicon.
  const ::kiv::Lexicon* Lexicon = nullptr;
  ::kiv::Rung Rung = ::kiv::Rung::L0;
  // The wanted share of object-only (ambiguous) wordings, in [0, 1].
  double AmbiguousShare = 0;
  // Wordings attempted per (agent, visible tool) pair; below 1 counts as 1.
  std::int32_t PhrasingsPerPair = 1;
  // Only the low 32 bits seed the generator; all 64 are written.
  std::int64_t Seed = 0;
  // Copied into the corpus unchecked.
  std::string CatalogueSha256;
  // Null means the shared English default.
  const HostVocabulary* Vocabulary = nullptr;
};

enum class ProbeVerdict { Resolves = 0, Clarifies = 1 };

// "Resolves" or "Clarifies".
std::string_view NameOf(ProbeVerdict verdict);

struct QualityProbe {
  // "P-" and the attempt number, or "T-" and the probe count, in at least
  // five digits.
  std::string Id;
  std::string Agent;
  std::string Query;
  // The label: the tool the wording was written for.
  std::string ExpectedTool;
  ProbeVerdict Verdict = ProbeVerdict::Resolves;
  // The visible tools the wording is consistent with, ordinal order; always
  // holds the label.
  std::vector<std::string> ConsistentWith;
  // The wording reports a value for every required parameter of the label.
  bool SuppliesInputs = true;

  // Empty when the probe supplies no inputs; else "ambiguous" for a
  // Clarifies probe and "resolved" for a Resolves one.
  std::string_view ExpectedOutcome() const;
  // Whether the answer reaches the probe: resolved, for a probe that
  // supplies its inputs; one candidate alone, for one that does not.
  bool Reached(const Selection& answer) const;
};

// One tool of the term table as the corpus keeps it. Every list is in
// ordinal order except ToParts, which keeps the table's order of parts.
struct TableEntry {
  std::string Name;
  std::vector<std::string> Does;
  std::vector<std::string> To;
  std::vector<std::string> Needs;
  // The lowest rung of each term of Does / To, by name, in the same order.
  std::vector<std::string> DoesAt;
  std::vector<std::string> ToAt;
  std::vector<std::vector<std::string>> ToParts;
};

struct ProbeCorpus {
  std::string Version = "2";
  std::string Source;
  std::string Provenance;
  std::string ScoredBy = "oracle";
  std::string Rung;
  std::int64_t Seed = 0;
  double AmbiguousShare = 0;
  std::string CorpusSha256;
  std::string CatalogueSha256;
  std::vector<QualityProbe> Probes;
  // Tools no probe was written for, ordinal order.
  std::vector<std::string> Unprobeable;
  // Every word the corpus and the table use, with its stem.
  OrdinalMap<std::string> Fold;
  std::vector<TableEntry> Table;
  // Per agent, the tools it may see.
  OrdinalMap<std::vector<std::string>> Visible;
};

enum class SelectionOutcome {
  ExactMatch = 0,
  PartialMatch = 1,
  FalsePositive = 2,
  FalseNegative = 3,
  Clarified = 4,
};

struct SelectionResult {
  QualityProbe Probe;
  Selection Answer;
  SelectionOutcome Outcome = SelectionOutcome::ExactMatch;
  // The answer is right for what the wording allows.
  bool Correct = false;
  // Why it is not right; empty when it is.
  std::string Defect;
  // Why the answer is prohibited; empty when it is not.
  std::string Prohibited;
};

namespace Quality {

// The wording grid of a vocabulary.
struct Grid {
  std::vector<std::string> Frames;       // "", then the grid's frames
  std::vector<std::string> Tails;        // "", then the grid's tails
  std::vector<std::string> TitleFrames;  // "", then the grid's title frames
  std::vector<std::string> LightVerbs;   // the grid's light verbs
  std::string SubjectFrame;              // the first frame, or "please"
  std::string ReportFrame;               // the first report frame, or ""

  static Grid Of(const HostVocabulary& vocabulary);
};

inline constexpr std::array<std::string_view, 3> Subjects = {"", "i", "we"};
inline constexpr std::array<std::string_view, 4> Articles = {"", "the", "this", "that"};
inline constexpr std::array<std::string_view, 4> Inflections = {"", "s", "ing", "ed"};
inline constexpr std::array<std::string_view, 2> ObjectInflections = {"", "s"};
inline constexpr std::array<std::string_view, 5> Sibilants = {"s", "x", "z", "ch", "sh"};
// The chance that an object word is swapped for a kin word that reads as it.
inline constexpr double KinShare = 0.25;
inline constexpr std::string_view GeneratedPhrasings =
    "phrasings generated from the term table; not a sample of production phrasing";
inline constexpr std::string_view TitleWordings =
    "wordings per (agent, visible tool) pair, each worded from that tool's own declared title; "
    "not generated from the term table";

// Copies of the shared English default's grid lists.
[[deprecated("Read HostVocabulary::Shared().Harness().Grid().Frames().")]]
std::vector<std::string> Frames();
[[deprecated("Read HostVocabulary::Shared().Harness().Grid().Tails().")]]
std::vector<std::string> Tails();
[[deprecated("Read HostVocabulary::Shared().Harness().Grid().TitleFrames().")]]
std::vector<std::string> TitleFrames();
[[deprecated("Read HostVocabulary::Shared().Harness().Grid().LightVerbs().")]]
std::vector<std::string> LightVerbs();

// A corpus of generated wordings.
ProbeCorpus BuildCorpus(const CorpusOptions* options);
// A corpus of each visible tool's declared title; draws nothing.
ProbeCorpus BuildTitleCorpus(const CorpusOptions* options);
// The declared titles as plain labelled probes.
std::vector<Probe> TitleProbes(const Catalogue* catalogue);

// The SHA-256 (lower-case hex) of one line per probe: id, agent, query,
// expected tool, the verdict's name and "consistent_with" joined with ",",
// the six joined with "|". Covers the probes only.
std::string Digest(const ProbeCorpus* corpus);

// Every word of the probes' queries, of the table's required parameters, the
// conjunctions, and the vocabulary's kin words and how-doing nouns (with
// their plurals), each with its stem. A null vocabulary means the shared
// English default.
OrdinalMap<std::string> Folded(const ProbeCorpus& corpus, const HostVocabulary* vocabulary);

// The term with the suffix: a final "e" dropped before "i" or "e"; "es" for
// "s" after a sibilant.
std::string Apply(std::string_view term, std::string_view suffix);

// The term with a suffix picked from `from` (one draw unless the term is
// empty), kept only when the reader brings one of its forms back to a term
// of `table`; otherwise the term itself.
std::string Inflect(std::string_view term, SeededDraws& draw, const std::vector<std::string>& table,
                    std::span<const std::string_view> from, const HostVocabulary* vocabulary);

// The vocabulary's kin words (in the word's number) that the reader carries
// to the same declared term of the view as `word`, while not being terms
// themselves.
std::vector<std::string> KinFor(std::string_view word, const std::vector<const ToolTerms*>& view,
                                const OrdinalSet& reachable, const HostVocabulary* vocabulary);

// Runs every probe through the selector over `table` (built by the caller for
// the catalogue at the rung under test) and judges its answer.
std::vector<SelectionResult> Measure(const ProbeCorpus* corpus, const TermTable& table,
                                     const Catalogue* catalogue, const HostVocabulary* vocabulary = nullptr);
SelectionOutcome Score(const QualityProbe* probe, const Selection* answer);
SelectionResult Verdict(const QualityProbe* probe, const Selection* answer);
// The sentence saying why the answer is prohibited, or empty. A null table
// or visible list skips the hard-decline rule.
std::string Prohibition(const QualityProbe* probe, const Selection* answer, const TermTable* table,
                        const std::vector<std::string>* visible, const HostVocabulary* vocabulary = nullptr);
// The half-width of the normal-approximation 95% interval of hits / total; 0
// for total 0 or less.
double Margin(int hits, int total);
// The report lines (no line ends). Outside text (the selector's name, the
// provenance, probe ids and queries) shows its control and line-separating
// characters escaped, so that every line stays one line.
std::vector<std::string> Render(const std::vector<SelectionResult>* results, std::string_view selector,
                                std::string_view provenance = {});

}  // namespace Quality
}  // namespace kiv
