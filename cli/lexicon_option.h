// The lexicon the verbs were given, and the one they read without one.
#ifndef KIV_CLI_LEXICON_OPTION_H
#define KIV_CLI_LEXICON_OPTION_H

#include <optional>
#include <string>
#include <string_view>

#include "plan/catalogue/router/intents_verbs.h"

namespace kiv_cli {

// With a path, that file's lexicon: a path that names no regular file is
// refused (kiv::Error, kInputOutput, naming `label`), never taken for the
// empty lexicon. Without one, the lexicon beside the toolkit when there is
// one, else the empty lexicon.
kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path);

// kiv::LexiconSource::Load with its description and digest, for the verbs
// whose reports name the lexicon so; but a non-empty path that names no
// regular file is refused as by LexiconFor, never read as no lexicon.
kiv::LexiconSource LoadedLexicon(std::string_view label, const std::string& path);

// The lexicon file a verb reads when it is given no --lexicon (lexicon.json
// in kiv::LexiconSource::DefaultFolder()), when a regular file is there.
std::optional<std::string> DefaultLexiconFile();

}  // namespace kiv_cli

#endif  // KIV_CLI_LEXICON_OPTION_H
