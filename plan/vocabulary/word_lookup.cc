#include "plan/vocabulary/word_lookup.h"

#include <utility>

namespace kiv {

WordLookup::WordLookup(std::vector<std::string> words)
    : ordered_(std::move(words)), held_(ordered_.begin(), ordered_.end()) {}

}  // namespace kiv
