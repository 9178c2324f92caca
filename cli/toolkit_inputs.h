// What the dialogue and local benchmark verbs share beyond the option
// parser: the lexicon a verb was given, and library text made safe to print.
#ifndef KIV_CLI_TOOLKIT_INPUTS_H
#define KIV_CLI_TOOLKIT_INPUTS_H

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

// The line with every control character (C0, DEL and C1) written as \u and
// four upper-case hexadecimal digits, so text from a case file can neither
// start a line of its own nor drive the terminal. Other text is unchanged.
std::string Printable(std::string_view line);

}  // namespace kiv_cli

#endif  // KIV_CLI_TOOLKIT_INPUTS_H
