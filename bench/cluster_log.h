// A generated learning workload that clusters as an intent log does, beside
// the long-tailed one of bench/long_tail_log.h (same 150 tools, one agent
// that sees them all, the same write tools). In an intent log each intent's
// turns share a small pool of their own content words ("refund", "charged
// twice", ...), so a row on such a word reaches many of the cases still
// open; the long-tailed log spreads its words thinly. Here each tool has a
// pool of 24 made-up content words of its own, drawn by Zipf's law within
// the pool (exponent 1.0), and shares a pool of 12 with the tools on its
// object and one of 8 with the tools of its action (related tools). A turn
// holds an opener, its action (as written six turns in eight, in another
// word one in eight, else a content word), now and then a function word
// from a common stock of 24, two to four content words (two in three from
// its own pool, the rest from the shared ones), its object (as written six
// in eight, in another word one in eight) and now and then a number.
// Each turn is answered at L1 by the built-in vocabulary alone, as a host
// collects it, thumbed up when right and down with the meant tool
// otherwise. The tools take turns in a shuffled order, so that 15,000
// records give each of the 150 tools 100 turns.
//
// Its figures (BM_ClusterLogShape and BM_MineClusterLog of
// bench/miner_scale_bench.cc, seed 61), beside the long-tailed log's:
//   15,000 records: 7.9 words a turn; 4,786 distinct words, 401 of them
//     used once; 10,349 thumbs down (69 %), each carrying the corrected
//     tool, and 4,651 up. (Long-tailed: 8.0 words a turn, 5,860 distinct,
//     2,681 used once, 10,501 down.)
//   1,000 records: 7.9 words a turn; 1,789 distinct words, 1,017 used
//     once; 688 down, 312 up.
//   The open cases (Confirmed tuning cases answered wrongly) a judged row
//     reaches, on the mean (open_per_judged, on 8 threads): 1,000 records
//     3.8 (long-tailed 4.3), 2,000 records 6.0, 4,000 records 9.5
//     (long-tailed 9.4), 15,000 records 32.3 (long-tailed 20.2). A row on a
//     pool word reaches the turns of its tool still open, so the figure
//     grows with the turns a tool has; up to 4,000 records it grows as the
//     long-tailed log's does, and past them faster.
// Everything comes from a fixed seed: the same arguments give the same log,
// byte for byte.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/learning_log.h"
#include "bench/long_tail_log.h"

namespace kiv::bench_cluster {

using bench_learning::Draw;
using bench_learning::kAgent;
using bench_learning::kObjects;
using bench_learning::kTools;
using bench_learning::NameOf;

// The content words of a tool's own pool, of its object's and of its
// action's shared pools.
inline constexpr std::size_t kOwnPool = 24;
inline constexpr std::size_t kObjectPool = 12;
inline constexpr std::size_t kActionPool = 8;
inline constexpr double kExponent = 1.0;

// The function words every turn draws from.
inline constexpr std::array<std::string_view, 24> kFunction = {
    "my", "the", "for", "to", "a",  "of",   "on",   "please", "all", "with", "from", "this",
    "in", "me",  "now", "is", "it", "at",   "by",   "and",    "our", "can",  "do",   "some"};

// The pools, cut one after another from the long-tailed log's made-up
// words (past its hundred common ones), none a word of the tools' wordings.
struct Pools {
  std::vector<std::vector<std::string>> own;     // by tool, t * objects + o
  std::vector<std::vector<std::string>> object;  // by object
  std::vector<std::vector<std::string>> action;  // by action
};

inline const Pools& ThePools() {
  static const Pools pools = [] {
    const std::vector<std::string>& words = bench_tail::TailWords();
    std::size_t next = bench_tail::kCommon.size();
    const auto cut = [&](std::size_t n) {
      std::vector<std::string> pool(words.begin() + static_cast<std::ptrdiff_t>(next),
                                    words.begin() + static_cast<std::ptrdiff_t>(next + n));
      next += n;
      return pool;
    };
    Pools made;
    for (std::size_t t = 0; t < kTools.size() * kObjects.size(); ++t) made.own.push_back(cut(kOwnPool));
    for (std::size_t o = 0; o < kObjects.size(); ++o) made.object.push_back(cut(kObjectPool));
    for (std::size_t a = 0; a < kTools.size(); ++a) made.action.push_back(cut(kActionPool));
    return made;
  }();
  return pools;
}

// A rank below `n` drawn by Zipf's law.
class Zipf {
 public:
  explicit Zipf(std::size_t n) {
    double sum = 0;
    for (std::size_t r = 0; r < n; ++r) {
      sum += 1.0 / std::pow(static_cast<double>(r + 1), kExponent);
      cumulative_.push_back(sum);
    }
  }
  std::size_t Next(Draw& draw) const {
    constexpr std::size_t kSteps = 1U << 30;
    const double at = cumulative_.back() * static_cast<double>(draw.Below(kSteps)) / static_cast<double>(kSteps);
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), at);
    return std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), cumulative_.size() - 1);
  }

 private:
  std::vector<double> cumulative_;
};

// One turn for the tool of action `a` and object `o`.
inline std::string TurnFor(Draw& draw, std::size_t a, std::size_t o) {
  static const Zipf own(kOwnPool), object_pool(kObjectPool), action_pool(kActionPool);
  const Pools& pools = ThePools();
  const bench_learning::Tool& tool = kTools[a];
  const bench_learning::Object& object = kObjects[o];
  std::string turn(bench_tail::kOpeners[draw.Below(bench_tail::kOpeners.size())]);
  const auto say = [&turn](std::string_view word) {
    if (!turn.empty()) turn.push_back(' ');
    turn += word;
  };
  const auto content = [&] {
    const std::size_t from = draw.Below(6);
    if (from < 4) return std::string_view(pools.own[a * kObjects.size() + o][own.Next(draw)]);
    if (from == 4) return std::string_view(pools.object[o][object_pool.Next(draw)]);
    return std::string_view(pools.action[a][action_pool.Next(draw)]);
  };
  // The action: as written six turns in eight, in another word one in
  // eight.
  if (const std::size_t v = draw.Below(8); v < 6)
    say(tool.action);
  else if (v == 6)
    say(tool.verbs[draw.Below(tool.verbs.size())]);
  else
    say(content());
  if (draw.Below(2) == 0) say(kFunction[draw.Below(kFunction.size())]);
  const std::size_t words = 2 + draw.Below(3);
  for (std::size_t k = 0; k < words; ++k) {
    say(content());
    if (draw.Below(4) == 0) say(kFunction[draw.Below(kFunction.size())]);
  }
  // The object: as written six turns in eight, in another word one in
  // eight.
  if (const std::size_t n = draw.Below(8); n < 6)
    say(object.object);
  else if (n == 6)
    say(object.nouns[draw.Below(object.nouns.size())]);
  if (draw.Below(5) == 0) say(std::to_string(100 + draw.Below(900)));
  return turn;
}

// The tools' order of turns: each of `tools` tools (spread evenly over the
// 150, all of them by default) once in every `tools` turns, shuffled.
inline std::vector<std::size_t> Order(std::size_t count, Draw& draw, std::size_t tools) {
  const std::size_t all = kTools.size() * kObjects.size();
  tools = std::clamp<std::size_t>(tools, 1, all);
  std::vector<std::size_t> order;
  order.reserve(count);
  std::vector<std::size_t> round(tools);
  while (order.size() < count) {
    for (std::size_t t = 0; t < tools; ++t) round[t] = t * (all / tools);
    for (std::size_t t = tools; t > 1; --t) std::swap(round[t - 1], round[draw.Below(t)]);
    for (std::size_t t = 0; t < tools && order.size() < count; ++t) order.push_back(round[t]);
  }
  return order;
}

// `count` records over `tools` of the tools, each answered by `reading` and
// thumbed up when right, down with the meant tool otherwise.
inline std::vector<FeedbackRecord> Log(std::size_t count, VocabularyMiner::Reading& reading, std::uint64_t seed = 61,
                                       std::size_t tools = kTools.size() * kObjects.size()) {
  Draw draw(seed);
  std::vector<FeedbackRecord> records;
  records.reserve(count);
  const std::vector<std::string> visible = Router::VisibleTo(&reading.Catalogue(), kAgent);
  for (const std::size_t t : Order(count, draw, tools)) {
    const std::size_t a = t / kObjects.size();
    const std::size_t o = t % kObjects.size();
    records.push_back(bench_learning::Thumbed(reading, visible, TurnFor(draw, a, o), NameOf(kTools[a], kObjects[o])));
  }
  return records;
}

// A labelled corpus of `count` turns of the same shape over `tools` of the
// tools.
inline std::vector<RatchetCase> Corpus(std::size_t count, std::uint64_t seed = 6161,
                                       std::size_t tools = kTools.size() * kObjects.size()) {
  Draw draw(seed);
  std::vector<RatchetCase> corpus;
  std::size_t i = 0;
  for (const std::size_t t : Order(count, draw, tools)) {
    const std::size_t a = t / kObjects.size();
    const std::size_t o = t % kObjects.size();
    RatchetCase labelled;
    labelled.Id = "c" + std::to_string(i++);
    labelled.Agent = std::string(kAgent);
    labelled.Query = TurnFor(draw, a, o);
    labelled.Label = NameOf(kTools[a], kObjects[o]);
    corpus.push_back(std::move(labelled));
  }
  return corpus;
}

}  // namespace kiv::bench_cluster
