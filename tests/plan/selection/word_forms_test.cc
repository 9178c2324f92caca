/*
 * Pins down the word-level helpers of WordForms through table-driven cases. They cover splitting
 * identifiers into lowercase segments and the Spoken rendering built from them, the suffix rules
 * for singular and plural, and the ordered candidate forms with their early-stopping visitor. The
 * Spine of a sentence and the closed-class test are checked last.
 */
#include "plan/selection/word_forms.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

using Words = std::vector<std::string>;

TEST(WordFormsTest, Segments) {
  struct Row {
    std::string name;
    Words segments;
  };
  // Splits fall at underscores, dots, hyphens and each ASCII capital, so "URL" gives three
  // one-letter segments. A digit stays with its letters, a blank does not split, and empty pieces
  // from leading or trailing separators are dropped.
  const std::array<Row, 12> rows = {{
      {"", {}},
      {"__", {}},
      {"A", {"a"}},
      {"pageSize", {"page", "size"}},
      {"page_size", {"page", "size"}},
      {"URL", {"u", "r", "l"}},
      {"item2Id", {"item2", "id"}},
      {"api.item-id", {"api", "item", "id"}},
      {"page size", {"page size"}},
      {"\xC3\x89t\xC3\xA9", {"\xC3\x89t\xC3\xA9"}},  // non-ASCII capitals neither split nor lower
      {"createInvoice", {"create", "invoice"}},
      {"-Trailing_", {"trailing"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WordForms::Segments(row.name), row.segments);
    // Spoken, made without the segments, is them joined by blanks, the
    // first one skipped or not.
    for (const bool skip_first : {false, true}) {
      std::string joined;
      for (std::size_t i = skip_first ? 1 : 0; i < row.segments.size(); ++i)
        joined += (joined.empty() ? "" : " ") + row.segments[i];
      EXPECT_EQ(WordForms::Spoken(row.name, skip_first), joined);
    }
  }
  EXPECT_EQ(WordForms::Spoken("create_invoice"), "create invoice");
  EXPECT_EQ(WordForms::Spoken("createInvoice"), "create invoice");
  EXPECT_EQ(WordForms::Spoken("create_invoice", true), "invoice");
  EXPECT_EQ(WordForms::Spoken("create", true), "");
}

TEST(WordFormsTest, SingularAndPlural) {
  struct Row {
    std::string word, singular;
  };
  // These are suffix rules, not a dictionary: "ies" becomes "y" even in "series" and "movies", and
  // "sizes" loses "es". Words ending in "ss", "us" or "is" are kept, as are short ones such as
  // "gas" and "yes". An upper-case word comes back unchanged.
  const std::array<Row, 18> singulars = {{
      {"queries", "query"}, {"series", "sery"},    {"classes", "class"}, {"matches", "match"},
      {"boxes", "box"},     {"sizes", "siz"},      {"address", "address"}, {"status", "status"},
      {"analysis", "analysis"}, {"tables", "table"}, {"buses", "buse"},  {"bus", "bus"},
      {"gas", "gas"},       {"yes", "yes"},        {"sis", "sis"},       {"FILES", "FILES"},
      {"movies", "movy"},   {"indexes", "index"},
  }};
  for (const Row& row : singulars) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(WordForms::Singular(row.word), row.singular);
  }
  // A word already ending in "s" is left alone, and "ch", "x" and "z" take "es". A consonant
  // before a final "y" gives "ies"; anything else gets "s", even a lone "y" or the empty string.
  const std::array<Row, 10> plurals = {{
      {"files", "files"}, {"status", "status"}, {"church", "churches"}, {"key", "keys"},
      {"city", "cities"}, {"box", "boxes"},     {"quiz", "quizes"},     {"query", "queries"},
      {"y", "ys"},        {"", "s"},
  }};
  for (const Row& row : plurals) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(WordForms::Plural(row.word), row.singular);
  }
}

TEST(WordFormsTest, FormsInOrder) {
  struct Row {
    std::string token, irregular;
    Words forms;
  };
  // The token always comes first and an irregular base second. The remaining entries are stripped
  // and singular forms, with repeats of earlier entries left out; for "Files" the lowercased form
  // precedes the capitalised one.
  const std::array<Row, 8> rows = {{
      {"files", "", {"files", "file"}},
      {"queries", "", {"queries", "queri", "query"}},
      {"address", "", {"address"}},
      {"Files", "", {"Files", "file", "File"}},
      {"bus", "", {"bus"}},
      {"boss", "", {"boss"}},
      {"cookies", "", {"cookies", "cooki", "cooky"}},
      {"sent", "send", {"sent", "send"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(WordForms::Forms(row.token, row.irregular), row.forms);
  }
  // The irregular base is compared with nothing, so it may repeat as the stem.
  EXPECT_EQ(WordForms::Forms("running", "run"), (Words{"running", "run", "run"}));
}

// The visitor stops at the first form the callback accepts and reports a find, so the callback
// runs once here.
TEST(WordFormsTest, FormsStopWhenTheCallerDoes) {
  int seen = 0;
  const bool found = WordForms::VisitForms("files", "", [&](std::string_view form) {
    ++seen;
    return form == "files";
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(seen, 1);
}

// The spine is the leading words up to a clause opener such as "if". It is empty when the sentence
// starts with one such as "when".
TEST(WordFormsTest, Spine) {
  EXPECT_EQ(WordForms::Spine(Words{"delete", "it", "if", "it", "is", "old"}),
            (Words{"delete", "it"}));
  EXPECT_EQ(WordForms::Spine(Words{"when", "it", "is", "old", "delete", "it"}), Words{});
  EXPECT_EQ(WordForms::Spine(Words{"list", "files"}), (Words{"list", "files"}));
}

// The match is case-sensitive, so "The" fails, and the volitional words passed in count as
// closed-class too.
TEST(WordFormsTest, IsClosedClass) {
  const Words volitional = {"have", "has", "got", "going", "wanna"};
  for (std::string_view word : {"the", "all", "please", "into", "whos", "going", "wanna"})
    EXPECT_TRUE(WordForms::IsClosedClass(word, volitional)) << word;
  for (std::string_view word : {"first", "not", "The", "invoice", ""})
    EXPECT_FALSE(WordForms::IsClosedClass(word, volitional)) << word;
}

}  // namespace
}  // namespace kiv
