// The intent library of a catalogue: one record per tool showing what the
// term table admits for it at one rung (its action and object terms with
// the rung that admits each, its object parts, description terms, the
// words never read as slips) and the tools it cannot be told apart from.
// The intents verb writes it (intents_verbs.h).
//
// Errors: the catalogue builder's and the term table's errors pass
// unchanged (most often a rung above L1 with the empty lexicon). Re-entrant;
// the lexicon and vocabulary are only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/intent_library.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"

namespace kiv {
namespace Extractor {

// Null agents or common tools count as none; a null lexicon is the shared
// empty one, a null vocabulary the shared English default, a null digest "".
IntentLibrary BuildIntents(const OptionalList<ToolRecord>& tools, const OptionalList<AgentRecord>& agents,
                           const OptionalTexts& commonTools, Rung rung, const Lexicon* lexicon,
                           std::optional<std::string_view> lexiconSha256, const HostVocabulary* vocabulary);

// The term's rung name; "L0" for a null map or a term it lacks.
std::string RungOf(const OrdinalMap<Rung>* rungs, std::string_view term);

}  // namespace Extractor
}  // namespace kiv
