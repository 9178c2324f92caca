/*
 * Tests the slip audit, which enumerates the misspellings that tool terms could be typed as and
 * counts how they read back. Merged joins two reach lists. AuditSlips reports counts of terms,
 * verbs, generated strings, readings, slip-blind terms, ambiguous strings and split words for
 * small rows built by RowOf. Vocabulary::SlipsIn runs one audit per distinct set of visible tools
 * and lists the agents that share it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/ladder_search.h"
#include "plan/vocabulary/ladder_reports.h"
#include "term_rows.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::RowOf;
using Reach = Selector::Reader::Reach;

// Stores the addresses of the rows, so the vector passed in must outlive the returned pointers.
Selector::Reader::Rows Pointers(const std::vector<ToolTerms>& rows) {
  Selector::Reader::Rows pointers;
  for (const ToolTerms& row : rows) pointers.push_back(&row);
  return pointers;
}

// Two empty reaches merge to an empty one. In the second case, the keys of both inputs come out
// sorted. The shared key "c" keeps the first input's "z" and then adds "y" from the second, and
// the second input's "z" is dropped as a repeat.
TEST(SlipAuditTest, Merged) {
  EXPECT_TRUE(Selector::Reader::Merged({}, {}).empty());
  const Reach first{{"a", {"x", "y"}}, {"c", {"z"}}};
  const Reach second{{"b", {"w"}}, {"c", {"y", "z"}}};
  const auto merged = Selector::Reader::Merged(first, second);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].first, "a");
  EXPECT_EQ(merged[1].first, "b");
  EXPECT_EQ(merged[2].first, "c");
  EXPECT_EQ(merged[2].second, (std::vector<std::string>{"z", "y"}));
}

TEST(SlipAuditTest, CountsTermsAndReadings) {
  const std::vector<ToolTerms> rows{RowOf("get_invoice|get|invoice,invoices|invoiceId|invoice,invoices"),
                                    RowOf("get_job|get|job,x2ab||job")};
  // The table, the two middle arguments and the verb reach are all null, so only the rows' own
  // terms are audited and no verbs are counted.
  const SlipAudit audit = EnglishReader().AuditSlips(Pointers(rows), nullptr, nullptr, nullptr, nullptr);
  // Short terms (get, job) and terms with a character outside a to z are
  // never audited, nor listed as slip-blind.
  EXPECT_EQ(audit.Terms, 2);
  EXPECT_EQ(audit.Verbs, 0);
  EXPECT_GT(audit.Strings, 0);
  EXPECT_GT(audit.Read, 0);
  for (const std::string& blind : audit.SlipBlind) {
    EXPECT_TRUE(blind == "invoice" || blind == "invoices") << blind;
  }
  // Strings from invoice and invoices share a stem: none is ambiguous.
  EXPECT_EQ(audit.Ambiguous, 0);
  EXPECT_TRUE(audit.Agents.empty());
}

TEST(SlipAuditTest, WordsOfTwoStemsAreAmbiguous) {
  const std::vector<ToolTerms> rows{RowOf("list_things|list|list,lost||list")};
  const SlipAudit audit = EnglishReader().AuditSlips(Pointers(rows), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(audit.Terms, 2);
  EXPECT_GT(audit.Ambiguous, 0);  // "lst" comes from list and lost
}

// A non-empty verb reach is used as it stands and is not grown. An empty one is filled by the
// audit with strings read from the table's verb "delete", which is why each typed key starts with
// 'd'. That one verb is counted, and its strings push the total above the run that used the given
// reach.
TEST(SlipAuditTest, AGivenVerbReachIsUsedAsItStands) {
  const std::vector<ToolTerms> rows{RowOf("get_invoice|get|invoice||invoice")};
  const TermTable table(rows, {"delete"}, {});
  Reach given{{"zzzz", {"other"}}};
  const SlipAudit withGiven = EnglishReader().AuditSlips(Pointers(rows), &table, nullptr, nullptr, &given);
  EXPECT_EQ(given.size(), 1u);
  Reach empty;
  const SlipAudit filled = EnglishReader().AuditSlips(Pointers(rows), &table, nullptr, nullptr, &empty);
  EXPECT_FALSE(empty.empty());
  for (const auto& [typed, verbs] : empty) EXPECT_EQ(typed.front(), 'd') << typed;
  EXPECT_EQ(filled.Verbs, 1);
  EXPECT_GT(filled.Strings, withGiven.Strings);
}

TEST(SlipAuditTest, SplitWordsThatLeaveFunctionWordsAreNotCounted) {
  // Every cut of "itsaus" leaves a function word on one side (it, its, us).
  const std::vector<ToolTerms> rows{RowOf("get_itsaus|get|itsaus||itsaus")};
  const SlipAudit audit = EnglishReader().AuditSlips(Pointers(rows), nullptr, nullptr, nullptr, nullptr);
  // No cut of "itsaus" counts as a split, because each cut leaves a function word.
  EXPECT_EQ(audit.Split, 0);
  const std::vector<ToolTerms> invoices{RowOf("get_invoice|get|invoice||invoice")};
  // "invoice" has at least one cut that leaves no function word, so it yields split readings.
  EXPECT_GT(EnglishReader().AuditSlips(Pointers(invoices), nullptr, nullptr, nullptr, nullptr).Split, 0);
}

// Agents are grouped by the set of tools they see, whatever order the tools are listed in. The
// unknown name "missing" does not change ann's set, so ann and zed share one audit with their
// names sorted. Bob sees only get_invoice and gets his own audit.
TEST(SlipAuditTest, AgentsThatSeeTheSameToolsShareOneAudit) {
  const TermTable table({RowOf("get_invoice|get|invoice||invoice"), RowOf("list_orders|list|order,orders||order")},
                        {}, {});
  Catalogue catalogue;
  catalogue.Visible["zed"] = {"get_invoice", "list_orders"};
  catalogue.Visible["ann"] = {"list_orders", "get_invoice", "missing"};
  catalogue.Visible["bob"] = {"get_invoice"};
  const auto audits = Vocabulary::SlipsIn(catalogue, table, nullptr, nullptr);
  ASSERT_EQ(audits.size(), 2u);
  EXPECT_EQ(audits[0].Agents, (std::vector<std::string>{"ann", "zed"}));
  EXPECT_EQ(audits[1].Agents, std::vector<std::string>{"bob"});

  // No agent listed: one audit of every tool, without agents.
  const auto all = Vocabulary::SlipsIn(Catalogue{}, table, nullptr, nullptr);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].Agents.empty());
  EXPECT_EQ(all[0].Terms, audits[0].Terms);
}

}  // namespace
}  // namespace kiv
