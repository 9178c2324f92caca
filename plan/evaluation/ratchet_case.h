// The ratchet's labelled case and its corpus file. A corpus file is a JSON
// object whose "cases" member is an array of case objects; member names
// match exactly, unknown members are ignored, and an absent (or null) member
// keeps the default below. The benchmark's "tools" and "write" sets are read
// with the same rules.
//
// Errors: text that is not JSON, a root that is not an object, a case that is neither an object nor null,
// and a member of the wrong JSON kind raise kiv::Error (kJsonReading) naming
// the member's JSON pointer. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"

namespace kiv {

class JsonValue;

struct RatchetCase {
  std::string Id;
  std::string Agent;
  std::string Query;
  // The tool the turn asks for; empty means the case is unlabelled.
  std::string Label;
  // Further tools that count as right.
  std::vector<std::string> Acceptable;
  // The right answer is a question, not a resolved call.
  bool NeedsClarification = false;
  // Argument values the labelled tool must receive, by parameter name.
  OrdinalMap<std::string> Arguments;
  // A free classification of the case ("typo", "out-of-catalogue", ...).
  std::string Shape;

  bool operator==(const RatchetCase&) const = default;
};

namespace Ratchet {

// The cases of a corpus file's text; none when "cases" is absent or null.
// A root that is not an object is refused (pointer "").
std::vector<RatchetCase> ReadCases(std::string_view json);

// One case from a JSON object; JSON null gives a fresh empty case.
// `pointer` names the value in messages.
RatchetCase ReadCase(const JsonValue& value, std::string_view pointer);

// What the harness's case readers share: the refusal of a value of the
// wrong kind ("<pointer>: expected <what>", kJsonReading), and a string
// member read into `field`, JSON null leaving it as it is.
[[noreturn]] void Refuse(std::string_view pointer, std::string_view expected);
void ReadText(const JsonValue& value, std::string_view pointer, std::string& field);

}  // namespace Ratchet
}  // namespace kiv
