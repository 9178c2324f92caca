// `kiv call <operation> [request-file|-]`: sends the request (a file, "-" for
// standard input, or nothing for the empty request, which the runtime reads
// as {}) to kiv_call and prints the reply on one line. The exit status is 0
// for an ok reply and 1 for an error reply, so scripts can test it.
#include <cstdio>
#include <string>
#include <vector>

#include "brenmoor_runtime.h"
#include "cli/options.h"
#include "cli/request_input.h"
#include "cli/standard_streams.h"
#ifdef KIV_HAVE_PLAN
#include "cli/verb_files.h"
#endif
#include "cli/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "runtime/json/json.h"

namespace kiv_cli {

int run_call(std::span<char* const> arguments) {
  // The verb takes no option: --help or -h anywhere asks for the usage, any
  // other "--" argument is an unknown option.
  std::vector<std::string> positional;
  if (!Parse("call", arguments, {}, &positional)) return Usage("call");
  if (positional.empty()) return Missing("call", "<operation>");
  if (positional.size() > 2) return Bad("call", "takes an operation and one request file (or - for standard input)");
#ifdef KIV_HAVE_PLAN
  // The reply may not go to the file the request is read from.
  VerbFiles files("call");
  if (positional.size() == 2 && positional[1] == "-")
    files.StandardInput("request-file");
  else if (positional.size() == 2)
    files.Input("request-file", positional[1]);
  if (!files.StandardOutput().Distinct()) return kExitUsage;
#endif
  std::string request;
  if (positional.size() == 2) {
    try {
      request = read_request(positional[1]);
    } catch (const kiv::Error& error) {
      std::fprintf(stderr, "kiv call: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
      return kExitUsage;
    }
  }
  if (request.find('\0') != std::string::npos) {
    // kiv_call takes NUL-terminated text; a NUL would silently cut it short.
    std::fprintf(stderr, "kiv call: the request holds a NUL byte\n");
    return kExitUsage;
  }
  char* reply = kiv_call(positional[0].c_str(), request.c_str());
  if (reply == nullptr) {
    std::fprintf(stderr, "kiv call: the runtime could not allocate its reply\n");
    return kExitRefused;
  }
  const std::string line = std::string(reply) + "\n";
  const bool ok = brenmoor::bool_member(brenmoor::parse_json(reply).value, "ok");
  kiv_free(reply);
  try {
    WriteStandardOutput(line);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv call: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
    return kExitUsage;
  }
  return ok ? kExitOk : kExitRefused;
}

}  // namespace kiv_cli
