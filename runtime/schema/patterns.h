// Compiling the "pattern" keyword of an argument schema with RE2.
//
// Every schema pattern is compiled with the same quiet options: UTF-8, a
// memory budget of kPatternMemoryBudget, case-sensitive, RE2's own syntax.
// The pattern is handed over with its length, so an embedded NUL does not
// cut it short.
//
// A `pattern_cache` lives for one call (one check, or one whole catalogue
// lint): it compiles each distinct pattern text once. Compiled patterns are
// also kept per thread, at most kCachedPatterns of them and
// kCachedPatternCost of cost in all, least recently used first out, so a
// schema seen before does not compile its patterns again; a pattern found
// there is charged exactly what compiling it costs, so the cache never
// changes an answer. Compiling is what a hostile schema makes expensive (a pattern of
// a dozen bytes such as "\pL{1,300}" takes over 100 ms and megabytes), so a
// call compiles at most kPatternsPerCall distinct texts costing at most
// kPatternCostPerCall units between them. A text asked for once that
// allowance is spent is refused exactly as a pattern RE2 does not accept.
// The cost of a text depends only on the text, so the same call always gets
// the same answers. A cache is used by one thread at a time; separate caches
// share nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <re2/re2.h>

#include "runtime/json/keyed_hash.h"

namespace brenmoor {

// RE2's memory budget for one compiled pattern, searches included. Realistic
// argument patterns need a few kilobytes; 1 MiB keeps a refused pattern's
// cost near 7 ms at -O2 (8 MiB took 130 ms before RE2 gave up).
constexpr long long kPatternMemoryBudget = 1LL << 20;

// Distinct pattern texts one call compiles at most.
inline constexpr std::size_t kPatternsPerCall = 1024;
// Compile cost one call may spend, in units of about one RE2 instruction
// (0.3 to 0.5 us each to compile at -O2): some 30 ms in all.
inline constexpr std::size_t kPatternCostPerCall = 65536;
// Every compilation costs at least this, for parsing and setting up.
inline constexpr std::size_t kPatternBaseCost = 64;
// What a text RE2 refuses costs: it gives up once the program outgrows the
// memory budget, some 7 ms of work.
inline constexpr std::size_t kRefusedPatternCost = 16384;
// The per-thread store of compiled patterns: entries and total cost (a cost
// unit is about 16 bytes of compiled program, so some 4 MiB in all).
inline constexpr std::size_t kCachedPatterns = 256;
inline constexpr std::size_t kCachedPatternCost = 262144;

// The options every schema pattern is compiled with.
const RE2::Options& pattern_options();

// Compiles `pattern` afresh; null when RE2 refuses it.
std::unique_ptr<RE2> compile_pattern(std::string_view pattern);

class pattern_cache {
 public:
  struct lookup {
    const RE2* pattern = nullptr;  // null when refused (by RE2 or for its cost)
    std::size_t new_cost = 0;      // cost charged by this lookup; 0 when seen before
  };

  // The compiled pattern of `text`, compiling it on the first request within
  // the call's allowance and answering later requests from the cache.
  lookup find_charged(std::string_view text);
  const RE2* find(std::string_view text) { return find_charged(text).pattern; }

  // Whether `pattern` matches anywhere in `text` (an unanchored search).
  // Only called with a pattern that `find` compiled.
  static bool matches_anywhere(const RE2& pattern, std::string_view text);

  // How many distinct texts were asked for so far.
  std::size_t size() const { return compiled_.size(); }
  // The compile cost spent so far.
  std::size_t cost_spent() const { return cost_spent_; }

 private:
  // Looked up by view, so a repeated pattern costs no allocation.
  struct text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return keyed_text_hash{}(text);
    }
  };
  std::unordered_map<std::string, std::shared_ptr<const RE2>, text_hash, std::equal_to<>>
      compiled_;
  std::size_t cost_spent_ = 0;
};

}  // namespace brenmoor
