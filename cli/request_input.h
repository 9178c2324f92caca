// Reading a verb's request: a file, or standard input for "-".
#ifndef KIV_CLI_REQUEST_INPUT_H
#define KIV_CLI_REQUEST_INPUT_H

#include <optional>
#include <string>
#include <string_view>

namespace kiv_cli {

// The whole text of the file, or of standard input for "-"; nothing when the
// file cannot be read.
std::optional<std::string> read_request(std::string_view source);

}  // namespace kiv_cli

#endif  // KIV_CLI_REQUEST_INPUT_H
