// Fuzzes the vocabulary file road: a text read as a client file, merged over
// the built-in default, validated and built, then written canonically. The
// only failure allowed is a format error whose message is a JSON pointer, ": "
// and a reason; a built vocabulary's canonical text must read back as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plan/support/json.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace {

// Bounds the work of one input; vocabulary files of interest are far smaller.
constexpr size_t kMaxInput = 64 * 1024;

void CheckFormatError(const kiv::Error& error) {
  std::string_view message = error.message();
  if (error.kind() != kiv::ErrorKind::kFormat) std::abort();
  if (message.find(": ") == std::string_view::npos) std::abort();
  if (!message.empty() && message.front() != '/' && message.front() != ':') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool client : {false, true}) {
    try {
      (void)kiv::VocabularyFile::Read(text, client);
    } catch (const kiv::Error& error) {
      CheckFormatError(error);
    }
  }
  try {
    std::unique_ptr<kiv::HostVocabulary> vocabulary = kiv::HostVocabulary::Parse(text);
    std::string canonical = vocabulary->Canonical();
    (void)kiv::JsonDocument::Parse(canonical);
    if (kiv::VocabularyFile::DigestOf(canonical).size() != 64) std::abort();
  } catch (const kiv::Error& error) {
    CheckFormatError(error);
  }
  return 0;
}
