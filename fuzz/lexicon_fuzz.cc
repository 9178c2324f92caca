// Reads arbitrary bytes as a lexicon file. A read either fails with
// kiv::Error or gives a lexicon whose derived sets agree with its maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "plan/support/errors.h"
#include "plan/support/text.h"
#include "plan/vocabulary/lexicon.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<kiv::Lexicon> lexicon;
  try {
    lexicon = kiv::Lexicon::ReadText(text, "fuzz.json");
  } catch (const kiv::Error&) {
    return 0;
  }
  // The word list: ordinal order, no repeats, every word found by the lookup.
  const std::vector<std::string_view>& words = lexicon->Words();
  const kiv::Lexicon::WordLookup& lookup = lexicon->Lookup();
  Check(lookup.size() == words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    Check(lookup.Contains(words[i]));
    if (i > 0) Check(kiv::OrdinalLess{}(words[i - 1], words[i]));
  }
  for (const auto& [key, list] : lexicon->Derivation()) {
    Check(lookup.Contains(key));
    Check(!lexicon->Family(key).contains(key));
  }
  for (const auto& [verb, synsets] : lexicon->VerbSynsets()) {
    Check(lookup.Contains(verb));
    Check(!lexicon->Synonyms(verb).contains(verb));
  }
  for (const std::string_view lemma : lexicon->VerbLemmas()) Check(lookup.Contains(lemma));
  Check(lexicon->IsEmpty() == (lexicon->Derivation().empty() && lexicon->VerbSynsets().empty() &&
                               lexicon->SynsetVerbs().empty()));
  return 0;
}
