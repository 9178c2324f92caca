// The option parser the toolkit verbs share: "--name value", "--name=value"
// and value-less switches; anything else is a usage fault reported on
// standard error. An option is given once unless its flag says it is
// repeatable (`--week`, `--search-path`): a second value of a single-valued
// option is refused, so the first file named is never silently dropped.
// "--help" and "-h" ask for the verb's usage, which Usage then prints on
// standard output with kExitOk.
//
// Also the guard that turns a library error into the verb's message and
// exit status, the strict reading of numeric option values, and the verb's
// usage line. Every verb gives one status per kind of failure (verbs.h):
// kExitUsage for a bad command line, an input that cannot be read or is not
// JSON, and an output that cannot be written; kExitRefused for a
// well-formed input the library refuses.
// Not thread-safe: one verb runs in a process.
#ifndef KIV_CLI_OPTIONS_H
#define KIV_CLI_OPTIONS_H

#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "plan/support/errors.h"

namespace kiv_cli {

using Setter = std::function<void(std::string)>;

struct Flag {
  std::string_view name;
  Setter set;
  // A switch takes no value: "--every" sets it, "--every=..." is a fault.
  bool takesValue = true;
  // A repeatable option adds one item each time it is given; any other
  // option given twice is a usage fault.
  bool repeatable = false;
};

// Stores the option's value in `field`.
Setter Into(std::string& field);
// A switch that sets `field` to true.
Flag Switch(std::string_view name, bool& field);
// A valued option that may be given any number of times.
Flag Repeatable(std::string_view name, Setter set);

// True for "--help" and "-h".
bool IsHelp(std::string_view argument);

// False, having said why on standard error, for an argument that is not a
// known option, an option without its value ("--out" last, or "--out="), or
// a single-valued option given twice. With `positional`, the arguments that
// are no option ("-" among them) are gathered there in order instead of
// refused. False also, saying nothing, for "--help" or "-h": the caller's
// Usage then prints the usage on standard output and gives kExitOk.
bool Parse(std::string_view verb, std::span<char* const> arguments, const std::vector<Flag>& flags,
           std::vector<std::string>* positional = nullptr);

// Says on standard error that the verb's command line lacks the required
// `option` ("kiv ratchet: --cases is required"), then prints the usage:
// kExitUsage.
int Missing(std::string_view verb, std::string_view option);

// Says on standard error why the command line cannot run ("kiv ratchet:
// --split 'x' is not all, tuning or held-out"), then prints the usage:
// kExitUsage. `why` follows the verb's name.
int Bad(std::string_view verb, const std::string& why);

// For a verb with sub-verbs given none, or one it does not know: says so
// and which there are ("score, local or fleet"), then prints the usage.
int NoSuch(std::string_view verb, std::string_view sub, std::string_view choices);

// A whole decimal number of type T: the whole text, digits with a leading
// '-' only for a signed T, nothing before or after ("2x", " 2", "+2" and a
// value out of T's range are none). The one reading of every numeric
// option.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The value of `option`, read by WholeNumber, when it lies in [least,
// most]; otherwise nullopt, having said so on standard error
// ("kiv typo: --threads '2x' is not a whole number from 1 to 2147483647").
std::optional<long long> NumberOption(std::string_view verb, std::string_view option, std::string_view text,
                                      long long least,
                                      long long most = std::numeric_limits<int>::max());

// The exit status of a library error: kExitUsage for a file that cannot be
// read or written (kInputOutput) and for text that is not JSON; kExitRefused
// for every other refusal of a well-formed input.
int StatusOf(const kiv::Error& error);

// Says on standard error "kiv <verb>: <message> (<kind>)", the message on
// one line with every control byte escaped (a NUL included), and gives
// StatusOf(error). A message that opens with the empty JSON pointer (a
// fault of a document's root) is shown opening with "the document's root".
int Failed(std::string_view verb, const kiv::Error& error);

// Runs the verb's body; a kiv::Error is told by Failed.
int Guarded(std::string_view verb, const std::function<int()>& body);

// Prints the verb's usage from the table of verbs: on standard output with
// kExitOk when the command line asked for it (--help or -h), otherwise on
// standard error with kExitUsage.
int Usage(std::string_view verb);

// The verb's usage on standard output: kExitOk.
int Help(std::string_view verb);

}  // namespace kiv_cli

#endif  // KIV_CLI_OPTIONS_H
