// The option parser the toolkit verbs share: "--name value", "--name=value"
// and value-less switches; anything else is a usage fault reported on
// standard error. Also the guard that turns a library error into the
// verb's message and kExitUsage, and the verb's usage line.
#ifndef KIV_CLI_OPTIONS_H
#define KIV_CLI_OPTIONS_H

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_cli {

using Setter = std::function<void(std::string)>;

struct Flag {
  std::string_view name;
  Setter set;
  // A switch takes no value: "--every" sets it, "--every=..." is a fault.
  bool takesValue = true;
};

// Stores the option's value in `field`.
Setter Into(std::string& field);
// A switch that sets `field` to true.
Flag Switch(std::string_view name, bool& field);

// False, having said why on standard error, for an argument that is not a
// known option or an option without its value ("--out" last, or "--out="). With `positional`, the
// arguments that are no option ("-" among them) are gathered there in order
// instead of refused.
bool Parse(std::string_view verb, std::span<char* const> arguments, const std::vector<Flag>& flags,
           std::vector<std::string>* positional = nullptr);

// Runs the verb's body; a kiv::Error is written as "kiv <verb>: <message>
// (<kind>)" and gives kExitUsage.
int Guarded(std::string_view verb, const std::function<int()>& body);

// As Guarded, but only a file that cannot be read or written (kInputOutput)
// gives kExitUsage; any other kiv::Error is the library's refusal of the
// input and gives kExitRefused.
int GuardedRefusing(std::string_view verb, const std::function<int()>& body);

// Prints the verb's usage line from the table of verbs; kExitUsage.
int Usage(std::string_view verb);

}  // namespace kiv_cli

#endif  // KIV_CLI_OPTIONS_H
