/*
 * Tests for reading a host's tab-separated term and phrase tables. TabRows takes the first
 * nonblank line as the header and turns each later nonblank line into a row keyed by header name,
 * and it refuses a header that lacks any column the table needs. Parse runs both tables through
 * TabRows, then checks each row as a term or phrase and names a bad one by its data-row index, as
 * "/terms/1/kind". A header fault in either table is raised before any row of either table is
 * checked.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/errors.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

// The columns each table needs; when several are missing, the error names the first one in this
// order.
constexpr std::array<std::string_view, 4> kTermColumns{"kind", "from", "to", "agent"};
constexpr std::array<std::string_view, 4> kPhraseColumns{"kind", "phrase", "canonical",
                                                         "agent"};

using Row = HostVocabulary::TabRow;

// Reads the text as the "lexicon" table with the term columns, so error messages begin "lexicon:
// ".
std::vector<Row> Terms(std::optional<std::string_view> text) {
  return HostVocabulary::TabRows(text, "lexicon", kTermColumns);
}

// Blank lines are skipped anywhere, even before the header. In the any-order case the header " to
// \t agent\tkind\tfrom\textra" is trimmed to five names, so "get\t\taction\tfetch\tignored" gives
// to=get, kind=action and from=fetch. The empty agent cell is left out and "extra" is not a needed
// column, so it is dropped. A last line with no newline is still read.
TEST(TabRowsTest, ReadsDataRowsUnderTheHeader) {
  struct Case {
    const char* name;
    std::optional<std::string_view> text;
    std::vector<Row> rows;
  };
  const std::array<Case, 11> cases{{
      {"absent text", std::nullopt, {}},
      {"empty text", "", {}},
      {"only blank lines need no header", "\n  \t\n\f\v\r\n", {}},
      {"only a header", "kind\tfrom\tto\tagent\n", {}},
      {"one row",
       "kind\tfrom\tto\tagent\naction\tfetch\tget\tops\n",
       {{{"agent", "ops"}, {"from", "fetch"}, {"kind", "action"}, {"to", "get"}}}},
      {"columns in any order, padded header cells, byte-order mark",
       "\xEF\xBB\xBF to \t agent\tkind\tfrom\textra\nget\t\taction\tfetch\tignored",
       {{{"from", "fetch"}, {"kind", "action"}, {"to", "get"}}}},
      {"carriage returns read as nothing",
       "kind\tfrom\tto\tagent\r\nterm\tbug\tissue\t*\r\n",
       {{{"agent", "*"}, {"from", "bug"}, {"kind", "term"}, {"to", "issue"}}}},
      {"cells are trimmed and empty ones left out",
       "kind\tfrom\tto\tagent\n term \t bug \t\t \n",
       {{{"from", "bug"}, {"kind", "term"}}}},
      {"fewer cells than the header",
       "kind\tfrom\tto\tagent\nterm\n",
       {{{"kind", "term"}}}},
      {"a line with only unnamed cells still makes an empty row",
       "kind\tfrom\tto\tagent\tnote\n\t\t\t\tsomething\n",
       {Row{}}},
      {"a repeated header name: the first cell counts, blank lines anywhere",
       "\n\nkind\tfrom\tto\tagent\tkind\n\naction\tfetch\tget\t\tterm\n",
       {{{"from", "fetch"}, {"kind", "action"}, {"to", "get"}}}},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Terms(row.text), row.rows);
  }
}

// A leading "#" is not a comment marker: the first cell reads as "# kind", so no "kind" column is
// found. In the last case, agent, kind and phrase are present, so the first missing column in
// table order is canonical.
TEST(TabRowsTest, RefusesAHeaderWithoutEveryColumn) {
  struct Case {
    const char* name;
    std::string_view text;
    std::span<const std::string_view> columns;
    const char* table;
    const char* message;
  };
  const std::array<Case, 4> cases{{
      {"a commented first line is a header", "# kind\tfrom\tto\tagent\n", kTermColumns,
       "lexicon", "lexicon: the header has no 'kind' column"},
      {"header names are case-sensitive", "kind\tFrom\tto\tagent\n", kTermColumns, "lexicon",
       "lexicon: the header has no 'from' column"},
      {"the agent column is needed even unused", "kind\tfrom\tto\nterm\ta\tb\n", kTermColumns,
       "lexicon", "lexicon: the header has no 'agent' column"},
      {"the first missing column in table order", "agent\tkind\tphrase\n", kPhraseColumns,
       "phrase table", "phrase table: the header has no 'canonical' column"},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      HostVocabulary::TabRows(row.text, row.table, row.columns);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      EXPECT_STREQ(error.what(), row.message);
    }
  }
}

// An absent term table and an empty phrase table both give no rows, and the rest is the English
// default with both switches on.
TEST(HostTablesParseTest, NoTablesGiveTheEnglishDefault) {
  const auto vocabulary = HostVocabulary::Parse(std::nullopt, "");
  EXPECT_TRUE(vocabulary->Terms().empty());
  EXPECT_TRUE(vocabulary->Phrases().empty());
  EXPECT_FALSE(vocabulary->Senses().empty());
  // A client vocabulary without settings turns both switches on, as the
  // English constructor does.
  EXPECT_EQ(vocabulary->Canonical(), HostVocabulary(true).Canonical());
}

// Rows keep their table order. An empty agent cell becomes "*", as a new HostTerm's default does.
TEST(HostTablesParseTest, RowsBecomeTermsAndPhrases) {
  const auto vocabulary = HostVocabulary::Parse(
      "kind\tfrom\tto\tagent\naction\tfetch\tget\t\nterm\tbug\tissue\tops\n",
      "kind\tphrase\tcanonical\tagent\nframing\twould you kindly\t\t\n");
  ASSERT_EQ(vocabulary->Terms().size(), 2u);
  EXPECT_EQ(vocabulary->Terms()[0].Kind(), "action");
  EXPECT_EQ(vocabulary->Terms()[0].From(), "fetch");
  EXPECT_EQ(vocabulary->Terms()[0].To(), "get");
  EXPECT_EQ(vocabulary->Terms()[0].Agent(), "*");  // an empty agent cell: every agent
  EXPECT_EQ(vocabulary->Terms()[1].Agent(), "ops");
  ASSERT_EQ(vocabulary->Phrases().size(), 1u);
  EXPECT_EQ(vocabulary->Phrases()[0].Phrase(), "would you kindly");
}

// The index counts only data rows. In the first case, blank lines before the header and between
// rows don't count, so the "verb" row is /terms/1. A row that names no needed cell fails on kind
// first. A missing "to" or a framing phrase that has a canonical form fails on the whole row, with
// no field in the path. A non-ASCII byte fails on the field that holds it.
TEST(HostTablesParseTest, RefusedRowsAreNamedByTheirDataRowPosition) {
  struct Case {
    const char* name;
    std::optional<std::string_view> terms;
    std::optional<std::string_view> phrases;
    const char* message_start;
  };
  const std::array<Case, 5> cases{{
      {"a term kind that is not allowed, after blank lines",
       "\nkind\tfrom\tto\tagent\n\naction\ta\tb\t\n\nverb\tc\td\t\n", std::nullopt,
       "/terms/1/kind: "},
      {"a row with no named cell has no kind", "kind\tfrom\tto\tagent\textra\n\t\t\t\tx\n",
       std::nullopt, "/terms/0/kind: "},
      {"a term row without a to", "kind\tfrom\tto\tagent\nterm\tbug\n", std::nullopt,
       "/terms/0: "},
      {"a framing phrase with a canonical form", std::nullopt,
       "kind\tphrase\tcanonical\tagent\nframing\tcan you\tplease\n", "/phrases/0: "},
      {"a value that is not printable ASCII", "kind\tfrom\tto\tagent\nterm\tcaf\xC3\xA9\tcafe\n",
       std::nullopt, "/terms/0/from: "},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      HostVocabulary::Parse(row.terms, row.phrases);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      EXPECT_TRUE(std::string_view(error.what()).starts_with(row.message_start)) << error.what();
    }
  }
}

// The term table has a bad "verb" row, yet the phrase table's header fault is what gets raised,
// because both headers are read before any row is checked.
TEST(HostTablesParseTest, AHeaderFaultComesBeforeAnyRow) {
  try {
    HostVocabulary::Parse("kind\tfrom\tto\tagent\nverb\ta\tb\n", "kind\tphrase\tagent\n");
    FAIL() << "accepted";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "phrase table: the header has no 'canonical' column");
  }
}

}  // namespace
}  // namespace kiv
