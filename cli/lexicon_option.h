// The lexicon the verbs were given, and the one they read without one.
#ifndef KIV_CLI_LEXICON_OPTION_H
#define KIV_CLI_LEXICON_OPTION_H

#include <optional>
#include <string>
#include <string_view>

#include "plan/catalogue/router/intents_verbs.h"
#include "plan/vocabulary/rung.h"

namespace kiv_cli {

// With a path, that file's lexicon: a path that names no regular file is
// refused (kiv::Error, kInputOutput, naming `label`), never taken for the
// empty lexicon, and a file that is not a lexicon is refused naming `label`
// and the file (a syntax fault with its line and column, as NamingFile).
// Without one, the lexicon beside the toolkit when there is one, else the
// empty lexicon.
kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path);

// kiv::LexiconSource::Load with its description and digest, for the verbs
// whose reports name the lexicon so; but a non-empty path that names no
// regular file, or no lexicon, is refused as by LexiconFor, never read as
// no lexicon.
kiv::LexiconSource LoadedLexicon(std::string_view label, const std::string& path);

// The lexicon file a verb reads when it is given no --lexicon (lexicon.json
// in kiv::LexiconSource::DefaultFolder()), when a regular file is there.
std::optional<std::string> DefaultLexiconFile();

// For a verb that reads with the empty lexicon when none is named: false,
// having said on standard error that `rung` needs --lexicon and where the
// package's lexicon is looked for, when `rung` draws terms from a lexicon
// (L2 and above) and `path` is empty.
bool LexiconNamedFor(std::string_view verb, kiv::Rung rung, const std::string& path);

}  // namespace kiv_cli

#endif  // KIV_CLI_LEXICON_OPTION_H
