#include "plan/authoring/vocabulary_miner.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/support/parallel_loop.h"
#include "plan/support/progress.h"
#include "plan/support/text.h"

namespace kiv::VocabularyMiner {
namespace {

std::atomic<bool> score_every_case{false};
// The threads the candidates are judged on where the inputs leave it open;
// 0 is one per hardware thread.
std::atomic<int> support_threads{0};
// What the last run's judging read (Testing::Judged).
std::atomic<std::uint64_t> judged_rows{0};
std::atomic<std::uint64_t> judged_open{0};

int SupportThreads(const MinerInputs& inputs) {
  const int asked = inputs.Threads > 0 ? inputs.Threads : support_threads.load();
  if (asked > 0) return asked;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The trial reading of the document with the row applied, or nothing when
// the vocabulary reader refuses the trial text.
std::optional<Reading> Trial(const MinedRow& row, const JsonNode& document, const Reading& current,
                             const MinerInputs& inputs) {
  JsonNode copy = document;
  Apply(copy, row);
  try {
    return Reading::Beside(current, inputs, Serialise(copy));
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::kFormat) throw;
    return std::nullopt;
  }
}

// The judging stage's detail.
std::string Taken(std::size_t rows) { return std::to_string(rows) + " row(s) taken"; }

}  // namespace

namespace Testing {
void ScoreEveryCase(bool on) { score_every_case = on; }
void Threads(int workers) { support_threads = std::max(0, workers); }
JudgedFigures Judged() { return {judged_rows.load(), judged_open.load()}; }
}  // namespace Testing

JsonNode ParseClient(std::string_view text) {
  if (TrimWhiteSpace(text).empty()) {
    JsonNode document = JsonNode::Object();
    document.Append("version", JsonNode::Integer(1));
    return document;
  }
  HostVocabulary::Parse(text);
  JsonNode document = JsonNode::From(JsonDocument::Parse(text).root());
  if (!document.is_object()) throw Error(ErrorKind::kFormat, "the vocabulary file is not a JSON object");
  return document;
}

std::string Serialise(const JsonNode& document) {
  JsonWriter writer(&EscapeForAuthoring, JsonLayout{.indent = 2, .line_end = "\n"});
  document.Write(writer);
  std::string text = writer.Take();
  text.push_back('\n');
  return text;
}

Scored Score(const MinedRow& row, const JsonNode& document, Reading& current, const MinerInputs& inputs,
             const std::vector<FeedbackCase>& all_tuning, const std::vector<RatchetCase>& all_corpus, ScoreDepth depth,
             const Reach* reach) {
  Scored scored;
  std::optional<Reading> trial = Trial(row, document, current, inputs);
  if (!trial) {
    scored.Broken = std::numeric_limits<std::int32_t>::max();
    return scored;
  }
  // The cases the trial may answer differently; the others keep current's
  // answer and so count for nothing below.
  std::vector<std::uint32_t> reached;
  if (reach != nullptr) reached = reach->Of(current.Host(), trial->Host());
  const CaseList<FeedbackCase> tuning = reach != nullptr ? CaseList(all_tuning, reached, 0) : CaseList(all_tuning);
  const CaseList<RatchetCase> corpus =
      reach != nullptr ? CaseList(all_corpus, reached, all_tuning.size()) : CaseList(all_corpus);

  OrdinalSet fixed;
  if (depth == ScoreDepth::kFull) {
    for (const FeedbackCase& labelled : tuning) {
      const bool now = trial->Right(labelled);
      const bool was = current.Right(labelled);
      if (now && !was && labelled.Kind == FeedbackKind::kConfirmed) fixed.insert(labelled.Digest);
      if (Breaks(current, *trial, labelled, inputs.Writes)) ++scored.Broken;
    }
    for (const RatchetCase& labelled : corpus)
      if (Breaks(current, *trial, labelled, inputs.Writes)) ++scored.Broken;
  } else {
    // Support only: the Confirmed cases `current` answers wrongly. Several
    // threads share `current`, whose tuning answers were all read before.
    for (const FeedbackCase& labelled : tuning)
      if (labelled.Kind == FeedbackKind::kConfirmed && !current.RightAsRead(labelled) && trial->Right(labelled))
        fixed.insert(labelled.Digest);
  }
  scored.Fixed.assign(fixed.begin(), fixed.end());
  scored.Support = static_cast<std::int32_t>(scored.Fixed.size());
  return scored;
}

MineResult Mine(const FeedbackCases& feedback, const MinerInputs& inputs) {
  if (inputs.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "inputs: the inputs need a catalogue");
  const bool plain = score_every_case;
  JsonNode document = ParseClient(inputs.Vocabulary);
  std::vector<FeedbackCase> tuning;
  std::vector<FeedbackCase> held_out;
  for (const FeedbackCase& labelled : feedback.Cases) (labelled.HeldOut ? held_out : tuning).push_back(labelled);
  const std::vector<RatchetCase>& corpus = inputs.Corpus;

  MineResult result;
  // The stages told to inputs.Progress begin and end on this thread; the
  // steps of reading, scoring and judging are told from the workers.
  ProgressMeter progress(inputs.Progress);
  Reading before = Reading::Of(inputs, Serialise(document));
  const int workers = SupportThreads(inputs);
  judged_rows = 0;
  judged_open = 0;
  // The agent and turn of a case by its index in the reach's order: the
  // tuning cases, then the corpus.
  const auto turn_of = [&](std::uint32_t c) -> std::pair<std::string_view, std::string_view> {
    if (c < tuning.size()) return {tuning[c].Agent, tuning[c].Turn};
    const RatchetCase& labelled = corpus[c - tuning.size()];
    return {labelled.Agent, labelled.Query};
  };
  if (!plain) {
    // Every answer of the first reading the run asks for, read on threads.
    std::vector<std::pair<std::string_view, std::string_view>> turns;
    for (std::uint32_t c = 0; c < tuning.size() + corpus.size(); ++c) turns.push_back(turn_of(c));
    for (const FeedbackCase& labelled : held_out) turns.emplace_back(labelled.Agent, labelled.Turn);
    progress.Begin("reading answers", turns.size());
    before.Read(turns, workers, &progress);
    progress.End();
  }
  result.TuningBefore = before.Figures(tuning, inputs.Writes);
  result.HeldOutBefore = before.Figures(held_out, inputs.Writes);

  std::vector<MinedRow> candidates;
  std::unordered_set<std::string> keys;
  progress.Begin("generating candidates", tuning.size());
  for (const FeedbackCase& labelled : tuning) {
    progress.Step();
    if (before.Right(labelled)) continue;
    Generate(labelled, before, document, tuning, [&](MinedRow row) {
      if (keys.insert(row.Key()).second) candidates.push_back(std::move(row));
    });
  }
  progress.End();
  result.Candidates = static_cast<std::int32_t>(candidates.size());

  // The ranking is fixed before any row is applied.
  struct Ranked {
    std::int32_t support;
    std::string ordering;
    std::size_t index;
  };
  std::vector<Ranked> ranking;
  ranking.reserve(candidates.size());
  // The tuning turns and then the corpus, indexed once for the whole run
  // (a test switch reads every case instead).
  std::optional<Reach> reach;
  if (!plain) {
    std::vector<std::string_view> turns;
    std::vector<const OrdinalSet*> declared;
    turns.reserve(tuning.size() + corpus.size());
    declared.reserve(tuning.size() + corpus.size());
    for (std::uint32_t c = 0; c < tuning.size() + corpus.size(); ++c) {
      const auto [agent, turn] = turn_of(c);
      turns.push_back(turn);
      declared.push_back(&before.Declared(agent));
    }
    reach.emplace(turns, before.Host().Reader(), &before.Table(), declared);
    reach->Rebase(before.Host());
  }
  const Reach* reaching = reach ? &*reach : nullptr;
  // Each candidate's support against `before`, kept while no row has been
  // accepted: until then a second trial would read the same answers.
  //
  // The candidates are scored on several threads, each writing its own
  // slot. `before` is shared read-only: every answer those trials ask of it
  // is read here first (the tuning cases by the figures above, the corpus
  // too where every case is scored), so that its memo is only looked up;
  // a trial copies its term table and agents' tool lists, and makes its own
  // reader. The ranking below reads the slots in candidate order, so the
  // result does not depend on the number of threads.
  if (plain)
    for (const RatchetCase& labelled : corpus) before.Row(labelled, inputs.Writes);
  std::vector<std::int32_t> first_support(candidates.size(), 0);
  std::vector<std::int32_t> support(candidates.size(), 0);
  std::vector<char> refused(candidates.size(), 0);
  progress.Begin("scoring candidates", candidates.size());
  ParallelFor(0, candidates.size(), workers, [&](std::size_t i) {
    const Scored scored = Score(candidates[i], document, before, inputs, tuning, corpus,
                                plain ? ScoreDepth::kFull : ScoreDepth::kSupport, reaching);
    refused[i] = scored.Broken == std::numeric_limits<std::int32_t>::max() ? 1 : 0;
    first_support[i] = scored.Broken > 0 ? -1 : scored.Support;
    support[i] = scored.Support;
    progress.Step();
  });
  progress.End();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (refused[i] != 0) result.Refused.push_back(candidates[i]);
    ranking.push_back({support[i], candidates[i].Ordering(), i});
  }
  std::stable_sort(ranking.begin(), ranking.end(), [](const Ranked& a, const Ranked& b) {
    if (a.support != b.support) return a.support > b.support;
    return OrdinalLess{}(a.ordering, b.ordering);
  });

  const std::int32_t min_support = std::max(1, inputs.MinSupport);
  // Whether the accept pass below judges rows on several threads, sharing
  // `current` read-only: then every answer of it that a judgement asks for
  // (each tuning and corpus case) is read before the threads start, and
  // after each row taken, those the row may have changed.
  const bool shared = !plain && workers > 1;
  // The tuning and corpus cases that share their agent and turn with a
  // held-out case: the held-out answers are dropped after each row taken
  // (they are not indexed), and theirs with them.
  std::vector<std::uint32_t> beside_held_out;
  if (shared) {
    std::unordered_set<std::string> held;
    for (const FeedbackCase& labelled : held_out) held.insert(MemoKey(labelled.Agent, labelled.Turn));
    for (std::uint32_t c = 0; c < tuning.size() + corpus.size(); ++c) {
      const auto [agent, turn] = turn_of(c);
      if (held.contains(MemoKey(agent, turn))) beside_held_out.push_back(c);
    }
  }
  Reading current = std::move(before);
  bool moved = false;
  const auto accept = [&](MinedRow& row, Scored scored) {
    Apply(document, row);
    moved = true;
    if (plain) {
      current = Reading::Of(inputs, Serialise(document));
    } else {
      // The new reading keeps the answers of the turns the row cannot
      // change.
      Reading next = Reading::Beside(current, inputs, Serialise(document));
      const std::vector<std::uint32_t> changed = reach->Of(current.Host(), next.Host());
      std::vector<std::pair<std::string_view, std::string_view>> stale;
      for (const std::uint32_t c : changed) stale.push_back(turn_of(c));
      // Held-out cases are not indexed: their answers are read again.
      for (const FeedbackCase& labelled : held_out) stale.emplace_back(labelled.Agent, labelled.Turn);
      next.KeepAnswers(std::move(current), stale);
      current = std::move(next);
      reach->Rebase(current.Host());
      // Every answer the threads may ask for is read here, on threads,
      // before they share `current`: those of the cases the row reaches,
      // and of those whose agent and turn a dropped held-out case shares.
      if (shared) {
        std::vector<std::pair<std::string_view, std::string_view>> turns;
        for (const std::uint32_t c : changed) turns.push_back(turn_of(c));
        for (const std::uint32_t c : beside_held_out) turns.push_back(turn_of(c));
        current.Read(turns, workers);
      }
    }
    row.Support = scored.Support;
    row.Fixed = std::move(scored.Fixed);
    result.Accepted.push_back(row);
    progress.Detail(Taken(result.Accepted.size()));
  };
  // The judging tells the highest rank reached; a rank judged past a row
  // taken is judged again, so the count may rest while the ranks after a
  // row are judged once more. Its pace varies a hundredfold (ranks of too
  // little first support pass unread until a row is taken, and are read
  // after it; a rank reaching many open cases reads them all), so it tells
  // the rows taken and the time spent too.
  progress.Begin("judging rows", ranking.size(), Taken(0));
  if (plain) {
    for (const Ranked& ranked : ranking) {
      progress.Step();
      Scored scored = Score(candidates[ranked.index], document, current, inputs, tuning, corpus, ScoreDepth::kFull);
      if (scored.Broken == 0 && scored.Support >= min_support) accept(candidates[ranked.index], std::move(scored));
    }
  } else {
    // The rows are taken in the ranking's order, each judged against the
    // vocabulary with every row before it that was taken. The threads take
    // the next rank from a shared counter and judge that row whole against
    // `current`: its support (the Confirmed cases it reaches that `current`
    // answers wrongly and its trial answers right) and, with enough, whether
    // it breaks a case it reaches. The lowest rank found fit to take is
    // kept; no thread takes or goes on judging a rank past it. When all
    // have stopped, every rank below it was judged and found unfit (ranks
    // are handed out in rising order), so it is the row that judging one
    // row at a time would take next: it is taken, and the threads start
    // again from the rank after it with the new vocabulary. No thread waits
    // for another but at a row taken (935 rows of 92,041 on a 15,000-record
    // log); fixed batches waited for their slowest row each time.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> fit{kNone};
    std::mutex fit_lock;
    Scored fit_scored;
    const auto past = [&](std::size_t at) { return at > fit.load(std::memory_order_relaxed); };
    const auto judge = [&](std::size_t at) {
      const std::size_t index = ranking[at].index;
      // Refused, or too little support, with the vocabulary still
      // `before`'s.
      if (!moved && first_support[index] < min_support) return;
      progress.Reach(at + 1);
      std::optional<Reading> trial = Trial(candidates[index], document, current, inputs);
      if (!trial) return;
      const std::vector<std::uint32_t> reached = reach->Of(current.Host(), trial->Host());
      std::vector<const FeedbackCase*> open;
      for (const std::uint32_t c : reached)
        if (c < tuning.size() && tuning[c].Kind == FeedbackKind::kConfirmed &&
            !(shared ? current.RightAsRead(tuning[c]) : current.Right(tuning[c])))
          open.push_back(&tuning[c]);
      judged_rows.fetch_add(1, std::memory_order_relaxed);
      judged_open.fetch_add(open.size(), std::memory_order_relaxed);
      if (std::ssize(open) < min_support) return;
      // Reading stops once the cases left cannot bring the support up to
      // the least: the row is unfit whatever they read.
      OrdinalSet fixed;
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (past(at) || std::ssize(fixed) + std::ssize(open) - static_cast<std::ptrdiff_t>(i) < min_support) return;
        if (trial->Right(*open[i])) fixed.insert(open[i]->Digest);
      }
      if (std::ssize(fixed) < min_support) return;
      for (const std::uint32_t c : reached) {
        if (past(at)) return;
        const bool broken =
            c < tuning.size()
                ? (shared ? BreaksAsRead(current, *trial, tuning[c], inputs.Writes)
                          : Breaks(current, *trial, tuning[c], inputs.Writes))
                : (shared ? BreaksAsRead(current, *trial, corpus[c - tuning.size()], inputs.Writes)
                          : Breaks(current, *trial, corpus[c - tuning.size()], inputs.Writes));
        if (broken) return;
      }
      const std::lock_guard<std::mutex> hold(fit_lock);
      if (at < fit.load()) {
        fit.store(at);
        fit_scored.Fixed.assign(fixed.begin(), fixed.end());
        fit_scored.Support = static_cast<std::int32_t>(fit_scored.Fixed.size());
      }
    };
    for (std::size_t from = 0; from < ranking.size();) {
      fit = kNone;
      // A thread stops at the first rank past the lowest found fit.
      ParallelFor(from, ranking.size(), shared ? workers : 1, judge, past);
      const std::size_t at = fit.load();
      if (at == kNone) break;
      accept(candidates[ranking[at].index], std::move(fit_scored));
      fit_scored = Scored();
      from = at + 1;
    }
  }
  progress.End();

  result.Vocabulary = Serialise(document);
  result.TuningAfter = current.Figures(tuning, inputs.Writes);
  result.HeldOutAfter = current.Figures(held_out, inputs.Writes);
  for (const FeedbackCase& labelled : feedback.Cases)
    if (!current.Right(labelled)) result.Unfixed.push_back(labelled);
  result.Feedback = feedback;
  return result;
}

}  // namespace kiv::VocabularyMiner
