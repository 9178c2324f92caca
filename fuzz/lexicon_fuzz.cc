// Reads arbitrary bytes as a lexicon file. A read either fails with
// kiv::Error or gives a lexicon whose derived sets agree with its maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plan/support/errors.h"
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
  const kiv::OrdinalSet& words = lexicon->Words();
  const kiv::Lexicon::WordLookup& lookup = lexicon->Lookup();
  Check(lookup.size() == words.size());
  for (const std::string& word : lookup) Check(words.contains(word));
  for (const auto& [key, list] : lexicon->Derivation()) {
    Check(lookup.Contains(key));
    Check(!lexicon->Family(key).contains(key));
  }
  for (const auto& [verb, synsets] : lexicon->VerbSynsets()) {
    Check(lookup.Contains(verb));
    Check(!lexicon->Synonyms(verb).contains(verb));
  }
  for (const std::string& lemma : lexicon->VerbLemmas()) Check(words.contains(lemma));
  Check(lexicon->IsEmpty() == (lexicon->Derivation().empty() && lexicon->VerbSynsets().empty() &&
                               lexicon->SynsetVerbs().empty()));
  return 0;
}
