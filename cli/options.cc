#include "cli/options.h"

#include <cstdio>

#include "cli/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

void Fault(std::string_view verb, const char* format, std::string_view what) {
  std::fprintf(stderr, "kiv %.*s: ", static_cast<int>(verb.size()), verb.data());
  std::fprintf(stderr, format, static_cast<int>(what.size()), what.data());
  std::fputc('\n', stderr);
}

}  // namespace

Setter Into(std::string& field) {
  return [&field](std::string value) { field = std::move(value); };
}

Flag Switch(std::string_view name, bool& field) {
  return {name, [&field](std::string) { field = true; }, false};
}

bool Parse(std::string_view verb, std::span<char* const> arguments, const std::vector<Flag>& flags,
           std::vector<std::string>* positional) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--") && positional != nullptr) {
      positional->emplace_back(argument);
      continue;
    }
    if (!argument.starts_with("--")) {
      Fault(verb, "unexpected argument '%.*s'", argument);
      return false;
    }
    argument.remove_prefix(2);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const Flag* found = nullptr;
    for (const Flag& flag : flags)
      if (flag.name == name) found = &flag;
    if (found == nullptr) {
      Fault(verb, "unknown option '--%.*s'", name);
      return false;
    }
    std::string value;
    if (!found->takesValue) {
      if (equals != std::string_view::npos) {
        Fault(verb, "'--%.*s' takes no value", name);
        return false;
      }
    } else if (equals != std::string_view::npos) {
      value = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      Fault(verb, "'--%.*s' needs a value", name);
      return false;
    }
    // An empty value names nothing: "--out=" is no output file, "--k=" no
    // number, "--lexicon=" no lexicon. Taken as the default it would run
    // on something the user did not choose.
    if (found->takesValue && value.empty()) {
      Fault(verb, "'--%.*s' is given an empty value", name);
      return false;
    }
    found->set(std::move(value));
  }
  return true;
}

namespace {

int Run(std::string_view verb, const std::function<int()>& body, bool refusing) {
  try {
    return body();
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv %.*s: %s (%.*s)\n", static_cast<int>(verb.size()), verb.data(),
                 kiv::ShownOnOneLine(error.what()).c_str(),
                 static_cast<int>(kiv::NameOf(error.kind()).size()), kiv::NameOf(error.kind()).data());
    return refusing && error.kind() != kiv::ErrorKind::kInputOutput ? kExitRefused : kExitUsage;
  }
}

}  // namespace

int Guarded(std::string_view verb, const std::function<int()>& body) { return Run(verb, body, false); }

int GuardedRefusing(std::string_view verb, const std::function<int()>& body) { return Run(verb, body, true); }

int Usage(std::string_view name) {
  for (const verb& row : all_verbs())
    if (row.name == name)
      std::fprintf(stderr, "usage: kiv %.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                   static_cast<int>(row.usage.size()), row.usage.data());
  return kExitUsage;
}

}  // namespace kiv_cli
