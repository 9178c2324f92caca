// `kiv plan [request-file|-]`: sends a plan request (a file, or standard
// input for "-" or when no file is named) to kiv_plan_call and prints the
// reply on one line. The exit status is 0 for an ok reply and 1 for an error
// reply, so scripts can test it.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/request_input.h"
#include "cli/standard_streams.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "kiv_plan.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

// The file the request's "lexicon" member names, read as the library reads
// it (the last member of that name, when it is a string); nullopt for a
// request that names none or is no JSON object, which the library answers
// without reading a lexicon.
std::optional<std::string> LexiconOf(const std::string& request) {
  try {
    // The catalogue, the bulk of a request, is only stepped over.
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(request, "catalogue");
    const kiv::JsonValue* lexicon = document.root().Find("lexicon");
    if (lexicon == nullptr || !lexicon->is_string() || lexicon->string().empty()) return std::nullopt;
    // A lexicon named "-" is the file of that name, not standard input.
    return lexicon->string() == "-" ? std::string("./-") : lexicon->string();
  } catch (const kiv::Error&) {
    return std::nullopt;
  }
}

}  // namespace

int run_plan(std::span<char* const> arguments) {
  // The verb takes no option: --help or -h anywhere asks for the usage, any
  // other "--" argument is an unknown option.
  std::vector<std::string> positional;
  if (!Parse("plan", arguments, {}, &positional)) return Usage("plan");
  if (positional.size() > 1) return Bad("plan", "takes one request file (or - for standard input)");
  const std::string source = positional.empty() ? std::string("-") : positional[0];
  // The reply may not go to the file the request is read from.
  VerbFiles files("plan");
  if (source == "-")
    files.StandardInput("request-file");
  else
    files.Input("request-file", source);
  if (!files.StandardOutput().Distinct()) return kExitUsage;
  std::optional<std::string> request;
  try {
    request = read_request(source);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv plan: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
    return kExitUsage;
  }
  if (request->find('\0') != std::string::npos) {
    // kiv_plan_call takes NUL-terminated text; a NUL would silently cut it short.
    std::fprintf(stderr, "kiv plan: the request holds a NUL byte\n");
    return kExitUsage;
  }
  // The library reads the lexicon the request names: the reply may not go
  // to that file either.
  if (const std::optional<std::string> lexicon = LexiconOf(*request);
      lexicon && !files.Input("the request's lexicon", *lexicon).Distinct())
    return kExitUsage;
  char* reply = kiv_plan_call(request->c_str());
  if (reply == nullptr) {
    std::fprintf(stderr, "kiv plan: the planning library could not allocate its reply\n");
    return kExitRefused;
  }
  const std::string line = std::string(reply) + "\n";
  // The envelope always begins with its "ok" member.
  const bool ok = line.starts_with("{\"ok\":true");
  kiv_plan_free(reply);
  try {
    WriteStandardOutput(line);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv plan: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
    return kExitUsage;
  }
  return ok ? kExitOk : kExitRefused;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
