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

pattern_cache::lookup pattern_cache::find_charged(std::string_view text) {
  if (const auto it = compiled_.find(text); it != compiled_.end()) return {it->second.get(), 0};
  // Past the allowance the text is refused without compiling; it is kept as
  // refused so that the call answers it the same way every time.
  if (compiled_.size() >= kPatternsPerCall || cost_spent_ >= kPatternCostPerCall) {
    compiled_.emplace(std::string(text), nullptr);
    return {};
  }
  std::unique_ptr<RE2> pattern = compile_pattern(text);
  const std::size_t cost =
      pattern != nullptr ? kPatternBaseCost + static_cast<std::size_t>(pattern->ProgramSize())
                         : kRefusedPatternCost;
  cost_spent_ += cost;
  const RE2* found = compiled_.emplace(std::string(text), std::move(pattern)).first->second.get();
  return {found, cost};
}

bool pattern_cache::matches_anywhere(const RE2& pattern, std::string_view text) {
  return pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                       RE2::UNANCHORED, nullptr, 0);
}

}  // namespace brenmoor
