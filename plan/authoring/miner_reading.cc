/*
 * Pairs a parsed client vocabulary with the term table built under it and memoizes the reader's
 * answer for each agent and turn. Of builds a fresh table, while Beside reuses another reading's
 * table and cache of visible tools unless a non-empty lexicon is given. Answer reads one turn on
 * demand, and Read fills the memo for many turns at once across worker threads. The AsRead methods
 * only look answers up, so the turn must have been read first. KeepAnswers carries answers over
 * from another reading, and Breaks, BreaksAsRead and Figures judge labelled cases against the
 * memoized answers.
 */
#include "plan/authoring/miner_reading.h"

#include <unordered_set>

#include "plan/authoring/feedback.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/ratchet.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/parallel_loop.h"
#include "plan/support/text.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv::VocabularyMiner {

// The NUL between agent and turn keeps the pairs apart: agent "ab" with turn "c" and agent "a"
// with turn "bc" give different keys, as long as the agent holds no NUL.
std::string MemoKey(std::string_view agent, std::string_view turn) {
  std::string key;
  key.reserve(agent.size() + 1 + turn.size());
  key.append(agent).push_back('\0');
  key.append(turn);
  return key;
}

namespace {

// A confirmed case asks the ratchet; a forbidden case is right when the answer names any tool but
// the forbidden one; a declined case is never right.
bool RightAnswer(const FeedbackCase& labelled, const Selection& answer) {
  switch (labelled.Kind) {
    case FeedbackKind::kConfirmed: return Ratchet::IsCorrect(labelled.AsRatchetCase(), answer);
    case FeedbackKind::kForbidden: return Ratchet::NamedBy(answer) != labelled.Forbidden;
    case FeedbackKind::kDeclined: return false;
  }
  return false;
}

}  // namespace

Reading Reading::Of(const MinerInputs& inputs, std::string_view vocabulary) {
  // The catalogue is checked before parsing, since both the table and the visible tools are read
  // from it.
  if (inputs.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "inputs: the inputs need a catalogue");
  Reading reading;
  // Blank text is no client vocabulary: the English default alone.
  reading.host_ = HostVocabulary::Parse(TrimWhiteSpace(vocabulary).empty() ? std::string_view(R"({"version":1})")
                                                                             : vocabulary);
  reading.catalogue_ = inputs.Catalogue;
  // Every call builds its own table from the catalogue, rung, lexicon and this vocabulary.
  reading.table_ = std::make_shared<TermTable>(
      Vocabulary::TermsAt(inputs.Catalogue, inputs.Rung, inputs.Lexicon, reading.host_.get()));
  return reading;
}

Reading Reading::Beside(const Reading& like, const MinerInputs& inputs, std::string_view vocabulary) {
  // With a lexicon the table's not-slip words are found by the vocabulary's
  // own reader: those tables are built for each reading.
  if (inputs.Lexicon != nullptr && !inputs.Lexicon->IsEmpty()) return Of(inputs, vocabulary);
  if (inputs.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "inputs: the inputs need a catalogue");
  Reading reading;
  reading.host_ = HostVocabulary::Parse(TrimWhiteSpace(vocabulary).empty() ? std::string_view(R"({"version":1})")
                                                                             : vocabulary);
  reading.catalogue_ = inputs.Catalogue;
  // Only the cache of visible tools is copied; the memo, the declared sets and the reader start
  // empty.
  reading.visible_ = like.visible_;
  // The table itself, shared: a table keeps the views readers make of it
  // under what they read of the reader (its closed-class words), which no
  // mined row changes, so a trial's reader finds the view `like`'s reader
  // made and makes none (a copy of the table and a view of it cost a
  // trial about a quarter of its time on 150 tools).
  reading.table_ = like.table_;
  return reading;
}

void Reading::KeepAnswers(Reading&& from, const std::vector<std::pair<std::string_view, std::string_view>>& stale) {
  // Into a reading that has read nothing yet (as one just made), the whole
  // memo moves at once and only the stale answers go back.
  if (memo_.empty()) {
    // When a stale key is not in the memo, extract gives an empty node and nothing moves back.
    memo_.swap(from.memo_);
    for (const auto& [agent, turn] : stale)
      if (auto node = memo_.extract(MemoKey(agent, turn))) from.memo_.insert(std::move(node));
    return;
  }
  // Otherwise every entry of `from` whose key is not stale moves across, and an answer this
  // reading already holds for that key is kept over the one being moved.
  std::unordered_set<std::string> dropped;
  for (const auto& [agent, turn] : stale) dropped.insert(MemoKey(agent, turn));
  for (auto at = from.memo_.begin(); at != from.memo_.end();) {
    // The iterator is advanced before extracting `kept`, since extraction invalidates the iterator
    // to the extracted node.
    const auto kept = at++;
    if (!dropped.contains(kept->first)) memo_.insert(from.memo_.extract(kept));
  }
}

const Selection& Reading::Answer(std::string_view agent, std::string_view turn) {
  std::string key = MemoKey(agent, turn);
  // The reference returned stays valid across later inserts, because unordered_map never moves its
  // nodes on rehash.
  if (const auto found = memo_.find(key); found != memo_.end()) return found->second;
  const std::vector<std::string>& visible = Visible(agent);
  Selection answer = HostReader().Select(*table_, turn, visible, agent);
  return memo_.emplace(std::move(key), std::move(answer)).first->second;
}

void Reading::Read(const std::vector<std::pair<std::string_view, std::string_view>>& turns, int workers,
                   ProgressMeter* progress) {
  std::vector<std::string> keys;
  std::vector<const std::pair<std::string_view, std::string_view>*> missing;
  std::vector<const std::vector<std::string>*> visible;
  std::unordered_set<std::string> asked;
  for (const auto& turn : turns) {
    std::string key = MemoKey(turn.first, turn.second);
    // Skips turns already memoized and repeats within the call. For example, with turns (a,x),
    // (a,x), (b,y) and (b,y) already memoized, only (a,x) is read.
    if (memo_.contains(key) || !asked.insert(key).second) continue;
    keys.push_back(std::move(key));
    missing.push_back(&turn);
    // Visible may insert into visible_, so it is resolved here on the calling thread; the workers
    // only follow the pointers.
    visible.push_back(&Visible(turn.first));
  }
  // Skipped turns are counted at once. In the example above that is 3 − 1 = 2 steps, and each read
  // adds one more.
  if (progress != nullptr) progress->Step(turns.size() - missing.size());
  if (missing.empty()) return;
  // The vocabulary's reader is made here, once, for the threads to share.
  const Selector::Reader& reader = HostReader();
  // Each worker writes only its own slot. memo_ is filled after the loop on this thread, so the
  // workers never touch it.
  std::vector<Selection> answers(missing.size());
  ParallelFor(0, missing.size(), workers, [&](std::size_t i) {
    answers[i] = reader.Select(*table_, missing[i]->second, *visible[i], missing[i]->first);
    if (progress != nullptr) progress->Step();
  });
  for (std::size_t i = 0; i < missing.size(); ++i) memo_.emplace(std::move(keys[i]), std::move(answers[i]));
}

const Selector::Reader& Reading::HostReader() {
  // The reader is built on first use and kept for the life of the reading.
  if (!reader_) reader_ = host_->Reader();
  return *reader_;
}

const std::vector<std::string>& Reading::Visible(std::string_view agent) {
  if (const auto found = visible_.find(agent); found != visible_.end()) return found->second;
  return visible_.emplace(std::string(agent), Router::VisibleTo(catalogue_, agent)).first->second;
}

// Takes the union of the action and object terms of every table row whose name the agent can see,
// cached by agent.
const OrdinalSet& Reading::Declared(std::string_view agent) {
  if (const auto found = declared_.find(agent); found != declared_.end()) return found->second;
  const std::vector<std::string>& seen = Visible(agent);
  const std::unordered_set<std::string_view> visible(seen.begin(), seen.end());
  OrdinalSet declared;
  for (const ToolTerms& row : Table())
    if (visible.contains(row.Name)) {
      declared.insert(row.Does.begin(), row.Does.end());
      declared.insert(row.To.begin(), row.To.end());
    }
  return declared_.emplace(std::string(agent), std::move(declared)).first->second;
}

bool Reading::Right(const FeedbackCase& labelled) { return RightAnswer(labelled, Answer(labelled.Agent, labelled.Turn)); }

const Selection& Reading::AnswerAsRead(std::string_view agent, std::string_view turn) const {
  const auto found = memo_.find(MemoKey(agent, turn));
  // Reads nothing, so the reading can stay const; a turn missing from the memo is an error.
  if (found == memo_.end())
    throw Error(ErrorKind::kInvalidOperation, "reading: a shared reading was asked a turn it has not read");
  return found->second;
}

bool Reading::RightAsRead(const FeedbackCase& labelled) const {
  return RightAnswer(labelled, AnswerAsRead(labelled.Agent, labelled.Turn));
}

bool Reading::RightAsRead(const RatchetCase& labelled) const {
  return Ratchet::IsCorrect(labelled, AnswerAsRead(labelled.Agent, labelled.Query));
}

RatchetRow Reading::RowAsRead(const RatchetCase& labelled, const OrdinalSet& writes) const {
  return Ratchet::RowOf(labelled, AnswerAsRead(labelled.Agent, labelled.Query), writes);
}

bool Reading::Right(const RatchetCase& labelled) {
  return Ratchet::IsCorrect(labelled, Answer(labelled.Agent, labelled.Query));
}

RatchetRow Reading::Row(const RatchetCase& labelled, const OrdinalSet& writes) {
  return Ratchet::RowOf(labelled, Answer(labelled.Agent, labelled.Query), writes);
}

namespace {

// Whether the answer `now` breaks the case where `was` was given (Breaks).
bool BreaksBetween(const FeedbackCase& labelled, const Selection& was, const Selection& now,
                   const OrdinalSet& writes) {
  switch (labelled.Kind) {
    case FeedbackKind::kConfirmed: {
      const RatchetCase asked = labelled.AsRatchetCase();
      return Ratchet::Breaks(Ratchet::RowOf(asked, was, writes), Ratchet::RowOf(asked, now, writes));
    }
    case FeedbackKind::kForbidden: {
      // A forbidden case breaks when it goes from right to wrong.
      if (RightAnswer(labelled, was) && !RightAnswer(labelled, now)) return true;
      // Answering the forbidden write where it was only asked about, or
      // where nothing was named, adds a wrongly forced write.
      const auto forced = [&](const Selection& answer) {
        return answer.IsResolved() && answer.Tool == labelled.Forbidden && writes.contains(answer.Tool);
      };
      // For example, if `was` named the forbidden write unresolved, it was already wrong, so the
      // first test fails; a resolved `now` naming that write still breaks here.
      return forced(now) && !forced(was);
    }
    case FeedbackKind::kDeclined: return false;
  }
  return false;
}

}  // namespace

bool Breaks(Reading& current, Reading& trial, const RatchetCase& labelled, const OrdinalSet& writes) {
  // Both readings read on demand, so either memo may grow.
  return Ratchet::Breaks(current.Row(labelled, writes), trial.Row(labelled, writes));
}

bool Breaks(Reading& current, Reading& trial, const FeedbackCase& labelled, const OrdinalSet& writes) {
  // A declined case never breaks, and its turn is not read by either reading.
  if (labelled.Kind == FeedbackKind::kDeclined) return false;
  const Selection& was = current.Answer(labelled.Agent, labelled.Turn);
  return BreaksBetween(labelled, was, trial.Answer(labelled.Agent, labelled.Turn), writes);
}

bool BreaksAsRead(const Reading& current, Reading& trial, const RatchetCase& labelled, const OrdinalSet& writes) {
  // Only current's memo is consulted, so current must have read the turn; trial still reads on
  // demand.
  return Ratchet::Breaks(current.RowAsRead(labelled, writes), trial.Row(labelled, writes));
}

bool BreaksAsRead(const Reading& current, Reading& trial, const FeedbackCase& labelled, const OrdinalSet& writes) {
  if (labelled.Kind == FeedbackKind::kDeclined) return false;
  const Selection& was = current.AnswerAsRead(labelled.Agent, labelled.Turn);
  return BreaksBetween(labelled, was, trial.Answer(labelled.Agent, labelled.Turn), writes);
}

// Counts every case, then the wrong ones, then the wrong ones whose answer resolved to a write
// tool.
MinerFigures Reading::Figures(const std::vector<FeedbackCase>& cases, const OrdinalSet& writes) {
  MinerFigures figures;
  figures.Cases = static_cast<std::int32_t>(cases.size());
  for (const FeedbackCase& labelled : cases) {
    if (Right(labelled)) continue;
    ++figures.Wrong;
    const Selection& answer = Answer(labelled.Agent, labelled.Turn);
    // ForcedWrongWrite counts a subset of Wrong, because right cases are skipped above.
    if (answer.IsResolved() && writes.contains(answer.Tool)) ++figures.ForcedWrongWrite;
  }
  return figures;
}

}  // namespace kiv::VocabularyMiner
