// `kiv tools`, `kiv agents`, `kiv surfaces` and `kiv merge`: the toolkit's
// extraction verbs. Options are named after the verbs' option records
// (--assembly-path for AssemblyPath, and so on); a repeatable option adds
// one list item each time (--confirmation-carrier, --declared-absent,
// --search-path). The catalogue document goes to --out (standard
// output without it); the report lines and then the findings go to
// standard error. A refused verb still writes both; its exit status is
// kExitRefused. An input that cannot be read, is not JSON or is no
// assembly at all ("malformed assembly"), or an output that cannot be
// written, writes nothing and exits with kExitUsage; the library's refusal
// of a well-formed input (a host whose code cannot run here) exits with
// kExitRefused.
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

// Writes the document and the report, and says whether the verb refused.
int Finish(const kiv::VerbResult& result, const std::string& out) {
  // A write fault is raised to the verb's guard: kExitUsage.
  Emit(out, result.Document + '\n');
  for (const std::string& line : result.Report)
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line).c_str());
  for (const kiv::Finding& finding : result.Findings)
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(finding.ToString()).c_str());
  return result.Refused() ? kExitRefused : kExitOk;
}

// The first required option, of (name, value) in usage order, that the
// command line did not give.
std::optional<std::string_view> FirstMissing(
    std::initializer_list<std::pair<std::string_view, const std::string&>> required) {
  for (const auto& [name, value] : required)
    if (value.empty()) return name;
  return std::nullopt;
}

}  // namespace

int run_tools(std::span<char* const> arguments) {
  kiv::ToolsOptions options;
  std::string out;
  auto add = [](std::vector<std::string>& list) {
    return [&list](std::string v) { list.push_back(std::move(v)); };
  };
  auto set = [](std::string& field) { return [&field](std::string v) { field = std::move(v); }; };
  auto set_optional = [](kiv::OptionalText& field) {
    return [&field](std::string v) { field = std::move(v); };
  };
  const std::vector<Flag> table = {
      {"assembly-path", set(options.AssemblyPath)},
      Repeatable("confirmation-carrier", add(options.ConfirmationCarriers)),
      {"sandboxed", set_optional(options.Markers.Sandboxed)},
      {"custom", set_optional(options.Markers.Custom)},
      {"resource-uri", set_optional(options.Markers.ResourceUri)},
      Repeatable("declared-absent", [&](std::string v) { options.Markers.DeclaredAbsent.insert(std::move(v)); }),
      {"consent-predicate", set(options.ConsentPredicate)},
      {"tools-file-path", set(options.ToolsFilePath)},
      Repeatable("search-path", add(options.SearchPaths)),
      {"out", set(out)},
  };
  if (!Parse("tools", arguments, table)) return Usage("tools");
  if (options.AssemblyPath.empty()) return Missing("tools", "--assembly-path");
  // The catalogue records the predicate as given, and a reader knows only
  // these two: any other would be written and never mean anything.
  if (!options.ConsentPredicate.empty() && options.ConsentPredicate != "destructive" &&
      options.ConsentPredicate != "destructive_or_not_read_only")
    return Bad("tools", "--consent-predicate '" + kiv::ShownOnOneLine(options.ConsentPredicate) +
                            "' is neither destructive nor destructive_or_not_read_only");
  VerbFiles files("tools");
  files.Input("--assembly-path", options.AssemblyPath).Input("--tools-file-path", options.ToolsFilePath);
  for (const std::string& folder : options.SearchPaths) files.Folder("--search-path", folder);
  files.Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  try {
    // The library reads the tools file as it reads the assembly: a syntax
    // fault is named here first, with the option and its place.
    if (!options.ToolsFilePath.empty()) (void)ReadJsonInput("--tools-file-path", options.ToolsFilePath);
    const kiv::ToolsResult result = kiv::Verbs::Tools(options);
    // The assemblies its references resolved to are known only now, and
    // are checked before the catalogue is written.
    for (const std::string& assembly : result.AssembliesRead) files.Input("the referenced assembly", assembly);
    if (!files.Distinct()) return kExitUsage;
    return Finish(result, out);
  } catch (const kiv::Error& error) {
    const int status = Failed("tools", error);
    // A file that is no assembly is to the metadata reader what text that
    // is not JSON is to a JSON reader: an input that cannot be read.
    const bool malformed =
        error.kind() == kiv::ErrorKind::kFormat && error.message().find("malformed assembly: ") != std::string::npos;
    return malformed ? kExitUsage : status;
  }
}

int run_agents(std::span<char* const> arguments) {
  kiv::AgentsOptions options;
  std::string out;
  auto set = [](std::string& field) { return [&field](std::string v) { field = std::move(v); }; };
  const std::vector<Flag> table = {
      {"publish-directory", set(options.PublishDirectory)},
      {"factory-type", set(options.FactoryType)},
      {"constants-type", set(options.ConstantsType)},
      {"engine-assembly", set(options.EngineAssembly)},
      {"out", set(out)},
  };
  if (!Parse("agents", arguments, table)) return Usage("agents");
  const std::optional<std::string_view> missing = FirstMissing({{"--publish-directory", options.PublishDirectory},
                                                                {"--factory-type", options.FactoryType},
                                                                {"--constants-type", options.ConstantsType},
                                                                {"--engine-assembly", options.EngineAssembly}});
  if (missing) return Missing("agents", *missing);
  if (!VerbFiles("agents")
           .Folder("--publish-directory", options.PublishDirectory)
           .Input("--engine-assembly", options.EngineAssembly)
           .Output("--out", out)
           .Distinct())
    return kExitUsage;
  return Guarded("agents", [&] { return Finish(kiv::Verbs::Agents(options), out); });
}

int run_surfaces(std::span<char* const> arguments) {
  kiv::SurfacesOptions options;
  std::string out;
  auto set = [](std::string& field) { return [&field](std::string v) { field = std::move(v); }; };
  const std::vector<Flag> table = {
      {"publish-directory", set(options.PublishDirectory)},
      {"assembly-name", set(options.AssemblyName)},
      {"relay-allowlist-type", set(options.RelayAllowlistType)},
      {"relay-allowlist-member", set(options.RelayAllowlistMember)},
      {"style-whitelist-type", set(options.StyleWhitelistType)},
      {"style-whitelist-member", set(options.StyleWhitelistMember)},
      {"out", set(out)},
  };
  if (!Parse("surfaces", arguments, table)) return Usage("surfaces");
  const std::optional<std::string_view> missing =
      FirstMissing({{"--publish-directory", options.PublishDirectory},
                    {"--assembly-name", options.AssemblyName},
                    {"--relay-allowlist-type", options.RelayAllowlistType},
                    {"--relay-allowlist-member", options.RelayAllowlistMember},
                    {"--style-whitelist-type", options.StyleWhitelistType},
                    {"--style-whitelist-member", options.StyleWhitelistMember}});
  if (missing) return Missing("surfaces", *missing);
  if (!VerbFiles("surfaces").Folder("--publish-directory", options.PublishDirectory).Output("--out", out).Distinct())
    return kExitUsage;
  return Guarded("surfaces",
                 [&] { return Finish(kiv::Verbs::Surfaces(options), out); });
}

int run_merge(std::span<char* const> arguments) {
  std::string out;
  std::vector<std::string> parts;
  if (!Parse("merge", arguments, {{"out", Into(out)}}, &parts)) return Usage("merge");
  if (parts.empty()) return Missing("merge", "<catalogue.json>");
  // The merged catalogue may not replace one of its parts.
  VerbFiles files("merge");
  for (const std::string& path : parts) files.Input("<catalogue.json>", path);
  files.Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("merge", [&] {
    std::vector<kiv::ExtractedModel> models;
    for (const std::string& path : parts) {
      const std::string text = ReadInput("<catalogue.json>", path);
      models.push_back(
          Named("<catalogue.json>", path, [&] { return kiv::Extractor::ReadModelText(text, path); }, &text));
    }
    return Finish(kiv::Verbs::Merge(models), out);
  });
}

}  // namespace kiv_cli
