#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/table_view.h"
#include "plan/support/cache_limits.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "term_rows.h"

namespace kiv {
namespace {

using Selector::Reader;
using testing_support::EnglishReader;
using testing_support::RowsOf;

std::vector<std::string> NamesOf(const Reader::Rows& rows) {
  std::vector<std::string> names;
  for (const ToolTerms* row : rows) names.push_back(row->Name);
  return names;
}

TermTable Table() {
  return TermTable(RowsOf({"move_file|move|file|fileName,moveTo|file", "wipe_all|||confirmText|",
                           "get_invoice|get|invoice|invoiceId|invoice", "hidden_tool|hide|thing||thing"}),
                   {}, {});
}

const std::vector<std::string> kVisible = {"move_file", "wipe_all", "get_invoice"};

TEST(TableViewTest, ReadingAndShownRowsAndTheirSets) {
  const TermTable table = Table();
  const auto reading = EnglishReader().Viewed(table, kVisible, Reader::ViewOf::Reading);
  // Rows with terms, by name, read with the table's verbs.
  EXPECT_EQ(NamesOf(reading->Rows), (std::vector<std::string>{"get_invoice", "move_file"}));
  EXPECT_EQ(&reading->Verbs, &table.Verbs());
  EXPECT_EQ(reading->DeclaredTerms, (OrdinalSet{"file", "get", "invoice", "move"}));
  EXPECT_EQ(reading->Names, (OrdinalSet{"filename", "get_invoice", "invoiceid", "move_file", "moveto"}));
  EXPECT_EQ(reading->Heads, (OrdinalSet{"id", "name"}));
  EXPECT_EQ(reading->ValueHeads, (OrdinalSet{"filename", "id", "invoiceid", "moveto", "name"}));
  EXPECT_EQ(reading->Joiners, OrdinalSet{});

  // Every visible row in table order, without verbs: the termless row's
  // parameter counts.
  const auto shown = EnglishReader().Viewed(table, kVisible, Reader::ViewOf::Shown);
  EXPECT_EQ(NamesOf(shown->Rows), (std::vector<std::string>{"move_file", "wipe_all", "get_invoice"}));
  EXPECT_TRUE(shown->Verbs.empty());
  EXPECT_TRUE(shown->ParameterWords.contains("confirmtext"));
  EXPECT_FALSE(reading->ParameterWords.contains("confirmtext"));

  // What turn planning reads of the shown view: the names as given (one the
  // table lacks too), every row of the table by name, the rows' verbs.
  const std::vector<std::string> named = {"get_invoice", "no_such_tool"};
  const auto turn = EnglishReader().Viewed(table, named, Reader::ViewOf::Shown);
  EXPECT_EQ(turn->Visible, (OrdinalSet{"get_invoice", "no_such_tool"}));
  ASSERT_EQ(turn->ByName.size(), 4u);
  EXPECT_EQ(turn->ByName.at("hidden_tool"), &table[3]);
  EXPECT_EQ(turn->DeclaredVerbs, OrdinalSet{"get"});
  EXPECT_TRUE(reading->Visible.empty());
  EXPECT_TRUE(reading->ByName.empty());
}

TEST(TableViewTest, KeptWithItsTableForOneReaderAndVisibleSet) {
  const TermTable table = Table();
  const Reader& reader = EnglishReader();
  const auto first = reader.Viewed(table, kVisible, Reader::ViewOf::Reading);
  EXPECT_EQ(reader.Viewed(table, kVisible, Reader::ViewOf::Reading), first);
  EXPECT_NE(reader.Viewed(table, kVisible, Reader::ViewOf::Shown), first);
  const std::vector<std::string> fewer = {"move_file"};
  EXPECT_NE(reader.Viewed(table, fewer, Reader::ViewOf::Reading), first);

  // Another reader of the same closed-class words finds the same views,
  // whatever else its vocabulary holds; one whose wanting words differ
  // (they are function words to a view) has views of its own.
  const std::unique_ptr<HostVocabulary> other_vocabulary = HostVocabulary::Default();
  EXPECT_EQ(other_vocabulary->Reader()->Viewed(table, kVisible, Reader::ViewOf::Reading), first);
  const std::unique_ptr<HostVocabulary> kin =
      HostVocabulary::Parse(std::string_view(R"({"version":1,"kin":{"file":["file","document"]}})"));
  EXPECT_EQ(kin->Reader()->Viewed(table, kVisible, Reader::ViewOf::Reading), first);
  const std::unique_ptr<HostVocabulary> wanting =
      HostVocabulary::Parse(std::string_view(R"({"version":1,"wanting":["crave"]})"));
  const auto other = wanting->Reader()->Viewed(table, kVisible, Reader::ViewOf::Reading);
  EXPECT_NE(other, first);
  EXPECT_EQ(NamesOf(other->Rows), NamesOf(first->Rows));

  // A copy of the table keeps none of them: its views read its own rows.
  const TermTable copy = table;
  const auto copied = reader.Viewed(copy, kVisible, Reader::ViewOf::Reading);
  EXPECT_NE(copied, first);
  ASSERT_EQ(copied->Rows.size(), 2u);
  EXPECT_EQ(copied->Rows[0], &copy[2]);

  // Rows without their table are viewed for one reading and never kept.
  std::vector<ToolTerms> rows(table.begin(), table.end());
  const auto loose = reader.Viewed(rows, kVisible, Reader::ViewOf::Reading);
  EXPECT_NE(reader.Viewed(rows, kVisible, Reader::ViewOf::Reading), loose);
}

TEST(TableViewTest, BeyondTheLimitViewsAreMadeButNotKept) {
  const TermTable table = Table();
  const Reader& reader = EnglishReader();
  std::vector<std::vector<std::string>> sets;
  for (std::size_t i = 0; i <= KeptLimits::kViewsPerTable; ++i) sets.push_back({"move_file", std::to_string(i)});
  for (std::size_t i = 0; i < KeptLimits::kViewsPerTable; ++i) {
    const auto view = reader.Viewed(table, sets[i], Reader::ViewOf::Reading);
    EXPECT_EQ(reader.Viewed(table, sets[i], Reader::ViewOf::Reading), view) << i;
  }
  const auto last = reader.Viewed(table, sets.back(), Reader::ViewOf::Reading);
  EXPECT_NE(reader.Viewed(table, sets.back(), Reader::ViewOf::Reading), last);
  EXPECT_EQ(NamesOf(last->Rows), std::vector<std::string>{"move_file"});
}

TEST(TableViewTest, ThreadsMakingOneViewAllGetTheOneKept) {
  const TermTable table = Table();
  const Reader& reader = EnglishReader();
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<const Selector::TableView>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { got[t] = reader.Viewed(table, kVisible, Reader::ViewOf::Reading); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]) << t;
}

}  // namespace
}  // namespace kiv
