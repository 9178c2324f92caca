// What a vocabulary-learning run is given, and a client vocabulary made
// ready to answer turns: the vocabulary laid over the English default, the
// term table it gives the catalogue at the run's rung, and a memo of the
// answers read so far (by agent and turn), so that a turn judged many times
// is read once.
//
// A reading belongs to one thread: its memo grows without a lock. Several
// threads may read one at once only where every answer they ask of it has
// been read before they start (then Answer only looks it up); a reading
// made Beside it shares its term table (which any number of threads may
// read) and copies the rest it takes. Errors: a client text the vocabulary
// reader refuses (kFormat) and the term table's errors pass to the caller; a
// missing catalogue is an argument error naming "inputs".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/evaluation/ratchet.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/selection/selection.h"
#include "plan/support/progress.h"
#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {

// The arguments of a mining run.
struct MinerInputs {
  // The tools and who may see them; required.
  const kiv::Catalogue* Catalogue = nullptr;
  // Passed to the term-table build; null means the shared empty lexicon.
  const kiv::Lexicon* Lexicon = nullptr;
  // The client vocabulary text in use; blank means none.
  std::string Vocabulary;
  // The write tools, for the forced-wrong-write figure.
  OrdinalSet Writes;
  // Labelled cases that no accepted row may break.
  std::vector<RatchetCase> Corpus;
  kiv::Rung Rung = kiv::Rung::L3;
  // The fewest tuning cases a row must fix; below 1 counts as 1.
  int MinSupport = 2;
  // The threads the candidates are judged on (and the answers read on);
  // 0 is one per hardware thread. What is mined is the same for any number.
  int Threads = 0;
  // Told the mining run's stages and counts (progress.h); the gates' too.
  // Called from the judging threads as well as the calling one, never two
  // calls at once. Empty: nothing is told.
  ProgressFunction Progress;
};

// How one reading does on a list of feedback cases.
struct MinerFigures {
  std::int32_t Cases = 0;
  // The cases not answered right.
  std::int32_t Wrong = 0;
  // The wrong cases whose answer resolved to a write tool.
  std::int32_t ForcedWrongWrite = 0;

  bool operator==(const MinerFigures&) const = default;
};

struct FeedbackCase;

namespace VocabularyMiner {

// The key a reading's memo files the answer to `turn` from `agent` under:
// the two joined by a NUL.
std::string MemoKey(std::string_view agent, std::string_view turn);

class Reading {
 public:
  // `vocabulary` laid over the English default (HostVocabulary::Parse; blank
  // text is the default alone) and the inputs' catalogue turned into a term
  // table at the inputs' rung.
  static Reading Of(const MinerInputs& inputs, std::string_view vocabulary);
  // The same as Of, for a reading of the same inputs: without a lexicon the
  // term table is made from the catalogue alone (no vocabulary reaches
  // it), so `like`'s table is shared, with the views readers keep of it,
  // rather than built again (150 tools: about 1 ms a reading).
  static Reading Beside(const Reading& like, const MinerInputs& inputs, std::string_view vocabulary);

  // Takes `from`'s answers (a reading of the same inputs) for every turn
  // that `stale` does not name by agent and turn: for use where the two
  // vocabularies are known to answer those turns alike. They are moved, not
  // copied (a round of 15,000 records keeps about 18,000 answers and takes
  // a row about 900 times); `from` keeps only the stale ones.
  void KeepAnswers(Reading&& from, const std::vector<std::pair<std::string_view, std::string_view>>& stale);

  // The selector's answer to `turn` from `agent`, read once per agent and
  // turn; the reference stays valid as long as the reading.
  const Selection& Answer(std::string_view agent, std::string_view turn);
  // Answer for each turn (agent, turn) not read yet, the selector run on up
  // to `workers` threads (one reader and table shared: both may be read by
  // any number of threads), the memo filled on this one afterwards. The
  // same answers as Answer one at a time; nothing else may use the reading
  // meanwhile.
  // With `progress`, each turn read (or found read) is a step of it.
  void Read(const std::vector<std::pair<std::string_view, std::string_view>>& turns, int workers,
            ProgressMeter* progress = nullptr);

  // Whether the answer to the case is right, as the ratchet counts an answer
  // correct (Ratchet::IsCorrect), so that what the miner learns is what the
  // gates measure. A Confirmed case is read as its ratchet case: with a
  // label, the label named, resolved or still asking for a value; without
  // one, not resolved and naming no tool. Forbidden: the forbidden tool not
  // named (neither resolved nor asked about). Declined: never.
  bool Right(const FeedbackCase& labelled);
  bool Right(const RatchetCase& labelled);
  // Right, Answer and Row for a reading several threads share: the answer
  // must have been read already (an invalid operation otherwise), and
  // nothing is added.
  bool RightAsRead(const FeedbackCase& labelled) const;
  bool RightAsRead(const RatchetCase& labelled) const;
  const Selection& AnswerAsRead(std::string_view agent, std::string_view turn) const;
  RatchetRow RowAsRead(const RatchetCase& labelled, const OrdinalSet& writes) const;
  // The ratchet's row of the answer to the case.
  RatchetRow Row(const RatchetCase& labelled, const OrdinalSet& writes);
  // The count of the cases, of the wrong ones, and of the wrong ones whose
  // answer resolved to one of `writes`.
  MinerFigures Figures(const std::vector<FeedbackCase>& cases, const OrdinalSet& writes);

  // The action and object terms of the tools `agent` sees: the terms its
  // readings declare. Made once per agent; the reference stays valid as
  // long as the reading.
  const OrdinalSet& Declared(std::string_view agent);

  const HostVocabulary& Host() const { return *host_; }
  const TermTable& Table() const { return *table_; }
  const kiv::Catalogue& Catalogue() const { return *catalogue_; }

 private:
  Reading() = default;

  // The tools each agent sees, sorted, made once per agent for a reading
  // and every reading beside it (the catalogue is theirs alike): 150 tools
  // cost about 8 microseconds an answer to list and sort again.
  using VisibleMemo = std::map<std::string, std::vector<std::string>, std::less<>>;
  const std::vector<std::string>& Visible(std::string_view agent);

  std::unique_ptr<HostVocabulary> host_;
  // The reader of host_, which nobody edits, taken once: asking the
  // vocabulary walks its edit counts.
  std::shared_ptr<const Selector::Reader> reader_;
  const Selector::Reader& HostReader();
  // The reading's table, shared with the readings made beside it.
  std::shared_ptr<const TermTable> table_;
  const kiv::Catalogue* catalogue_ = nullptr;
  std::map<std::string, Selection, OrdinalLess> memo_;
  VisibleMemo visible_;
  std::map<std::string, OrdinalSet, std::less<>> declared_;
};

// Whether the `trial` reading breaks a case that `current` reads: for a
// ratchet case, and a Confirmed feedback case read as one, what the
// ratchet's check over that case alone would refuse (Ratchet::Breaks:
// right to not right, unanswered to wrong, a tool named wrongly or a write
// forced wrongly added, a correct answer lost, an argument now wrong or
// missed). A Forbidden case breaks when its tool is now named, or now
// resolved where it is a write; a Declined case never breaks. `writes`
// names the write tools.
bool Breaks(Reading& current, Reading& trial, const RatchetCase& labelled, const OrdinalSet& writes);
bool Breaks(Reading& current, Reading& trial, const FeedbackCase& labelled, const OrdinalSet& writes);
// Breaks, where several threads share `current`: its answer to the case
// must have been read already (an invalid operation otherwise).
bool BreaksAsRead(const Reading& current, Reading& trial, const RatchetCase& labelled, const OrdinalSet& writes);
bool BreaksAsRead(const Reading& current, Reading& trial, const FeedbackCase& labelled, const OrdinalSet& writes);

}  // namespace VocabularyMiner
}  // namespace kiv
