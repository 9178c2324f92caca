#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Tool;

std::vector<ToolTerms> Catalogue() {
  return {
      Tool("create_invoice", {"create"}, {"invoice"}, {"customerId"}, {{"invoice"}}),
      Tool("list_invoices", {"list"}, {"invoice", "invoices"}, {}, {{"invoice", "invoices"}}),
      Tool("get_invoice", {"get"}, {"invoice"}, {"invoiceId"}, {{"invoice"}}),
      Tool("delete_invoice", {"delete"}, {"invoice"}, {"invoiceId"}, {{"invoice"}}),
      Tool("get_customer", {"get"}, {"customer"}, {"customerId"}, {{"customer"}}),
      Tool("list_customers", {"list"}, {"customer", "customers"}, {}, {{"customer", "customers"}}),
  };
}

TEST(ReadExplore, Print) {
  const auto rows = Catalogue();
  std::vector<std::string> visible;
  for (const auto& r : rows) visible.push_back(r.Name);
  for (const char* turn : {"create an invoice for customer C-12", "show me all invoices", "get invoice INV-7",
                           "delete invoice INV-9", "invoices", "show the customer", "get the invoice",
                           "list customers", "the invoice", "hello there", ""}) {
    const Selection s = EnglishReader().Select(rows, turn, visible, "");
    std::string c;
    for (auto& x : s.Candidates) c += x + ",";
    std::string m;
    for (auto& x : s.Missing) m += x + ",";
    std::string a;
    for (auto& [k, v] : s.Arguments) a += k + "=" + v + ",";
    std::string rw;
    for (auto& x : s.Rewrites) rw += x + "|";
    printf("%-40s tool=%s cand=%s miss=%s args=%s by=%s out=%s confirm=%s q=%s rw=%s\n", turn, s.Tool.c_str(),
           c.c_str(), m.c_str(), a.c_str(), s.DecidedBy.c_str(), std::string(s.Outcome()).c_str(),
           s.Confirm.c_str(), s.Question.c_str(), rw.c_str());
  }
}

}  // namespace
}  // namespace kiv
