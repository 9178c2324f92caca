#include "runtime/json/keyed_hash.h"
#include "runtime/schema/patterns.h"

#include <list>
#include <utility>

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

namespace {

struct compiled_pattern {
  std::shared_ptr<const RE2> pattern;  // null when RE2 refused the text
  std::size_t cost = 0;
};

// The thread's recently compiled patterns, most recent first. Bounded in
// entries and in cost; no lock, since each thread has its own.
class thread_pattern_store {
 public:
  const compiled_pattern* find(std::string_view text) {
    const auto found = index_.find(text);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->second;
  }

  void add(std::string_view text, const compiled_pattern& compiled) {
    if (compiled.cost > kCachedPatternCost) return;
    order_.emplace_front(std::string(text), compiled);
    index_.emplace(order_.front().first, order_.begin());
    cost_ += compiled.cost;
    while (order_.size() > kCachedPatterns || cost_ > kCachedPatternCost) {
      cost_ -= order_.back().second.cost;
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }

 private:
  using entry = std::pair<std::string, compiled_pattern>;
  std::list<entry> order_;
  std::unordered_map<std::string_view, std::list<entry>::iterator, keyed_text_hash> index_;
  std::size_t cost_ = 0;
};

thread_pattern_store& thread_patterns() {
  thread_local thread_pattern_store store;
  return store;
}

compiled_pattern compile_and_cost(std::string_view text) {
  std::unique_ptr<RE2> pattern = compile_pattern(text);
  const std::size_t cost =
      pattern != nullptr ? kPatternBaseCost + static_cast<std::size_t>(pattern->ProgramSize())
                         : kRefusedPatternCost;
  return {std::shared_ptr<const RE2>(std::move(pattern)), cost};
}

}  // namespace

pattern_cache::lookup pattern_cache::find_charged(std::string_view text) {
  if (const auto it = compiled_.find(text); it != compiled_.end()) return {it->second.get(), 0};
  // Past the allowance the text is refused without compiling; it is kept as
  // refused so that the call answers it the same way every time. The
  // allowance is judged before the thread's store is asked, so a stored
  // pattern is refused exactly where compiling it would have been.
  if (compiled_.size() >= kPatternsPerCall || cost_spent_ >= kPatternCostPerCall) {
    compiled_.emplace(std::string(text), nullptr);
    return {};
  }
  thread_pattern_store& store = thread_patterns();
  compiled_pattern compiled;
  if (const compiled_pattern* stored = store.find(text)) {
    compiled = *stored;
  } else {
    compiled = compile_and_cost(text);
    store.add(text, compiled);
  }
  cost_spent_ += compiled.cost;
  const RE2* found = compiled_.emplace(std::string(text), compiled.pattern).first->second.get();
  return {found, compiled.cost};
}

bool pattern_cache::matches_anywhere(const RE2& pattern, std::string_view text) {
  return pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                       RE2::UNANCHORED, nullptr, 0);
}

}  // namespace brenmoor
