// A generated learning workload shaped like a host's real log, beside the
// one of bench/learning_log.h (same 150 tools, one agent that sees them
// all, the same write tools), whose turns are drawn from about two hundred
// words. Here the words around a request follow a long tail: they are
// drawn by rank from a Zipf law (exponent 1.15) over 11,000 words, the
// first hundred common words of requests ("my", "the", "for", "what",
// "need", "how", ...), the rest made-up words of two or three syllables.
// Each tool is said in many wordings: one of 24 openers, its action as
// written (8 draws in 13) or in one of five other words, often a
// determiner, its object as written (8 in 13) or in one of five other
// words, words of the tail before and after it, and now and then a
// preposition with one more such word, or a number. Each turn is answered
// at L1 by the built-in vocabulary alone, as a host collects it, thumbed
// up when right and down with the meant tool otherwise.
//
// Its figures (BM_TailLogShape of bench/miner_scale_bench.cc, seed 55):
//   15,000 records: 8.0 words a turn; 5,860 distinct words, 2,681 of them
//     used once; 10,501 thumbs down (70 %), each carrying the corrected
//     tool, and 4,499 up.
//   1,000 records: 8.1 words a turn; 1,214 distinct words, 802 used once;
//     696 down, 304 up.
// Everything comes from a fixed seed: the same arguments give the same log,
// byte for byte.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/learning_log.h"

namespace kiv::bench_tail {

using bench_learning::Draw;
using bench_learning::kAgent;
using bench_learning::kObjects;
using bench_learning::kTools;
using bench_learning::NameOf;

// The head of the tail: common words of requests, most common first.
inline constexpr std::array<std::string_view, 100> kCommon = {
    "my",       "the",      "for",     "to",       "a",       "of",       "on",       "please",  "all",     "with",
    "from",     "new",      "this",    "in",       "me",      "now",      "today",    "what",    "is",      "need",
    "our",      "and",      "last",    "latest",   "can",     "how",      "do",       "it",      "at",      "by",
    "week",     "month",    "team",    "customer", "urgent",  "open",     "pending",  "account", "next",    "about",
    "some",     "any",      "want",    "help",     "status",  "details",  "info",     "quick",   "again",   "before",
    "after",    "monthly",  "weekly",  "finance",  "sales",   "support",  "region",   "north",   "south",   "east",
    "west",     "big",      "small",   "old",      "recent",  "missing",  "wrong",    "correct", "right",   "full",
    "yesterday", "tomorrow", "morning", "evening",  "number",  "id",       "list",     "first",   "second",  "final",
    "draft",    "overdue",  "annual",  "daily",    "vendor",  "partner",  "internal", "external", "premium", "standard",
    "local",    "global",   "online",  "branch",   "legal",   "audit",    "tax",      "payroll", "bulk",    "special"};

// Syllables the made-up words of the tail are built from.
inline constexpr std::array<std::string_view, 30> kSyllables = {
    "ban", "ket", "rol", "mis", "tur", "dex", "pal", "vor", "sim", "gan", "lek", "fow", "zar", "hup", "nel",
    "qui", "bro", "tam", "wex", "dru", "kol", "fin", "sor", "lum", "gav", "pim", "rad", "tog", "mev", "cas"};

// What users say before a request; the empty opener is the bare request.
inline constexpr std::array<std::string_view, 24> kOpeners = {
    "",          "",          "",          "",           "",          "",        "please",      "can you",
    "could you", "i need to", "i want to", "help me",    "kindly",    "go and",  "i'd like to", "let's",
    "how do i",  "how can i", "i have to", "we need to", "would you", "pls",     "quickly",     "time to"};

inline constexpr std::array<std::string_view, 6> kDeterminers = {"the", "my", "our", "a", "this", "that"};
inline constexpr std::array<std::string_view, 5> kLinks = {"for", "from", "with", "about", "in"};

inline constexpr std::size_t kTail = 11000;
// Of kOwn + 5 draws, kOwn say the tool's own action (or object).
inline constexpr std::size_t kOwn = 8;
inline constexpr double kExponent = 1.15;

// The words of the tail by rank: the common ones, then made-up words that
// are no word of the tools' wordings.
inline const std::vector<std::string>& TailWords() {
  static const std::vector<std::string> words = [] {
    std::unordered_set<std::string> taken;
    for (const std::string_view word : kCommon) taken.emplace(word);
    for (const bench_learning::Tool& tool : kTools) {
      taken.emplace(tool.action);
      for (const std::string_view verb : tool.verbs) taken.emplace(verb);
    }
    for (const bench_learning::Object& object : kObjects) {
      taken.emplace(object.object);
      for (const std::string_view noun : object.nouns) taken.emplace(noun);
    }
    std::vector<std::string> all;
    for (const std::string_view word : kCommon) all.emplace_back(word);
    for (std::size_t k = kSyllables.size(); all.size() < kTail; ++k) {
      // k in base 30, two or three syllables.
      std::string word;
      for (std::size_t rest = k; rest > 0; rest /= kSyllables.size())
        word.insert(0, kSyllables[rest % kSyllables.size()]);
      if (taken.insert(word).second) all.push_back(std::move(word));
    }
    return all;
  }();
  return words;
}

// A word of the tail drawn by Zipf's law, by its rank's cumulative weight.
class Tail {
 public:
  Tail() {
    double sum = 0;
    cumulative_.reserve(kTail);
    for (std::size_t r = 0; r < kTail; ++r) {
      sum += 1.0 / std::pow(static_cast<double>(r + 1), kExponent);
      cumulative_.push_back(sum);
    }
  }
  const std::string& Next(Draw& draw) const {
    constexpr std::size_t kSteps = 1U << 30;
    const double at = cumulative_.back() * static_cast<double>(draw.Below(kSteps)) / static_cast<double>(kSteps);
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), at);
    return TailWords()[std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), kTail - 1)];
  }

 private:
  std::vector<double> cumulative_;
};

// One turn for the tool.
inline std::string TurnFor(Draw& draw, const Tail& tail, const bench_learning::Tool& tool,
                           const bench_learning::Object& object) {
  std::string turn(kOpeners[draw.Below(kOpeners.size())]);
  const auto say = [&turn](std::string_view word) {
    if (!turn.empty()) turn.push_back(' ');
    turn += word;
  };
  const std::size_t v = draw.Below(tool.verbs.size() + kOwn);
  say(v < kOwn ? tool.action : tool.verbs[v - kOwn]);
  if (draw.Below(3) != 0) say(kDeterminers[draw.Below(kDeterminers.size())]);
  const std::size_t before = draw.Below(3);
  for (std::size_t k = 0; k < before; ++k) say(tail.Next(draw));
  const std::size_t n = draw.Below(object.nouns.size() + kOwn);
  say(n < kOwn ? object.object : object.nouns[n - kOwn]);
  const std::size_t after = draw.Below(4);
  for (std::size_t k = 0; k < after; ++k) say(tail.Next(draw));
  if (draw.Below(2) == 0) {
    say(kLinks[draw.Below(kLinks.size())]);
    say(tail.Next(draw));
  }
  if (draw.Below(4) == 0) say(std::to_string(100 + draw.Below(900)));
  return turn;
}

// `count` records over the tools, each answered by `reading` and thumbed
// up when right, down with the meant tool otherwise.
inline std::vector<FeedbackRecord> Log(std::size_t count, VocabularyMiner::Reading& reading, std::uint64_t seed = 55) {
  Draw draw(seed);
  const Tail tail;
  std::vector<FeedbackRecord> records;
  records.reserve(count);
  const std::vector<std::string> visible = Router::VisibleTo(&reading.Catalogue(), kAgent);
  for (std::size_t i = 0; i < count; ++i) {
    const bench_learning::Tool& tool = kTools[draw.Below(kTools.size())];
    const bench_learning::Object& object = kObjects[draw.Below(kObjects.size())];
    records.push_back(
        bench_learning::Thumbed(reading, visible, TurnFor(draw, tail, tool, object), NameOf(tool, object)));
  }
  return records;
}

// A labelled corpus of `count` turns of the same shape.
inline std::vector<RatchetCase> Corpus(std::size_t count, std::uint64_t seed = 5555) {
  Draw draw(seed);
  const Tail tail;
  std::vector<RatchetCase> corpus;
  for (std::size_t i = 0; i < count; ++i) {
    const bench_learning::Tool& tool = kTools[draw.Below(kTools.size())];
    const bench_learning::Object& object = kObjects[draw.Below(kObjects.size())];
    RatchetCase labelled;
    labelled.Id = "t" + std::to_string(i);
    labelled.Agent = std::string(kAgent);
    labelled.Query = TurnFor(draw, tail, tool, object);
    labelled.Label = NameOf(tool, object);
    corpus.push_back(std::move(labelled));
  }
  return corpus;
}

}  // namespace kiv::bench_tail
