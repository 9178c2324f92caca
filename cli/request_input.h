// Reading a verb's request: a file, or standard input for "-".
#ifndef KIV_CLI_REQUEST_INPUT_H
#define KIV_CLI_REQUEST_INPUT_H

#include <string>
#include <string_view>

namespace kiv_cli {

// The whole text of the regular file, or of standard input for "-", at most
// kiv::kMaxReadBytes long (plan/support/files.h). Throws kiv::Error
// (kInputOutput) naming the source when it cannot be read, is no regular
// file, or is longer: standard input fed from /dev/zero is refused at the
// cap rather than read without end. A leading UTF-8 byte-order mark is
// dropped, as from every JSON input of the toolkit: the policy runtime's
// reader, unlike the planning library's, would refuse the request for it.
std::string read_request(std::string_view source);

}  // namespace kiv_cli

#endif  // KIV_CLI_REQUEST_INPUT_H
