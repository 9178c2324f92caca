/*
 * Returns the reader of the shared host vocabulary, so all tests use one English reader.
 */
#include "english_reader.h"

#include "plan/vocabulary/host_vocabulary.h"

namespace kiv::testing_support {

const Selector::Reader& EnglishReader() {
  return *HostVocabulary::Shared().Reader();
}

}  // namespace kiv::testing_support
