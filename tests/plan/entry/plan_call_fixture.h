// Requests for the plan call's tests: a small billing catalogue, requests
// built around it, and the call itself with its reply as a string.
#pragma once

#include <string>
#include <string_view>

#include "kiv_plan.h"

namespace kiv::testing {

// Three tools: a read-only listing, a write (every tool not read-only is a
// write under this consent predicate) and a destructive write.
inline constexpr std::string_view kBillingCatalogue =
    R"({"tools":[{"name":"list_invoices","read_only":true,"required_params":["customer"]},)"
    R"({"name":"send_invoice","required_params":["invoice_id"]},)"
    R"({"name":"delete_invoice","destructive":true,"required_params":["invoice_id"]}],)"
    R"("agents":[{"name":"billing","allowed_tools":["list_invoices","send_invoice","delete_invoice"]}],)"
    R"("consent_predicate":"destructive_or_not_read_only"})";

// A request on the billing catalogue at L1 from agent "billing", with more
// members appended (`extra` begins with a comma when not empty).
inline std::string BillingRequest(std::string_view extra) {
  return std::string(R"({"catalogue":)") + std::string(kBillingCatalogue) +
         R"(,"rung":"L1","agent":"billing")" + std::string(extra) + "}";
}

// The reply of kiv_plan_call, released.
inline std::string PlanCall(const char* request) {
  char* reply = kiv_plan_call(request);
  if (reply == nullptr) return "<null>";
  std::string text(reply);
  kiv_plan_free(reply);
  return text;
}
inline std::string PlanCall(const std::string& request) { return PlanCall(request.c_str()); }

}  // namespace kiv::testing
