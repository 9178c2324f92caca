/*
 * Gathers once through the shared state's once flag, so every copy of one LazyWords sees a single
 * list; a default-made one reads as a static empty list.
 */
#include "plan/vocabulary/lazy_words.h"

#include <algorithm>

namespace kiv {

const std::vector<std::string>& LazyWords::Words() const {
  static const std::vector<std::string> kNone;
  if (!state_) return kNone;
  std::call_once(state_->once, [this] {
    // An empty gather function leaves the words empty, yet the once flag still counts as done.
    if (state_->gather) state_->words = state_->gather();
  });
  return state_->words;
}

bool LazyWords::Contains(std::string_view word) const {
  const std::vector<std::string>& words = Words();
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace kiv
