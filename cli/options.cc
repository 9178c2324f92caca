#include "cli/options.h"

#include <cstdio>
#include <set>

#include "cli/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

// Set by Parse when the command line asks for the usage; one verb runs in
// a process, so Usage reads it once.
bool help_asked = false;

void Fault(std::string_view verb, const char* format, std::string_view what) {
  const std::string shown = kiv::ShownOnOneLine(what);
  std::fprintf(stderr, "kiv %.*s: ", static_cast<int>(verb.size()), verb.data());
  std::fprintf(stderr, format, static_cast<int>(shown.size()), shown.data());
  std::fputc('\n', stderr);
}

void PrintUsage(std::FILE* stream, std::string_view name) {
  for (const verb& row : all_verbs())
    if (row.name == name)
      std::fprintf(stream, "usage: kiv %.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                   static_cast<int>(row.usage.size()), row.usage.data());
}

// The verb of the table a sub-verb's name belongs to ("bench" for
// "bench score").
std::string_view TableName(std::string_view verb) { return verb.substr(0, verb.find(' ')); }

}  // namespace

Setter Into(std::string& field) {
  return [&field](std::string value) { field = std::move(value); };
}

Flag Switch(std::string_view name, bool& field) {
  return {name, [&field](std::string) { field = true; }, false};
}

Flag Repeatable(std::string_view name, Setter set) { return {name, std::move(set), true, true}; }

bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

bool Parse(std::string_view verb, std::span<char* const> arguments, const std::vector<Flag>& flags,
           std::vector<std::string>* positional) {
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (IsHelp(argument)) {
      help_asked = true;
      return false;
    }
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
    // A second value would silently replace the first: the file named
    // first would be neither read nor checked against the outputs.
    if (!found->repeatable && !given.insert(found->name).second) {
      Fault(verb, "'--%.*s' is given twice; it takes one value", name);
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

int Missing(std::string_view verb, std::string_view option) {
  Fault(verb, "%.*s is required", option);
  return Usage(verb);
}

int Bad(std::string_view verb, const std::string& why) {
  std::fprintf(stderr, "kiv %.*s: %s\n", static_cast<int>(verb.size()), verb.data(), why.c_str());
  return Usage(verb);
}

int NoSuch(std::string_view verb, std::string_view sub, std::string_view choices) {
  if (sub.empty())
    std::fprintf(stderr, "kiv %.*s: which one: %.*s?\n", static_cast<int>(verb.size()), verb.data(),
                 static_cast<int>(choices.size()), choices.data());
  else
    std::fprintf(stderr, "kiv %.*s: unknown sub-verb '%s'; the sub-verbs are %.*s\n", static_cast<int>(verb.size()),
                 verb.data(), kiv::ShownOnOneLine(sub).c_str(), static_cast<int>(choices.size()), choices.data());
  return Usage(verb);
}

std::optional<long long> NumberOption(std::string_view verb, std::string_view option, std::string_view text,
                                      long long least, long long most) {
  const std::optional<long long> value = WholeNumber<long long>(text);
  if (value && *value >= least && *value <= most) return value;
  std::fprintf(stderr, "kiv %.*s: %.*s '%s' is not a whole number from %lld to %lld\n",
               static_cast<int>(verb.size()), verb.data(), static_cast<int>(option.size()), option.data(),
               kiv::ShownOnOneLine(text).c_str(), least, most);
  return std::nullopt;
}

int StatusOf(const kiv::Error& error) {
  if (error.kind() == kiv::ErrorKind::kInputOutput) return kExitUsage;
  // Text that is not JSON, said by the JSON reader ("the text is not valid
  // JSON...") or with its file and place (NamingFile, a corpus member).
  const std::string_view message = error.message();
  if (error.kind() == kiv::ErrorKind::kJsonReading &&
      (message.starts_with("the text is not valid JSON") || message.find(": not valid JSON at line ") != message.npos))
    return kExitUsage;
  return kExitRefused;
}

int Failed(std::string_view verb, const kiv::Error& error) {
  // The library's refusals of a JSON document lead with the JSON pointer of
  // the faulty value, which for the document itself is empty (": expected
  // an object"): that place is named in words.
  std::string message(error.message());
  if (message.starts_with(": ")) message.insert(0, "the document's root");
  // message(), not what(): a NUL in a path or a quoted fragment is shown
  // escaped rather than ending the line there.
  std::fprintf(stderr, "kiv %.*s: %s (%.*s)\n", static_cast<int>(verb.size()), verb.data(),
               kiv::ShownOnOneLine(message).c_str(), static_cast<int>(kiv::NameOf(error.kind()).size()),
               kiv::NameOf(error.kind()).data());
  return StatusOf(error);
}

int Guarded(std::string_view verb, const std::function<int()>& body) {
  try {
    return body();
  } catch (const kiv::Error& error) {
    return Failed(verb, error);
  }
}

int Usage(std::string_view name) {
  if (help_asked) return Help(name);
  PrintUsage(stderr, TableName(name));
  return kExitUsage;
}

int Help(std::string_view name) {
  // Flushed and checked as the process ends (CloseStandardOutput), which
  // then says why it could not be written.
  PrintUsage(stdout, TableName(name));
  return kExitOk;
}

}  // namespace kiv_cli
