// Compiling the "pattern" keyword of an argument schema with RE2.
//
// Every schema pattern is compiled with the same quiet options: UTF-8, a
// memory budget of 8 MiB, case-sensitive, RE2's own syntax. The pattern is
// handed over with its length, so an embedded NUL does not cut it short.
// A `pattern_cache` lives for one check or one lint: it compiles each
// distinct pattern text once and keeps nothing after the call. A cache is
// used by one thread at a time; separate caches share nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <re2/re2.h>

namespace brenmoor {

// RE2's memory budget for one compiled pattern, searches included.
constexpr long long kPatternMemoryBudget = 8LL << 20;

// The options every schema pattern is compiled with.
const RE2::Options& pattern_options();

// Compiles `pattern` afresh; null when RE2 refuses it.
std::unique_ptr<RE2> compile_pattern(std::string_view pattern);

class pattern_cache {
 public:
  // The compiled pattern, or null when RE2 refuses the text. Compiles on the
  // first request for a text and answers later requests from the cache.
  const RE2* find(std::string_view pattern);

  // Whether `pattern` matches anywhere in `text` (an unanchored search).
  // Only called with a pattern that `find` compiled.
  static bool matches_anywhere(const RE2& pattern, std::string_view text);

  // How many distinct texts were compiled (or refused) so far.
  std::size_t size() const { return compiled_.size(); }

 private:
  // Looked up by view, so a repeated pattern costs no allocation.
  struct text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::unique_ptr<RE2>, text_hash, std::equal_to<>> compiled_;
};

}  // namespace brenmoor
