#include <stdexcept>

#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {

// Replaced by the built-in vocabulary's loader once the vocabulary file
// reader exists; until then only the empty vocabulary can be made.
void HostVocabulary::UseEnglishDefault() {
  throw std::logic_error("the built-in English vocabulary is not available yet");
}

}  // namespace kiv
