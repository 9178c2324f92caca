#include "runtime/schema/patterns.h"

namespace brenmoor {

const RE2::Options& pattern_options() {
  static const RE2::Options options = [] {
    RE2::Options quiet(RE2::Quiet);
    quiet.set_encoding(RE2::Options::EncodingUTF8);
    quiet.set_max_mem(kPatternMemoryBudget);
    quiet.set_log_errors(false);
    quiet.set_case_sensitive(true);
    quiet.set_posix_syntax(false);
    quiet.set_longest_match(false);
    quiet.set_literal(false);
    quiet.set_never_nl(false);
    quiet.set_dot_nl(false);
    quiet.set_never_capture(false);
    quiet.set_perl_classes(false);
    quiet.set_word_boundary(false);
    quiet.set_one_line(false);
    return quiet;
  }();
  return options;
}

std::unique_ptr<RE2> compile_pattern(std::string_view pattern) {
  auto compiled = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()),
                                        pattern_options());
  if (!compiled->ok()) return nullptr;
  return compiled;
}

const RE2* pattern_cache::find(std::string_view pattern) {
  auto it = compiled_.find(pattern);
  if (it == compiled_.end()) {
    it = compiled_.emplace(std::string(pattern), compile_pattern(pattern)).first;
  }
  return it->second.get();
}

bool pattern_cache::matches_anywhere(const RE2& pattern, std::string_view text) {
  return pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                       RE2::UNANCHORED, nullptr, 0);
}

}  // namespace brenmoor
