// The table of operations, by exact name.
#include "runtime/entry/operations.h"

#include <array>

#include "runtime/check/history_chain.h"
#include "runtime/check/receipt.h"
#include "runtime/check/tool_check.h"
#include "runtime/lint/catalogue_lint.h"
#include "runtime/rulebook/rulebook_read.h"

namespace brenmoor {
namespace {

// Each row has one runner: `run` builds the result as a value, `write`
// writes its text.
struct operation_row {
  std::string_view name;
  // Set for rows whose result is built as a json_value and then written canonically by
  // dispatch_operation.
  operation_runner run = nullptr;
  // Set only for tool_check; it is checked before run, so a row with write set never calls run.
  text_operation_runner write = nullptr;
};

constexpr std::array kOperations = {
    operation_row{"argument_digest", run_argument_digest},
    operation_row{"catalogue_lint", run_catalogue_lint},
    operation_row{"history_seed", run_history_seed},
    operation_row{"rulebook_read", run_rulebook_read},
    operation_row{"tenant_key", run_tenant_key},
    operation_row{"tool_check", nullptr, run_tool_check},
    operation_row{"tool_receipt", run_tool_receipt},
    operation_row{"version", run_version},
};

}  // namespace

void dispatch_operation(std::string_view name, const json_value& request, std::string& out,
                        std::string& error) {
  // Linear search; the names are unique, so the first match is the only one.
  for (const operation_row& row : kOperations) {
    if (row.name != name) continue;
    if (row.write != nullptr) {
      row.write(request, out, error);
      return;
    }
    json_value result;
    row.run(request, result, error);
    // A runner that set an error writes nothing, so no partial result text is appended.
    if (error.empty()) write_canonical(result, out);
    return;
  }
  // Reached only when no row matches, the empty name included.
  error = "unknown operation '" + std::string(name) + "'";
}

}  // namespace brenmoor
