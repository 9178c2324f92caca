/*
 * Checks the plain records of the vocabulary layer and the TermTable built from them. It covers
 * the defaults of a tool declaration, catalogue and tool row, and the ordering and naming of
 * rungs. It also covers the word-matching measures on one tool's terms (parts named, object
 * coverage, reach, closest rung and ties). Finally it checks how a table holds its rows, verbs and
 * lazily produced word lists. FileRow returns a fresh row to each caller, so no test sees
 * another's edits, and two tests read from eight threads to show deferred lists are produced once.
 */
#include "plan/vocabulary/term_table.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "plan/vocabulary/catalogue.h"

namespace kiv {
namespace {

// The object has two parts, the first spelt two ways. Naming "file" or "files" counts as one part,
// so either covers half the object. Only "files" sits above L0.
ToolTerms FileRow() {
  ToolTerms row;
  row.Name = "rename_file";
  row.Does = {"rename"};
  row.DoesAt = {{"rename", Rung::L0}};
  row.To = {"file", "files", "name"};
  row.ToAt = {{"file", Rung::L0}, {"files", Rung::L1}, {"name", Rung::L0}};
  row.ToParts = {{"file", "files"}, {"name"}};
  return row;
}

// Every container field starts empty, so code reading a default record finds no terms rather than
// stray ones.
TEST(Records, DefaultsAreEmpty) {
  const ToolDeclaration tool;
  EXPECT_TRUE(tool.Name.empty() && tool.Action.empty() && tool.Object.empty());
  EXPECT_TRUE(tool.ObjectSegments.empty() && tool.Spelled.empty() && tool.RequiredParams.empty());
  const Catalogue catalogue;
  EXPECT_TRUE(catalogue.Tools.empty() && catalogue.Visible.empty() &&
              catalogue.AxesDerivedFor.empty());
  const ToolTerms row;
  EXPECT_TRUE(row.Does.empty() && row.DoesAt.empty() && row.ToParts.empty());
  EXPECT_TRUE(row.NotSlips.empty());
}

TEST(Records, RungsOrderAndNameThemselves) {
  EXPECT_LT(Rung::L0, Rung::L1);
  EXPECT_LT(Rung::L4, Rung::L5);
  // Walks every rung by index; each name is "L" plus the index and reads back through RungNamed to
  // the same rung.
  for (std::size_t i = 0; i < kRungNames.size(); ++i) {
    const Rung rung = static_cast<Rung>(i);
    EXPECT_EQ(NameOf(rung), "L" + std::to_string(i));
    EXPECT_EQ(RungNamed(NameOf(rung)), rung);
  }
  // Names match exactly: lower case gives no rung, and "L6" is not among the names, so it gives
  // none either.
  EXPECT_EQ(RungNamed("l2"), std::nullopt);
  EXPECT_EQ(RungNamed("L6"), std::nullopt);
}

// Visible orders keys by byte value. The catch-all key starts with "(", which sorts before
// capitals, and capitals sort before lower case.
TEST(Records, VisibleKeysSortCapitalsFirst) {
  Catalogue catalogue;
  catalogue.Visible["beta"] = {};
  catalogue.Visible["Alpha"] = {};
  catalogue.Visible[std::string(Catalogue::kEveryToolAgent)] = {};
  std::vector<std::string> keys;
  for (const auto& [agent, tools] : catalogue.Visible) keys.push_back(agent);
  EXPECT_EQ(keys, (std::vector<std::string>{"(every tool, because no roster was read)", "Alpha",
                                            "beta"}));
}

TEST(ToolTermsTest, PartsNamedAndObjectCoverage) {
  struct Row {
    const char* name;
    std::vector<std::string> spoken;
    int parts;
    double coverage;
  };
  // Coverage is the share of ToParts named. With two parts, naming one gives 0.5, and naming both
  // spellings of the first part still counts one part.
  const std::array<Row, 5> rows = {{
      {"both parts", {"files", "name"}, 2, 1.0},
      {"one part", {"file"}, 1, 0.5},
      {"two words of one part", {"file", "files"}, 1, 0.5},
      {"no match", {"folder"}, 0, 0.0},
      {"nothing spoken", {}, 0, 0.0},
  }};
  const ToolTerms row = FileRow();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Spoken words given as a list or as a set measure alike.
    const OrdinalSet set(r.spoken.begin(), r.spoken.end());
    // Each measure has a list and a set overload, and both are checked on the same words.
    EXPECT_EQ(row.PartsNamed(r.spoken), r.parts);
    EXPECT_EQ(row.PartsNamed(set), r.parts);
    EXPECT_DOUBLE_EQ(row.ObjectCoverage(r.spoken), r.coverage);
    EXPECT_DOUBLE_EQ(row.ObjectCoverage(set), r.coverage);
  }
  // With ToParts empty nothing can be named, so a word found in To still names no part and covers
  // 0.0.
  ToolTerms without_parts = FileRow();
  without_parts.ToParts.clear();
  const std::vector<std::string> file = {"file"};
  EXPECT_EQ(without_parts.PartsNamed(file), 0);  // even though "file" is in To
  EXPECT_EQ(without_parts.PartsNamed(OrdinalSet{"file"}), 0);
  EXPECT_DOUBLE_EQ(without_parts.ObjectCoverage(file), 0.0);
  EXPECT_DOUBLE_EQ(without_parts.ObjectCoverage(OrdinalSet{"file"}), 0.0);
}

TEST(ToolTermsTest, CoverageOfOneOfThreeParts) {
  ToolTerms row;
  row.ToParts = {{"a"}, {"b"}, {"c"}};
  // One of three one-word parts gives 1/3, which shows coverage divides by parts, not by words.
  EXPECT_DOUBLE_EQ(row.ObjectCoverage(std::vector<std::string>{"b"}), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(row.ObjectCoverage(OrdinalSet{"b"}), 1.0 / 3.0);
}

// Reach takes the lowest rung among spoken words that are the row's terms on each side, then the
// higher of the two sides. For example, actions {send, post} give L0 through send, objects {mail}
// give L2, and so reach is L2. A side that meets nothing leaves the result at L0.
TEST(ToolTermsTest, ReachTakesTheHigherSideOfTheClosestRungs) {
  ToolTerms row;
  row.Does = {"post", "send"};
  row.DoesAt = {{"post", Rung::L3}, {"send", Rung::L0}};
  row.To = {"letter", "mail"};
  row.ToAt = {{"mail", Rung::L2}};  // "letter" has no rung: L0
  struct Row {
    const char* name;
    std::vector<std::string> actions, objects;
    Rung reach;
  };
  const std::array<Row, 6> rows = {{
      {"object side higher", {"send"}, {"mail"}, Rung::L2},
      {"action side higher", {"post"}, {"mail"}, Rung::L3},
      {"closest action of two", {"send", "post"}, {"mail"}, Rung::L2},
      {"a term without a rung", {"send"}, {"letter", "mail"}, Rung::L0},
      {"object side met nothing", {"send"}, {"parcel"}, Rung::L0},
      {"nothing spoken", {}, {}, Rung::L0},
  }};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(row.Reach(r.actions, r.objects), r.reach);
    EXPECT_EQ(row.Reach(OrdinalSet(r.actions.begin(), r.actions.end()), OrdinalSet(r.objects.begin(), r.objects.end())),
              r.reach);
  }
}

TEST(ToolTermsTest, ClosestTakesTheLowestRungAndDefaultsToL0) {
  const OrdinalMap<Rung> at = {{"mail", Rung::L2}, {"email", Rung::L1}};
  const std::vector<std::string> terms = {"email", "letter", "mail"};
  // Only spoken words that are in terms count, and the lowest rung wins: mail at L2 and email at
  // L1 give L1.
  EXPECT_EQ(ToolTerms::Closest(&at, terms, {"mail", "email"}), Rung::L1);
  EXPECT_EQ(ToolTerms::Closest(&at, terms, {"letter"}), Rung::L0);  // no rung entry
  // With no rung map, any matching term counts as L0.
  EXPECT_EQ(ToolTerms::Closest(nullptr, terms, {"mail"}), Rung::L0);
  // No spoken word is a term, so there is no rung at all. The next check shows a word with a rung
  // is ignored when it is absent from terms.
  EXPECT_EQ(ToolTerms::Closest(&at, terms, {"parcel"}), std::nullopt);
  EXPECT_EQ(ToolTerms::Closest(&at, {"letter"}, {"mail"}), std::nullopt);  // not a term
}

// TiesWith compares Does, To and Needs as sets, ignoring order and repeats. Needs is also compared
// without case, and Describes plays no part.
TEST(ToolTermsTest, TiesWithComparesSetsAndNeedsWithoutCase) {
  struct Row {
    const char* name;
    std::vector<std::string> does, to, needs;
    bool ties;
  };
  const std::array<Row, 6> rows = {{
      {"same terms, Path and path", {"move"}, {"file"}, {"path"}, true},
      {"order and repeats ignored", {"move", "move"}, {"file"}, {"Path"}, true},
      {"path and paths", {"move"}, {"file"}, {"paths"}, false},
      {"other action", {"copy"}, {"file"}, {"Path"}, false},
      {"extra object term", {"move"}, {"file", "files"}, {"Path"}, false},
      {"non-ASCII case", {"move"}, {"file"}, {"P\xC3\xA1th"}, false},
  }};
  ToolTerms left;
  left.Does = {"move"};
  left.To = {"file"};
  left.Needs = {"Path"};
  left.Describes = {"ignored"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ToolTerms right;
    right.Does = r.does;
    right.To = r.to;
    right.Needs = r.needs;
    EXPECT_EQ(left.TiesWith(right), r.ties);
    // Checked both ways, so every row also holds the relation to be symmetric.
    EXPECT_EQ(right.TiesWith(left), r.ties);
  }
  ToolTerms accented = left, upper = left;
  accented.Needs = {"\xC3\xA9t\xC3\xA9"};
  upper.Needs = {"\xC3\x89T\xC3\x89"};
  // Case is ignored beyond ASCII too, as the accented pair ties.
  EXPECT_TRUE(accented.TiesWith(upper));
}

// The table copies its rows, so renaming rows[0] afterwards leaves the table's first row as it
// was. Verbs are sorted by byte order with repeats dropped, so "Add" precedes "delete". Passing no
// lemma source leaves the lemma list empty.
TEST(TermTableTest, CopiesRowsAndSortsVerbs) {
  std::vector<ToolTerms> rows = {FileRow(), FileRow()};
  rows[1].Name = "b";
  const TermTable table(rows, {"send", "delete", "send", "Add"}, {"sent"});
  rows[0].Name = "changed";
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(table[0].Name, "rename_file");
  EXPECT_EQ(table.Verbs(), (std::vector<std::string>{"Add", "delete", "send"}));
  EXPECT_EQ(table.VerbNotSlips(), (OrdinalSet{"sent"}));
  EXPECT_TRUE(table.VerbLemmas().empty());
  std::size_t seen = 0;
  for (const ToolTerms& row : table) seen += row.Name.empty() ? 0 : 1;
  EXPECT_EQ(seen, 2u);
  // An empty table reports no rows.
  EXPECT_EQ(TermTable({}, {}, std::vector<std::string>{}).Count(), 0u);
}

// A lemma set passed as a shared pointer is held as that same object. A plain list is gathered
// into a new set that is ordered and free of repeats, so its words equal the shared set's but the
// pointer differs.
TEST(TermTableTest, SharesALemmaSetAndCopiesAList) {
  const auto lemmas = std::make_shared<const WordLookup>(std::vector<std::string>{"make", "send"});
  const TermTable shared({}, {}, [] { return std::vector<std::string>{}; }, lemmas);
  EXPECT_EQ(shared.VerbLemmaSet(), lemmas);
  const TermTable copied({}, {}, {}, {"send", "make", "send"});
  EXPECT_NE(copied.VerbLemmaSet(), lemmas);
  // In ordinal order, each once.
  EXPECT_EQ(copied.VerbLemmas().Words(), lemmas->Words());
}

// The producer runs on first read, not at construction, and exactly once even when eight threads
// read together. Its "sent", "end", "sent" becomes a set of two. calls is atomic because the
// producer runs on a reader thread.
TEST(TermTableTest, NotSlipVerbsAreProducedOnceOnFirstRead) {
  std::atomic<int> calls = 0;
  const TermTable table({}, {}, [&] {
    ++calls;
    return std::vector<std::string>{"sent", "end", "sent"};
  }, nullptr);
  EXPECT_EQ(calls, 0);
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] { EXPECT_EQ(table.VerbNotSlips().size(), 2u); });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(calls, 1);
}

// A producer that throws leaves the words unfilled, so the next read calls it again. After it
// succeeds, the words keep the order given, and reading a copy makes no third call.
TEST(LazyWordsTest, GathersOnceAndRetriesAfterAnError) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's std::call_once never runs the callable again after it
  // threw: the retry would wait forever.
  GTEST_SKIP() << "std::call_once does not retry under ThreadSanitizer";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  // The same skip for compilers that report ThreadSanitizer through __has_feature rather than the
  // macro.
  GTEST_SKIP() << "std::call_once does not retry under ThreadSanitizer";
#endif
#endif
  int calls = 0;
  const LazyWords words([&] {
    if (++calls == 1) throw std::runtime_error("first try fails");
    return std::vector<std::string>{"b", "a"};
  });
  EXPECT_THROW((void)words.size(), std::runtime_error);
  EXPECT_EQ(words.Words(), (std::vector<std::string>{"b", "a"}));  // order as given
  EXPECT_TRUE(words.Contains("a"));
  const LazyWords copy = words;
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace kiv
