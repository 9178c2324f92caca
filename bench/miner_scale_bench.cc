// The vocabulary miner at a host's scale, on the generated workload of
// bench/learning_log.h: 150 tools at L1 with no lexicon, the built-in
// vocabulary, and a feedback log answered by it. The second argument is the
// threads the candidates are judged on (0: one per hardware thread); Time
// is the wall clock, CPU all threads' time. Figures, by name:
//   BM_MineGeneratedLog/1000/1: mining the cases of 1,000 records (about
//     10,000 candidate rows) with a 300-case corpus on one thread. Target:
//     under 90 s of CPU on one core. Every candidate used to be tried on
//     every case it could not change, with a fresh term table each time: a
//     1,000-line log took 3,027 s. Trial readings of only the cases a row
//     can change took it to 415 s; judging nearness by the slips the reader
//     reads, term and phrase rows by their whole span and kin words by the
//     terms they name, to 18.8 s (3,498 candidates, 1,037 cases: about
//     2.7 ms a trial reading, two per candidate); the log's 10,309
//     candidates of 1,023 cases took 39.4 s (40.2 s with the threads'
//     batches run on one; 40.3 s with the rows judged continuously, on one
//     core of a machine loaded with 7 jobs, where the batches took 41.4 s).
//   BM_MineGeneratedLog/1000/0: the same on every hardware thread: 25 to
//     29 s of wall clock on 8 threads of a machine loaded with 10 jobs.
//   BM_MineGeneratedLog/200/1: the same at a fifth of the size.
//   BM_WholeRound/15000/0: one learning round as a host runs it on a log of
//     15,000 records: the log's text read into cases, the ratchet baseline
//     of the corpus written, the cases mined, the five gates run and the
//     ledger written, the candidate taken when every gate holds. Target:
//     under 10 minutes. Its counters give each part's calling-thread CPU
//     seconds (read_s, baseline_s, mine_s, gates_s, ledger_s), mining's
//     share of the round in percent (mine_pct), and the wall-clock seconds
//     of mining and of the whole round (mine_wall_s, round_wall_s). The log
//     gives 15,318 cases and 92,041 candidates; everything but mining took
//     9 to 14 s of one core (the gates 5 to 7 s of it), the rest is mining
//     (about an hour on one thread: its cost grows about as n^1.7). On 8
//     threads with nothing else running, the rows judged in batches that
//     each waited for their slowest row: 787 s (mining 776 s of wall
//     clock, 4,233 s of CPU; 935 rows taken, 9,002 wrong tuning answers to
//     5,064; the load stayed near 6.5); on a machine loaded with 10 jobs,
//     1,019 s. With each thread taking the next rank as it finishes one
//     (threads wait only at the 935 rows taken) and the answers a taken row
//     changes read on the threads too: 977 s on 8 threads of a machine
//     shared with three other builds and benchmarks (load average 9 to 15,
//     this round included; it had about 4 of the 8 cores): mining 965 s of
//     wall clock and 3,964 s of CPU, 38 s of it on the calling thread
//     alone, the gates 11 s; the same rows taken. On 8 threads of the same
//     machine with nothing else running: 488 s (mining 479 s of wall
//     clock, 3,475 s of CPU, 27 s of it on the calling thread; the gates
//     8.6 s; the load stayed near 7.4).
//   BM_WholeRound/2000/0: the same round on 2,000 records (18,008
//     candidates), to watch the parts at a size mining finishes sooner
//     (133 s on one thread, 131 s of it mining; of that, taking rows in
//     rank order was 95 s and the first support 16 s). On 8 threads of a
//     loaded machine: 120 s with the first support on threads, 71 to 77 s
//     with the rows' support judged in batches on threads too. Back to back
//     on a machine loaded with 7 to 11 jobs: in batches 73 s (173 s of CPU,
//     15.2 s on the calling thread), judged continuously 45 s (142 s of CPU,
//     4.4 s on the calling thread).
// On the long-tailed log of bench/long_tail_log.h (a real log's shape:
// 5,860 distinct words in 15,000 turns, 2,681 of them used once), with a
// 3,000-case corpus of the same shape:
//   BM_TailLogShape/1000, /15000: the log's figures (words a turn,
//     distinct words, words used once, thumbs), as stated in its header.
//   BM_MineTailLog/1000/1, /2000/1, /4000/1: mining at three sizes on one
//     thread, to see how its cost grows. Target: at most n log n (15,000
//     records within 21 times the CPU of 1,000). A row's reach used to
//     hold every turn near a word it changed: a kin row pairing a word with
//     a declared noun reached every turn holding the noun, a phrasal row
//     every turn with its particle and the verb it reads as, an idiom word
//     every turn with the idiom's cue, and a word one slip from "show" (the
//     reading verb, "how" among them) every turn. Measured on a machine
//     loaded with 30 to 33 jobs: 1,000 records (1,007 cases, 7,914
//     candidates, 61 rows taken, 411 wrong tuning answers to 223) 53 to
//     68 s of CPU; 2,000 records (2,017 cases, 15,636 candidates, 93 rows,
//     871 to 400) 217 to 238 s; 4,000 records (4,049 cases, 30,668
//     candidates, 132 rows, 1,811 to 823) 751 s: about n^1.75. The reach
//     now follows what the reader reads (miner_reach.h): a kin word only
//     where a token names no term its agent's tools declare, a term or
//     phrase row only where the turn holds its words as typed, a phrasal
//     verb where its verb and particle stand, an idiom's word-by-word list
//     only with its cue, no slip to or from a word under four units, and a
//     row's target leading nowhere. With the same rows taken and the same
//     wrong answers after, on an idle machine: 36.3 s, 73.3 s and 293 s of
//     CPU (2.0 then 4.0 times for twice the records). Each candidate is
//     still read on every open case holding its words, and the judging
//     after the first row taken reads every candidate again against the
//     rows taken before it: both grow with the log as a word's turns do.
//   BM_MineTailLog/1000/0, /4000/0, /15000/0: the same on every hardware
//     thread; on 8 idle threads 1,000 records took 27.2 s of CPU (7.4 s
//     of wall clock) and 4,000 records 140 s (24.1 s): 5.1 times for four
//     times the records. On 6 cores of a machine whose other two ran the
//     test suite: 23.4 s, 127 s, and 1,134 s for 15,000 records (226 s of
//     wall clock): 48 times the CPU of 1,000 records.
//   BM_WholeTailRound/2000/0, /15000/0: BM_WholeRound's round on this log.
//     Target: 15,000 records within 10 minutes on 8 cores. Its counters
//     add the wall-clock seconds of the miner's stages (reading_answers_s,
//     generating_candidates_s, scoring_candidates_s, judging_rows_s) and
//     of the gates (running_gates_s). 15,000 records: 15,197 cases, 98,560
//     candidates, 398 rows taken (6,611 wrong tuning answers to 3,606), not
//     applied (a gate does not hold). Before the reach followed the reader:
//     570 s on 8 threads of a nearly idle machine (3,954 s of CPU; scoring
//     106 s, judging 449 s), 1,211 s on one loaded with 12 to 23 jobs. Now
//     on 8 idle threads: 198 s (1,225 s of CPU; mining 190 s of wall
//     clock: scoring 49 s, judging 127 s; the gates 7.3 s), the same rows.
//     From 1,000 records on 8 threads the CPU grows 45 times for 15 times
//     the records (n^1.4; n log n allows 21). 2,000 records: 11.5 s (56 s
//     of CPU), 93 rows taken, as before. Once the reach took in the cues a
//     row writes and a noun phrase was read with its own words, the round
//     took 538 s on 8 idle threads (3,314 s of CPU; scoring 142 s, judging
//     333 s, the gates 34 s; a judged row reached 20.2 open cases), the
//     same rows. Each host rewrite then gathered the vocabulary's rows into
//     readings and hashed them again, for every turn read, so a turn cost
//     more with every row taken; a reader now indexes them once. With that
//     and the serial steps between rows taken made lighter (below): 316 s
//     (1,954 s of CPU; scoring 106 s, judging 172 s, the gates 14 s), the
//     same 398 rows and 3,606 wrong answers after.
// On the clustered log of bench/cluster_log.h (each tool's turns drawing on
// a small pool of its own words, as an intent log's do), with a 3,000-case
// corpus of the same shape:
//   BM_ClusterLogShape/1000, /15000: the log's figures, as its header states.
//   BM_MineClusterLog/1000/1 .. /15000/0: mining at sizes, on one thread and
//     on every hardware thread. Its open_per_judged counter (as the rounds')
//     is the mean number of open cases (Confirmed tuning cases the
//     vocabulary then in use answers wrongly) a row judged with a trial
//     reaches, and judged the rows so judged. Measured on a machine shared
//     with four other builds (load average 8 to 26 on 8 cores), so wall
//     times are loose and the CPU seconds the firmer figure: before trial
//     readers shared their table, 1,000 records on one thread took 167 s of
//     CPU (under a sampling profiler; scoring the candidates three quarters
//     of it), 2,000 records on 8 threads 188 s of wall clock and 211 s of
//     CPU (17,918 candidates, 86 rows taken, 763 wrong tuning answers to
//     538). A trial then spent a quarter of its time copying the term table
//     and making its own view of it, and a twentieth making the forms of its
//     vocabulary's function words; both are now shared with the current
//     reading (a view is kept under what it reads of a reader, its
//     closed-class words, which no mined row changes), and a judged row's
//     reading stops once its open cases left cannot make its support.
//     With the table and its views shared: 1,000 records on one thread
//     106 s of CPU (under the profiler), 2,000 records on 8 threads 120 s
//     (177 s of CPU), the same rows taken; 4,000 records on 8 threads 190 s
//     (437 s of CPU; 33,199 candidates, 177 rows taken, 1,565 wrong tuning
//     answers to 1,003; the long-tailed log's 4,000 records beside it
//     162 s, 442 s of CPU). With every lever, 2,000 records on 8 threads
//     of a machine less loaded (load average 5 to 7): 40.6 s (143 s of
//     CPU; scoring 11.1 s of wall clock and 61 s of CPU, judging 16.3 s
//     and 68 s), the same 86 rows taken and 538 wrong answers after.
//     A trial's vocabulary made with less copying since (its merge keeps no
//     tallies, the merged lists are moved into the vocabulary, a thread's
//     JSON parser keeps its buffers): 2,000 records on one thread, the two
//     builds run side by side on a shared machine (load average 5 to 8),
//     240 s of CPU before and 227 s after (scoring 116 s to 112 s, judging
//     108 s to 98 s), the same 86 rows taken and 538 wrong answers after;
//     a trial still builds its own reader from the whole vocabulary (about
//     a fifth of its time with freeing it) and rewrites each turn it reads
//     with the host's rows (about a fifth).
//   BM_WholeClusterRound/2000/0, /15000/0: BM_WholeRound's round on this log.
//     Target: 15,000 records within 10 minutes on 8 cores; its counters add
//     each miner stage's CPU seconds on every thread (<stage>_cpu_s).
//     15,000 records (15,069 cases, 100,579 candidates; 556 rows taken,
//     5,776 wrong tuning answers to 3,243; not applied, a gate does not
//     hold), with every lever above, on 8 threads of a machine shared with
//     other builds (load average 8 to 13): 1,090 s of wall clock and
//     4,484 s of CPU. Mining 1,049 s of wall clock (reading answers 3.3 s,
//     generating candidates 1.4 s, scoring candidates 231 s, judging rows
//     764 s; 79 s of CPU on the calling thread), the gates 38 s, reading
//     the log 0.8 s, the baseline 1.2 s, the ledger 0.1 s. A judged row
//     reached 32.3 open cases on the mean (9.5 at 4,000 records): each
//     is read with the row's trial reader, and a row is judged again
//     after the first row taken, so judging grows as the open cases a
//     pool word reaches do. Not within the target on a shared machine;
//     4,484 s of CPU over 8 cores is 9.3 minutes each, at the target's
//     edge even on idle ones. On 8 idle threads: 808 s (4,636 s of CPU;
//     scoring 140 s, judging 585 s and 3,493 s of CPU). Two costs grew
//     with the rows taken rather than with the log: each host rewrite
//     gathered the vocabulary's rows into readings and hashed them again,
//     for every turn read (a reader now indexes them once), and between
//     rows taken, while the threads waited, the new reading took the kept
//     answers one by one (about 18,000 moved 556 times; it now takes them
//     whole and gives back the stale ones) and the reach keyed its links
//     through a hashed set each. With these, threads that stop at the first
//     rank past the row found rather than counting through the rest, and a
//     reading that asks its vocabulary for the reader once: 314 s on 8 idle
//     threads (1,885 s of CPU; mining 302 s: scoring 80 s and 630 s of CPU,
//     judging 186 s and 1,204 s of CPU; the gates 10.7 s), the same 556
//     rows and 3,243 wrong answers after.
// The counters give the cases, the candidates, the rows accepted and the
// wrong tuning answers before and after.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "bench/cluster_log.h"
#include "bench/learning_log.h"
#include "bench/long_tail_log.h"
#include "plan/authoring/auto_apply.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/evaluation/ratchet.h"

namespace kiv {
namespace {

// The seconds `clock` reads.
double Seconds(clockid_t clock) {
  timespec at{};
  clock_gettime(clock, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
}

// The rows of this file each run once, timed by the wall clock and every
// thread's CPU, in seconds.
void RunOnce(benchmark::internal::Benchmark* rows) {
  rows->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();
}

// The log's records as the feedback log's text, a canonical line each.
std::string LogText(const std::vector<FeedbackRecord>& records) {
  std::string log;
  for (const FeedbackRecord& record : records) log += FeedbackLog::Canonical(record) + "\n";
  return log;
}

// The wall-clock and CPU seconds (every thread's) of each stage the miner
// tells, from its first step told to its last (the rows run once), as
// counters named after the stage: "scoring candidates" gives
// scoring_candidates_s and scoring_candidates_cpu_s.
class StageClock {
 public:
  ProgressFunction Listener() {
    return [this](const ProgressStep& step) {
      const Span now{Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID)};
      spans_.try_emplace(std::string(step.Stage), now, now).first->second.second = now;
    };
  }
  void Count(benchmark::State& state) const {
    for (const auto& [stage, span] : spans_) {
      std::string name = stage;
      std::replace(name.begin(), name.end(), ' ', '_');
      state.counters[name + "_s"] = span.second.wall - span.first.wall;
      state.counters[name + "_cpu_s"] = span.second.cpu - span.first.cpu;
    }
  }

 private:
  struct Span {
    double wall;
    double cpu;
  };
  std::map<std::string, std::pair<Span, Span>> spans_;
};

// The rows the judging stage of the last run judged (a trial read) and the
// mean number of open cases (Confirmed tuning cases answered wrongly) each
// reached.
void CountJudged(benchmark::State& state) {
  const VocabularyMiner::Testing::JudgedFigures judged = VocabularyMiner::Testing::Judged();
  state.counters["judged"] = static_cast<double>(judged.Rows);
  state.counters["open_per_judged"] =
      judged.Rows > 0 ? static_cast<double>(judged.Open) / static_cast<double>(judged.Rows) : 0;
}

// Mines `feedback` on the threads of the state's second argument, counting
// the cases, the candidates, the rows taken and the wrong tuning answers
// before and after.
void MineCounted(benchmark::State& state, const FeedbackCases& feedback, MinerInputs inputs) {
  VocabularyMiner::Testing::Threads(static_cast<int>(state.range(1)));
  StageClock stages;
  inputs.Progress = stages.Listener();
  MineResult result;
  for (auto _ : state) {
    result = VocabularyMiner::Mine(feedback, inputs);
    benchmark::DoNotOptimize(result.Vocabulary.size());
  }
  stages.Count(state);
  state.counters["cases"] = static_cast<double>(feedback.Cases.size());
  state.counters["candidates"] = result.Candidates;
  state.counters["accepted"] = static_cast<double>(result.Accepted.size());
  state.counters["tuning_wrong_before"] = result.TuningBefore.Wrong;
  state.counters["tuning_wrong_after"] = result.TuningAfter.Wrong;
  CountJudged(state);
}

void BM_MineGeneratedLog(benchmark::State& state) {
  MinerInputs inputs = bench_learning::LogInputs();
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(inputs, "");
  const FeedbackCases feedback = FeedbackCases::From(
      bench_learning::Log(static_cast<std::size_t>(state.range(0)), bench_learning::kFillers.size(), shipped));
  inputs.Corpus = bench_learning::Corpus(300);
  MineCounted(state, feedback, inputs);
}
BENCHMARK(BM_MineGeneratedLog)
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Apply(RunOnce);

// The shape of a log: its words a turn, distinct words, words used once,
// and thumbs.
void CountShape(benchmark::State& state, const std::vector<FeedbackRecord>& records) {
  std::map<std::string, int, std::less<>> uses;
  std::size_t words = 0;
  std::size_t down = 0;
  std::size_t corrected = 0;
  for (const FeedbackRecord& record : records) {
    for (const std::string& word : VocabularyMiner::Split(record.Turn)) {
      ++uses[word];
      ++words;
    }
    if (record.Thumb == "down") ++down;
    if (!record.Corrected.empty()) ++corrected;
  }
  std::size_t once = 0;
  for (const auto& [word, n] : uses) once += n == 1 ? 1 : 0;
  state.counters["words_a_turn"] = static_cast<double>(words) / static_cast<double>(records.size());
  state.counters["distinct_words"] = static_cast<double>(uses.size());
  state.counters["used_once"] = static_cast<double>(once);
  state.counters["down"] = static_cast<double>(down);
  state.counters["down_corrected"] = static_cast<double>(corrected);
  state.counters["up"] = static_cast<double>(records.size() - down);
}

// A generated log beside its corpus: the long-tailed one or the clustered
// one, each at its own seeds.
struct BenchLog {
  std::vector<FeedbackRecord> (*log)(std::size_t count, VocabularyMiner::Reading& reading);
  std::vector<RatchetCase> (*corpus)(std::size_t count);
};
const BenchLog kTailLog{[](std::size_t count, VocabularyMiner::Reading& reading) { return bench_tail::Log(count, reading); },
                        [](std::size_t count) { return bench_tail::Corpus(count); }};
const BenchLog kClusterLog{
    [](std::size_t count, VocabularyMiner::Reading& reading) { return bench_cluster::Log(count, reading); },
    [](std::size_t count) { return bench_cluster::Corpus(count); }};

// The shape of a log at the size of the first argument.
void LogShape(benchmark::State& state, const BenchLog& made) {
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(bench_learning::LogInputs(), "");
  std::vector<FeedbackRecord> records;
  for (auto _ : state) records = made.log(static_cast<std::size_t>(state.range(0)), shipped);
  CountShape(state, records);
}

// Mining a log at the size of the first argument, on the threads of the
// second, with a 3,000-case corpus of the same shape.
void MineLog(benchmark::State& state, const BenchLog& made) {
  MinerInputs inputs = bench_learning::LogInputs();
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(inputs, "");
  const FeedbackCases feedback = FeedbackCases::From(made.log(static_cast<std::size_t>(state.range(0)), shipped));
  inputs.Corpus = made.corpus(3000);
  MineCounted(state, feedback, inputs);
}

// The shape of the long-tailed log.
void BM_TailLogShape(benchmark::State& state) { LogShape(state, kTailLog); }
BENCHMARK(BM_TailLogShape)->Arg(1000)->Arg(15000)->Unit(benchmark::kSecond)->Iterations(1);

// The shape of the clustered log.
void BM_ClusterLogShape(benchmark::State& state) { LogShape(state, kClusterLog); }
BENCHMARK(BM_ClusterLogShape)->Arg(1000)->Arg(15000)->Unit(benchmark::kSecond)->Iterations(1);

// Mining the long-tailed log.
void BM_MineTailLog(benchmark::State& state) { MineLog(state, kTailLog); }
BENCHMARK(BM_MineTailLog)
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({15000, 0})
    ->Apply(RunOnce);

// Mining the clustered log.
void BM_MineClusterLog(benchmark::State& state) { MineLog(state, kClusterLog); }
BENCHMARK(BM_MineClusterLog)
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({15000, 0})
    ->Apply(RunOnce);

// One learning round over the log's text with the inputs, timed by part.
void Round(benchmark::State& state, const std::string& log, MinerInputs inputs) {
  const Catalogue& catalogue = *inputs.Catalogue;
  StageClock stages;
  inputs.Progress = stages.Listener();
  const VisibleToFunction visible = [&catalogue](std::string_view agent) {
    return Router::VisibleTo(&catalogue, agent);
  };
  // Each part's thread CPU time, summed over the iterations.
  enum Part { kRead, kBaseline, kMine, kGates, kLedger, kParts };
  std::array<double, kParts> seconds{};
  const auto now = [] { return Seconds(CLOCK_THREAD_CPUTIME_ID); };
  const auto wall = [] { return Seconds(CLOCK_MONOTONIC); };
  double mark = 0;
  const auto lap = [&](Part part) {
    const double was = mark;
    mark = now();
    seconds[part] += mark - was;
  };
  double mine_wall = 0;
  double round_wall = 0;
  VocabularyMiner::Testing::Threads(static_cast<int>(state.range(1)));
  MineResult mined;
  bool applied = false;
  std::string ledger;
  for (auto _ : state) {
    const double started = wall();
    mark = now();
    // The cases of the log.
    const FeedbackCases feedback = FeedbackCases::From(FeedbackLog::Read(log));
    lap(kRead);
    // The baseline of the corpus's tuning cases with the vocabulary in use.
    std::vector<RatchetCase> tuning;
    for (const RatchetCase& labelled : inputs.Corpus)
      if (!Ratchet::IsHeldOut(labelled.Query)) tuning.push_back(labelled);
    const std::unique_ptr<HostVocabulary> host = HostVocabulary::Parse(std::string_view(R"({"version":1})"));
    const TermTable table = Vocabulary::TermsAt(&catalogue, inputs.Rung, nullptr, host.get());
    const RatchetBaseline baseline =
        Ratchet::BaselineOf(Ratchet::Score(&table, visible, tuning, &inputs.Writes, host.get()));
    lap(kBaseline);
    // Mining, the gates, the ledger and the decision.
    const double mining = wall();
    mined = VocabularyMiner::Mine(feedback, inputs);
    mine_wall += wall() - mining;
    lap(kMine);
    GateInputs gates;
    gates.RatchetBaselines = OrdinalMap<RatchetBaseline>{{"hosted", baseline}};
    const std::vector<GateResult> results = AutoApply::Gate(mined, inputs, &gates);
    lap(kGates);
    applied = !mined.Accepted.empty() &&
              std::all_of(results.begin(), results.end(), [](const GateResult& gate) { return gate.Held; });
    ledger = AutoApply::Ledger(mined, results, inputs, std::nullopt, applied);
    benchmark::DoNotOptimize(ledger.size());
    lap(kLedger);
    round_wall += wall() - started;
  }
  state.counters["cases"] = static_cast<double>(mined.Feedback.Cases.size());
  state.counters["candidates"] = mined.Candidates;
  state.counters["accepted"] = static_cast<double>(mined.Accepted.size());
  state.counters["applied"] = applied ? 1 : 0;
  state.counters["tuning_wrong_before"] = mined.TuningBefore.Wrong;
  state.counters["tuning_wrong_after"] = mined.TuningAfter.Wrong;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["read_s"] = seconds[kRead] / iterations;
  state.counters["baseline_s"] = seconds[kBaseline] / iterations;
  state.counters["mine_s"] = seconds[kMine] / iterations;
  state.counters["gates_s"] = seconds[kGates] / iterations;
  state.counters["ledger_s"] = seconds[kLedger] / iterations;
  double round = 0;
  for (const double part : seconds) round += part;
  state.counters["mine_pct"] = round > 0 ? 100 * seconds[kMine] / round : 0;
  state.counters["mine_wall_s"] = mine_wall / iterations;
  state.counters["round_wall_s"] = round_wall / iterations;
  stages.Count(state);
  CountJudged(state);
}

void BM_WholeRound(benchmark::State& state) {
  MinerInputs inputs = bench_learning::LogInputs();
  inputs.Corpus = bench_learning::Corpus(3100);
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(inputs, "");
  const std::string log = LogText(
      bench_learning::Log(static_cast<std::size_t>(state.range(0)), bench_learning::kFillers.size(), shipped));
  Round(state, log, inputs);
}
BENCHMARK(BM_WholeRound)
    ->Args({2000, 0})
    ->Args({15000, 0})
    ->Apply(RunOnce);

// The round on a generated log, with its 3,000-case corpus.
void LogRound(benchmark::State& state, const BenchLog& made) {
  MinerInputs inputs = bench_learning::LogInputs();
  inputs.Corpus = made.corpus(3000);
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(inputs, "");
  const std::string log = LogText(made.log(static_cast<std::size_t>(state.range(0)), shipped));
  Round(state, log, inputs);
}

// The same round on the long-tailed log.
void BM_WholeTailRound(benchmark::State& state) { LogRound(state, kTailLog); }
BENCHMARK(BM_WholeTailRound)
    ->Args({2000, 0})
    ->Args({15000, 0})
    ->Apply(RunOnce);

// The same round on the clustered log.
void BM_WholeClusterRound(benchmark::State& state) { LogRound(state, kClusterLog); }
BENCHMARK(BM_WholeClusterRound)
    ->Args({2000, 0})
    ->Args({15000, 0})
    ->Apply(RunOnce);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
