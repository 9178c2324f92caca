/*
 * Checks reading::Holdable against the reader's per-parameter Holds. Each row rebuilds the same
 * show_report tool with only its required parameters changed, gives it its own FormsMemo, and asks
 * HoldsNoun and MayHold the same question. The set given to MayHold adds "zzz", which no row's
 * parameters name, so the set's answer must equal the noun's. When Holdable refuses a noun and
 * first words were not asked for, the test also confirms Holds refuses it for every parameter,
 * which is the direction the account must never get wrong.
 */
#include "plan/selection/holdable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/forms_memo.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Tool;

// Whether a parameter of the tool could hold each noun agrees with Holds
// asked of every parameter: the account may let through a noun no
// parameter holds, never refuse one some parameter does.
TEST(HoldableTest, HoldsWhatSomeParameterHolds) {
  const Selector::Reader& reader = EnglishReader();
  // Setting with_first_words lets the first word of a multi-word parameter name count, as the last
  // two rows show with ticketSize.
  struct Row {
    const char* name;
    std::vector<std::string> needs;
    const char* noun;
    bool holds;
    bool with_first_words = false;
  };
  // The report rows rest on the tool's object being report: a bare id or a short first word such
  // as rep reaches it, while a long first word such as customer does not.
  const Row rows[] = {
      {"the last word of a name", {"parentTicket"}, "ticket", true},
      {"a form of the last word", {"parentTickets"}, "ticket", true},
      {"the word before an identity word", {"ticketId"}, "ticket", true},
      {"not the word before any other word", {"ticketSize"}, "ticket", false},
      {"a noun the first word abbreviates", {"cfgId"}, "config", true},
      {"a noun of another first letter", {"cfgId"}, "xconfig", false},
      {"the first word of a longer name abbreviates nothing", {"cfgPageId"}, "config", false},
      {"a part of the object for a bare identity", {"id"}, "report", true},
      {"a part of the object for a short first word", {"repId"}, "report", true},
      {"no part of the object for a long first word", {"customerId"}, "report", false},
      {"the first word of a two-word name when asked", {"ticketSize"}, "ticket", true, true},
      {"never a noun no word names", {"ticketId", "pageSize"}, "invoice", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ToolTerms tool = Tool("show_report", {"show"}, {"report"}, row.needs, {{"report"}});
    reading::FormsMemo memo(reader);
    const reading::Holdable holdable(reader, tool, memo, row.with_first_words);
    EXPECT_EQ(holdable.HoldsNoun(row.noun), row.holds);
    EXPECT_EQ(holdable.MayHold(OrdinalSet{"zzz", row.noun}), row.holds);
    // Holds is only cross-checked where the noun is refused without first words, since Holdable
    // may let through nouns Holds would refuse.
    if (row.holds || row.with_first_words) continue;
    for (const std::string& need : row.needs) EXPECT_FALSE(reader.Holds(tool, OrdinalSet{row.noun}, need));
  }
}

}  // namespace
}  // namespace kiv
