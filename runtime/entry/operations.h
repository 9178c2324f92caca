// The runtime's operations and the table that selects them by name.
//
// An operation reads its request with the accessors of runtime/json/json.h
// and either fills `result` (or, for an operation that writes its result's
// canonical text itself, appends that text to `out`) or sets `error` to a
// lower-case message without a final full stop. A non-empty error always wins: the pipeline then discards
// the result. Operations may throw standard exceptions (std::bad_alloc, ...);
// the pipeline turns them into "the runtime failed: <what>".
//
// To add an operation: declare its runner in the operation's own header (or
// below), and add one row to kOperations in operations.cc.
#ifndef BRENMOOR_RUNTIME_ENTRY_OPERATIONS_H
#define BRENMOOR_RUNTIME_ENTRY_OPERATIONS_H

#include <string>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// `request` is the parsed request document (an object, or whatever JSON value
// the host sent); `result` starts as null and `error` as empty.
using operation_runner = void (*)(const json_value& request, json_value& result, std::string& error);
// An operation whose result is written as canonical text, appended to `out`,
// without being built as a value; `out` is only appended to.
using text_operation_runner = void (*)(const json_value& request, std::string& out,
                                       std::string& error);

// Selects the operation by exact, case-sensitive, whole-name comparison and
// runs it, appending the canonical text of its result to `out`; an unknown
// name (the empty name included) sets the error "unknown operation '<name>'".
// When `error` is set, what was appended to `out` is no result.
void dispatch_operation(std::string_view name, const json_value& request, std::string& out,
                        std::string& error);

// The operations of the entry itself.
void run_version(const json_value& request, json_value& result, std::string& error);
void run_argument_digest(const json_value& request, json_value& result, std::string& error);
void run_tenant_key(const json_value& request, json_value& result, std::string& error);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_ENTRY_OPERATIONS_H
