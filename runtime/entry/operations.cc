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

struct operation_row {
  std::string_view name;
  operation_runner run;
};

constexpr std::array kOperations = {
    operation_row{"argument_digest", run_argument_digest},
    operation_row{"catalogue_lint", run_catalogue_lint},
    operation_row{"history_seed", run_history_seed},
    operation_row{"rulebook_read", run_rulebook_read},
    operation_row{"tenant_key", run_tenant_key},
    operation_row{"tool_check", run_tool_check},
    operation_row{"tool_receipt", run_tool_receipt},
    operation_row{"version", run_version},
};

}  // namespace

void dispatch_operation(std::string_view name, const json_value& request, json_value& result,
                        std::string& error) {
  for (const operation_row& row : kOperations) {
    if (row.name == name) {
      row.run(request, result, error);
      return;
    }
  }
  error = "unknown operation '" + std::string(name) + "'";
}

}  // namespace brenmoor
