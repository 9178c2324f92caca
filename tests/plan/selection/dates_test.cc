/*
 * Tests the reader's date recognisers: whole-token numeric dates, days, years and numbers,
 * multi-word single dates, and dates and ranges with their lead and trail punctuation. Further
 * tests cover the role word before a date and which parameter names count as dates. Lengths are
 * counted in tokens, and 0 means no date starts at the given position.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Tokens;
using testing_support::Views;
using Reader = Selector::Reader;

struct WordCase {
  const char* word;
  bool expected;
};

TEST(DatesTest, NumericDates) {
  // The array size must equal the row count: fewer rows than the size leaves trailing rows with a
  // null word.
  const std::array<WordCase, 17> cases{{
      {"2024-05-01", true},
      {"2024-05-01t10:30", true},
      {"1/5/24", true},
      {"01.05.2024", true},
      {"12/05/2024", true},
      {"2024-5-1", false},
      {"2024/05-01", false},
      {"1/5/2024/1", false},
      {"12/05", false},
      {"12:30", false},
      {"20240501", false},
      {"1//2024", false},
      {"2024-05-t", false},        // the time part needs a whole date
      {"2024.05.01t10", false},    // only an ISO date has a time part
      {"1.5.2024x", false},
      {"", false},
      {"1\xC2\xA7" "5/2024", false},  // a non-ASCII character is no separator
  }};
  // Accepted: ISO dates with two-digit month and day and an optional "t" time, and day/month/year
  // with "/" or "." and a two- or four-digit year. Mixed separators, extra parts or a missing year
  // fail.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Reader::IsNumericDate(row.word), row.expected);
  }
}

TEST(DatesTest, DaysYearsAndNumbers) {
  const std::array<WordCase, 12> days{{
      {"1", true}, {"01", true}, {"31", true}, {"1st", true}, {"22nd", true}, {"3rd", true},
      {"1th", true}, {"0", false}, {"32", false}, {"st", false}, {"101", false}, {"00", false},
  }};
  // A suffix is not matched to its number ("1th" passes), but a day must lie in 1 to 31 ("00" and
  // "32" fail).
  for (const auto& row : days) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Reader::IsDay(row.word), row.expected);
  }
  const std::array<WordCase, 6> years{{
      {"1999", true}, {"2024", true}, {"1899", false}, {"2100", false}, {"24", false}, {"20x4", false},
  }};
  // By these rows a year has four digits, with 1899 and 2100 both rejected.
  for (const auto& row : years) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Reader::IsYear(row.word), row.expected);
  }
  // Leading zeros are allowed; an empty token or one with a letter is not a number.
  EXPECT_TRUE(Reader::IsNumber("0042"));
  EXPECT_FALSE(Reader::IsNumber(""));
  EXPECT_FALSE(Reader::IsNumber("4a"));
}

TEST(DatesTest, SingleDates) {
  struct Case {
    const char* words;
    int at;
    int expected;
  };
  const std::array<Case, 15> cases{{
      {"may", 0, 0},
      {"may 32", 0, 0},
      {"may 5", 0, 2},
      {"may 5 2024", 0, 3},
      {"may 2024", 0, 2},
      {"5 may", 0, 2},
      {"5th of may 2024", 0, 4},
      {"5 of june", 0, 3},
      {"3 days ago", 0, 3},
      {"3 days", 0, 0},
      {"next week", 0, 2},
      {"last 3 days", 0, 3},
      {"today", 0, 1},
      {"2024-05-01", 0, 1},
      {"show today", 2, 0},  // at the end of the turn
  }};
  // A month alone is no date, but a month with a day or year is: "may 5 2024" spans 3. "3 days"
  // needs "ago" to count. In "show today", position 2 is already past the last token, so the
  // result is 0.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.words);
    EXPECT_EQ(EnglishReader().SingleDate(Views(Tokens(row.words)), row.at), row.expected);
  }
}

// DateAt returns the total length of a date or range at the position. For "from may 1 to may 5" it
// returns 6 tokens: the first date ends before index 3 ("to") and the second starts at 4 ("may").
TEST(DatesTest, DatesAndRanges) {
  struct Case {
    const char* name;
    std::vector<std::string> words, leads, trails;
    int at;
    int length, first_end, second_start;
    bool range;
  };
  const std::vector<Case> cases{
      {"a range of two dates", Tokens("from may 1 to may 5"), {}, {}, 0, 6, 3, 4, true},
      {"a bare day before a month", Tokens("between 3 and 5 june"), {}, {}, 0, 5, -1, -1, true},
      {"a bare day needs a month after it", Tokens("from 3 to 5"), {}, {}, 0, 0, -1, -1, false},
      {"from today is no range", Tokens("from today"), {}, {}, 0, 0, -1, -1, false},
      {"today after from", Tokens("from today"), {}, {}, 1, 1, -1, -1, false},
      {"a date never spans a comma", Tokens("may 5 2024"), {"", "", ""}, {"", ",", ""}, 0, 0, -1, -1, false},
      {"a lead inside a date breaks it", Tokens("may 5"), {"", "("}, {"", ""}, 0, 0, -1, -1, false},
      {"a failed range leaves its out-values", Tokens("from may 1 until"), {}, {}, 0, 0, -1, -1, false},
      {"a range whose end is cut falls back", Tokens("from may 1 to may 5"), {"", "", "", "", "", ""},
       {"", "", ";", "", "", ""}, 0, 0, -1, -1, false},
      {"a single date after a failed range", Tokens("may 1 to june"), {}, {}, 0, 2, -1, -1, false},
      // Reading ahead never passes the end of the turn.
      {"an opener ends the turn", Tokens("from"), {}, {}, 0, 0, -1, -1, false},
      {"a range cut after its joiner", Tokens("between 3 and"), {}, {}, 0, 0, -1, -1, false},
      {"a day whose month is cut off", Tokens("5th of"), {}, {}, 0, 0, -1, -1, false},
      {"a position past the end", Tokens("may 5"), {}, {}, 4, 0, -1, -1, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> leads = row.leads, trails = row.trails;
    // Rows with no punctuation give no leads or trails; resizing pads them with empty strings, one
    // per word.
    leads.resize(row.words.size());
    trails.resize(row.words.size());
    // Starting the out-values at 7 and true shows that DateAt writes all three, -1 and false when
    // there is no range.
    int first_end = 7, second_start = 7;
    bool range = true;
    EXPECT_EQ(EnglishReader().DateAt(Views(row.words), Views(leads), Views(trails), row.at, first_end, second_start,
                                      range), row.length);
    EXPECT_EQ(first_end, row.first_end);
    EXPECT_EQ(second_start, row.second_start);
    EXPECT_EQ(range, row.range);
  }
}

TEST(DatesTest, RoleBefore) {
  struct Case {
    const char* words;
    int at;
    const char* role;
  };
  const std::array<Case, 11> cases{{
      {"as of today", 2, "as"},
      {"as at today", 2, "as"},
      {"on may 5", 1, "as"},
      {"by may 5", 1, "to"},
      {"until may 5", 1, "to"},
      {"since may 5", 1, "from"},
      {"after may 5", 1, "from"},
      {"at may 5", 1, ""},
      {"of may 5", 1, ""},
      {"today", 0, ""},
      {"on monday", 1, "as"},
  }};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.words);
    // The role comes from the words just before the date. "as of", "as at" and "on" give "as";
    // "by" and "until" give "to"; "since" and "after" give "from". "at" or "of" alone gives no
    // role.
    EXPECT_EQ(Reader::RoleBefore(Views(Tokens(row.words)), row.at), row.role);
  }
}

TEST(DatesTest, DateParameters) {
  const std::array<WordCase, 10> cases{{
      {"startDate", true},
      {"created_at", true},
      {"createdAt", true},
      {"asof", true},
      {"since", true},
      {"at", false},
      {"as_of", false},
      {"dateline", false},
      {"ticketId", false},
      {"", false},
  }};
  // Both checks must agree on each row. A Date suffix, "_at" or "At", "asof" and "since" count as
  // dates; "at", "as_of" and "dateline" do not.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(EnglishReader().IsDateParameter(row.word), row.expected);
    EXPECT_EQ(EnglishReader().DateParameter(row.word), row.expected);
  }
}

}  // namespace
}  // namespace kiv
