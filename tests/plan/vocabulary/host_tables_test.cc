#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/errors.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

constexpr std::array<std::string_view, 4> kTermColumns{"kind", "from", "to", "agent"};
constexpr std::array<std::string_view, 4> kPhraseColumns{"kind", "phrase", "canonical",
                                                         "agent"};

using Row = HostVocabulary::TabRow;

std::vector<Row> Terms(std::optional<std::string_view> text) {
  return HostVocabulary::TabRows(text, "lexicon", kTermColumns);
}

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

}  // namespace
}  // namespace kiv
