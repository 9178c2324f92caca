// Learning client vocabulary from feedback. For the tuning cases that the
// vocabulary in use answers wrongly the miner proposes rows of six classes
// ("kin", "terms", "phrases", "phrasal", "idioms", "remove"), tries each on a
// copy of the client vocabulary document, and accepts a row only when it
// makes at least max(1, MinSupport) Confirmed tuning cases right and breaks
// no case, neither among the tuning cases nor in the inputs' ratchet corpus,
// where a case breaks as the ratchet's gate would refuse it (Breaks in
// miner_reading.h: not only right to wrong, but also an unanswered case
// answered wrongly, a tool named wrongly, a write forced wrongly). "Right"
// is the ratchet's "correct": asking a value of the right tool is right, so
// tools with required parameters are learnt too. Accepted rows are applied one after another, each
// judged against the document as the rows before it left it.
//
// The client vocabulary document is a JsonNode object whose members keep
// the order of the text they were read from; members a row adds are
// appended at the end of their object.
//
// Errors raise kiv::Error: the vocabulary reader's (kFormat), the JSON
// reader's (kJsonReading), a row that cannot be applied (kArgument for a
// class the miner does not write, kFormat for a row or document of the wrong
// shape). No partial result is returned, and a failing Apply leaves the
// document as it was. A Reading belongs to one thread; Mine judges the
// candidates on inputs.Threads threads (one per hardware thread when 0),
// sharing a reading only once
// every answer they ask of it has been read, and takes the same rows as on
// one thread. With inputs.Progress set, Mine tells its stages (reading
// answers, generating candidates, scoring candidates, judging rows) and
// their counts as it goes, from the workers too, never two calls at once;
// what it mines is the same with or without it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/authoring/feedback.h"
#include "plan/authoring/json_node.h"
#include "plan/authoring/miner_reach.h"
#include "plan/authoring/miner_reading.h"

namespace kiv {

// One candidate or accepted row.
struct MinedRow {
  std::string Class;
  // The row object's canonical text.
  std::string Row;
  // Set on acceptance: the distinct tuning cases (by digest) the row fixed,
  // and their digests in ordinal order.
  std::int32_t Support = 0;
  std::vector<std::string> Fixed;

  // Class, U+0000, Row: the identity of a candidate.
  std::string Key() const;
  // {"class":"<class as it is>","row":<row>}: the ranking's tie-break.
  std::string Ordering() const;
};

// The result of a mining run.
struct MineResult {
  // The new client vocabulary text (Serialise of the final document).
  std::string Vocabulary;
  // The accepted rows in the order they were applied.
  std::vector<MinedRow> Accepted;
  // The number of distinct candidate rows generated.
  std::int32_t Candidates = 0;
  // The candidates whose trial vocabulary the vocabulary reader refused, in
  // the order they were generated.
  std::vector<MinedRow> Refused;
  MinerFigures TuningBefore;
  MinerFigures TuningAfter;
  MinerFigures HeldOutBefore;
  MinerFigures HeldOutAfter;
  // Every feedback case the final vocabulary does not answer right, in the
  // order of the feedback's cases.
  std::vector<FeedbackCase> Unfixed;
  FeedbackCases Feedback;
};

namespace VocabularyMiner {

// What trying one row gave.
struct Scored {
  std::vector<std::string> Fixed;
  std::int32_t Support = 0;
  std::int32_t Broken = 0;
};

// How much of a score a caller needs. kFull reads every tuning and corpus
// case. kSupport reads only the Confirmed tuning cases `current` answers
// wrongly (Broken stays 0), of a `current` whose tuning answers have all
// been read, so that several threads may share it.
enum class ScoreDepth { kFull, kSupport };

// The cases one score reads: a whole list, or the cases of it at some
// places (ascending indices into the list and the lists after it, `offset`
// being this list's first index).
template <typename Case>
class CaseList {
 public:
  // Every case of the list.
  CaseList(const std::vector<Case>& all) : all_(&all) {}  // NOLINT: a whole list converts
  CaseList(const std::vector<Case>& all, const std::vector<std::uint32_t>& at, std::size_t offset)
      : all_(&all), offset_(offset) {
    first_ = std::lower_bound(at.begin(), at.end(), offset);
    last_ = std::lower_bound(first_, at.end(), offset + all.size());
    some_ = true;
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Case;
    using difference_type = std::ptrdiff_t;
    using pointer = const Case*;
    using reference = const Case&;
    iterator() = default;
    iterator(const CaseList* list, std::size_t at) : list_(list), at_(at) {}
    reference operator*() const { return list_->At(at_); }
    pointer operator->() const { return &list_->At(at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const CaseList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }
  std::size_t size() const { return some_ ? static_cast<std::size_t>(last_ - first_) : all_->size(); }

 private:
  const Case& At(std::size_t i) const { return some_ ? (*all_)[first_[static_cast<std::ptrdiff_t>(i)] - offset_] : (*all_)[i]; }

  const std::vector<Case>* all_;
  bool some_ = false;
  std::vector<std::uint32_t>::const_iterator first_, last_;
  std::size_t offset_ = 0;
};

// The words the miner reads a particle after.
inline constexpr std::string_view Particles[] = {"up", "down", "out", "off", "in",
                                                 "on", "over", "through", "back", "away"};

// ---- The document ----

// The client vocabulary document of a text: blank text gives {"version": 1};
// otherwise the text must pass the vocabulary reader, and then be a JSON
// object ("the vocabulary file is not a JSON object"). A leading byte-order
// mark is skipped, as the vocabulary reader skips it.
JsonNode ParseClient(std::string_view text);

// The document as indented JSON (two spaces a level, "name": value, every
// line ending in a line feed), member order and numbers' text kept.
std::string Serialise(const JsonNode& document);

// ---- Rows ----

// The tokens of a text: lowered by invariant rules, maximal runs of a-z, 0-9,
// apostrophe and hyphen; everything else separates. Repeats kept.
std::vector<std::string> Split(std::string_view text);

// The tokens of a turn without digit-only tokens and without the tokens of
// any argument value of `answer` (null: no answer).
std::vector<std::string> Words(std::string_view turn, const Selection* answer);

// At least two characters and not a closed-class word.
bool Open(std::string_view word);

// The words of the document's "kin" groups and its "terms" rows' "from"
// values, without the empty word, ordinal order.
OrdinalSet ClientWords(const JsonNode& document);

// The row of that class holding `object`'s canonical text.
MinedRow Row(std::string_view row_class, const JsonNode& object);
// The object of a "terms" row.
JsonNode Term(std::string_view kind, std::string_view from, std::string_view to, std::string_view agent);
// The two words in ordinal order (a first when equal).
std::pair<std::string, std::string> Ordered(std::string_view a, std::string_view b);

// Receives each row in turn.
using RowSink = std::function<void(MinedRow)>;

// The candidate rows of one case, produced in order into `emit`; rows may
// repeat. `reading` reads the current vocabulary, `document` is the current
// client vocabulary, `tuning` every tuning case.
void Generate(const FeedbackCase& labelled, Reading& reading, const JsonNode& document,
              const std::vector<FeedbackCase>& tuning, const RowSink& emit);

// The "idioms" rows of a case for the labelled tool.
void IdiomRows(const FeedbackCase& labelled, const Reading& reading, const ToolTerms& tool,
               const std::vector<std::string>& undeclared, const RowSink& emit);

// Writes the row into the document. The row is checked before anything
// changes: on any error the document is as it was.
void Apply(JsonNode& document, const MinedRow& row);

// ---- Mining ----

// Tries `row` on a copy of `document`, judged against `current` (the reading
// of `document`). A trial vocabulary the reader refuses scores Broken
// 2147483647 with no support. With `reach` (an index of the tuning cases
// followed by the corpus, rebased on `current`'s vocabulary) the trial
// reads only the cases it may answer differently: every other case keeps
// `current`'s answer, so it neither adds support nor breaks, and the score
// is the same.
Scored Score(const MinedRow& row, const JsonNode& document, Reading& current, const MinerInputs& inputs,
             const std::vector<FeedbackCase>& tuning, const std::vector<RatchetCase>& corpus,
             ScoreDepth depth = ScoreDepth::kFull, const Reach* reach = nullptr);

// One mining run over the feedback with the inputs.
MineResult Mine(const FeedbackCases& feedback, const MinerInputs& inputs);

}  // namespace VocabularyMiner
}  // namespace kiv
