// `kiv tools`, `kiv agents`, `kiv surfaces` and `kiv merge`: the toolkit's
// extraction verbs. Options are named after the verbs' option records
// (--assembly-path for AssemblyPath, and so on); a repeatable option adds
// one list item each time (--confirmation-carrier, --declared-absent,
// --search-path). The catalogue document goes to --out (standard
// output without it); the report lines and then the findings go to
// standard error. A refused verb still writes both; its exit status is
// kExitRefused. A reader's error (a missing or malformed assembly, a host
// whose code cannot run here) writes nothing and exits with kExitUsage.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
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

// One option: its name without "--" and where its value goes.
struct Option {
  std::string_view name;
  std::function<void(std::string)> set;
};

// Reads "--name value" and "--name=value" pairs; anything else is kept as a
// positional argument. Returns false after printing the fault.
bool ParseOptions(std::string_view verb, std::span<char* const> arguments,
                  const std::vector<Option>& options, std::vector<std::string>& positional) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      positional.emplace_back(argument);
      continue;
    }
    argument.remove_prefix(2);
    std::string value;
    bool has_value = false;
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      value = std::string(argument.substr(equals + 1));
      argument = argument.substr(0, equals);
      has_value = true;
    }
    const Option* found = nullptr;
    for (const Option& option : options)
      if (option.name == argument) found = &option;
    if (found == nullptr) {
      std::fprintf(stderr, "kiv %.*s: unknown option '--%.*s'\n", static_cast<int>(verb.size()),
                   verb.data(), static_cast<int>(argument.size()), argument.data());
      return false;
    }
    if (!has_value) {
      if (i + 1 == arguments.size()) {
        std::fprintf(stderr, "kiv %.*s: '--%.*s' needs a value\n", static_cast<int>(verb.size()),
                     verb.data(), static_cast<int>(argument.size()), argument.data());
        return false;
      }
      value = arguments[++i];
    }
    if (value.empty()) {
      std::fprintf(stderr, "kiv %.*s: '--%.*s' is given an empty value\n", static_cast<int>(verb.size()),
                   verb.data(), static_cast<int>(argument.size()), argument.data());
      return false;
    }
    found->set(std::move(value));
  }
  return true;
}

// Writes the document and the report, and says whether the verb refused.
int Finish(std::string_view verb, const kiv::VerbResult& result, const std::string& out) {
  if (out.empty()) {
    std::fwrite(result.Document.data(), 1, result.Document.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    try {
      kiv::WriteFileAtomically("--out", out, result.Document + '\n');
    } catch (const kiv::Error& error) {
      std::fprintf(stderr, "kiv %.*s: %s\n", static_cast<int>(verb.size()), verb.data(),
                   kiv::ShownOnOneLine(error.what()).c_str());
      return kExitUsage;
    }
  }
  for (const std::string& line : result.Report)
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line).c_str());
  for (const kiv::Finding& finding : result.Findings)
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(finding.ToString()).c_str());
  return result.Refused() ? kExitRefused : kExitOk;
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
  const std::vector<Option> table = {
      {"assembly-path", set(options.AssemblyPath)},
      {"confirmation-carrier", add(options.ConfirmationCarriers)},
      {"sandboxed", set_optional(options.Markers.Sandboxed)},
      {"custom", set_optional(options.Markers.Custom)},
      {"resource-uri", set_optional(options.Markers.ResourceUri)},
      {"declared-absent",
       [&](std::string v) { options.Markers.DeclaredAbsent.insert(std::move(v)); }},
      {"consent-predicate", set(options.ConsentPredicate)},
      {"tools-file-path", set(options.ToolsFilePath)},
      {"search-path", add(options.SearchPaths)},
      {"out", set(out)},
  };
  std::vector<std::string> positional;
  if (!ParseOptions("tools", arguments, table, positional) || !positional.empty() ||
      options.AssemblyPath.empty())
    return Usage("tools");
  VerbFiles files("tools");
  files.Input("--assembly-path", options.AssemblyPath).Input("--tools-file-path", options.ToolsFilePath);
  for (const std::string& folder : options.SearchPaths) files.Folder("--search-path", folder);
  files.Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("tools", [&] {
    const kiv::ToolsResult result = kiv::Verbs::Tools(options);
    // The assemblies its references resolved to are known only now, and
    // are checked before the catalogue is written.
    for (const std::string& assembly : result.AssembliesRead) files.Input("the referenced assembly", assembly);
    if (!files.Distinct()) return kExitUsage;
    return Finish("tools", result, out);
  });
}

int run_agents(std::span<char* const> arguments) {
  kiv::AgentsOptions options;
  std::string out;
  auto set = [](std::string& field) { return [&field](std::string v) { field = std::move(v); }; };
  const std::vector<Option> table = {
      {"publish-directory", set(options.PublishDirectory)},
      {"factory-type", set(options.FactoryType)},
      {"constants-type", set(options.ConstantsType)},
      {"engine-assembly", set(options.EngineAssembly)},
      {"out", set(out)},
  };
  std::vector<std::string> positional;
  if (!ParseOptions("agents", arguments, table, positional) || !positional.empty())
    return Usage("agents");
  if (!VerbFiles("agents")
           .Folder("--publish-directory", options.PublishDirectory)
           .Input("--engine-assembly", options.EngineAssembly)
           .Output("--out", out)
           .Distinct())
    return kExitUsage;
  return Guarded("agents", [&] { return Finish("agents", kiv::Verbs::Agents(options), out); });
}

int run_surfaces(std::span<char* const> arguments) {
  kiv::SurfacesOptions options;
  std::string out;
  auto set = [](std::string& field) { return [&field](std::string v) { field = std::move(v); }; };
  const std::vector<Option> table = {
      {"publish-directory", set(options.PublishDirectory)},
      {"assembly-name", set(options.AssemblyName)},
      {"relay-allowlist-type", set(options.RelayAllowlistType)},
      {"relay-allowlist-member", set(options.RelayAllowlistMember)},
      {"style-whitelist-type", set(options.StyleWhitelistType)},
      {"style-whitelist-member", set(options.StyleWhitelistMember)},
      {"out", set(out)},
  };
  std::vector<std::string> positional;
  if (!ParseOptions("surfaces", arguments, table, positional) || !positional.empty())
    return Usage("surfaces");
  if (!VerbFiles("surfaces").Folder("--publish-directory", options.PublishDirectory).Output("--out", out).Distinct())
    return kExitUsage;
  return Guarded("surfaces",
                 [&] { return Finish("surfaces", kiv::Verbs::Surfaces(options), out); });
}

int run_merge(std::span<char* const> arguments) {
  std::string out;
  const std::vector<Option> table = {{"out", [&](std::string v) { out = std::move(v); }}};
  std::vector<std::string> parts;
  if (!ParseOptions("merge", arguments, table, parts)) return Usage("merge");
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
    return Finish("merge", kiv::Verbs::Merge(models), out);
  });
}

}  // namespace kiv_cli
