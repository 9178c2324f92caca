// Admission of generated calculation code. A model answers a compute prompt
// with Python text; the host runs it only when Compute::Admit admits it: one
// function compute(data) of one parameter, written in a small closed subset
// of Python that can compute with its data and nothing else, using only the
// modules and built-ins the prompt pack allows. Admission reads the code with
// a recursive-descent reader of that subset and resolves every name it reads
// against Python 3's scopes (functions, lambdas, comprehensions); it never
// runs anything. It is a static check: a host still runs admitted code in a
// sandbox of its own.
//
// Besides the subset's grammar it refuses every way found for such code to
// reach outside its data: attributes that are modules or the interpreter's
// internals, attribute access by name (format, attrgetter, methodcaller,
// update_wrapper), reads of dangerous built-ins however they came to look
// bound, writes to attributes or to items of anything the program did not
// bind itself, handlers that are not plain exception names, control flow
// leaving a finally block, annotations holding strings or calls, and the
// annotation-evaluating dispatch helpers.
//
// Limits: MaxCodeBytes and MaxCodeLines bound the text; MaxNesting bounds
// the reader's recursion, so no code exhausts the stack. Cost is linear in
// the code. Compute::Admit never raises: every answer is a report.
// Thread-safe; the pack is only read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plan/session/compute_pack.h"

namespace kiv {

struct AdmissionReport {
  bool Admitted = false;
  // The refusal text: a rule word (size, syntax, top-level, import, name,
  // builtin, attribute, try, node, number, string), ": " and the detail;
  // empty when admitted.
  std::string Rule;
  // The refusal's line from 1; 0 when admitted, for size refusals, for
  // "top-level: no compute" and when the reader could not read the code.
  std::int32_t Line = 0;
  // Lower-case hexadecimal SHA-256 of the code's bytes, whatever the outcome.
  std::string Sha256;

  // "" when admitted, else "code_not_admitted".
  std::string Refusal() const { return Admitted ? "" : "code_not_admitted"; }
};

namespace Compute {

inline constexpr std::size_t MaxCodeBytes = 8192;
inline constexpr std::size_t MaxCodeLines = 200;
// Deepest nesting the reader follows (brackets, lambdas, conditionals,
// unary operators, blocks, f-string fields); deeper code is refused as
// unreadable. Also bounds the depth of the read expression tree, whose walk
// recurses too.
inline constexpr int MaxNesting = 100;

// Admits or refuses `code` (UTF-8) against the pack's modules and built-ins;
// with no pack (null) the built-in pack.
AdmissionReport Admit(std::string_view code, const PromptPack* pack = nullptr);

}  // namespace Compute
}  // namespace kiv
