#include "plan/vocabulary/word_lookup.h"

#include <utility>

#include "plan/vocabulary/errors.h"

namespace kiv {

WordLookup::WordLookup(std::vector<std::string> words)
    : ordered_(std::move(words)), held_(ordered_.begin(), ordered_.end()) {}

DeferredWords::DeferredWords(Producer producer) : producer_(std::move(producer)) {
  if (!producer_) throw Error(ErrorKind::kArgument, "producer: a producer of words is required");
}

const std::vector<std::string>& DeferredWords::Words() const {
  std::call_once(once_, [this] { words_ = producer_(); });
  return words_;
}

}  // namespace kiv
