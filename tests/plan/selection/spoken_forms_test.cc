#include "plan/selection/spoken_forms.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"

namespace kiv {
namespace {

// A clause answers alike whether it is walked for each row or indexed once:
// where a row's terms stand, under a determiner or not, and how many tokens
// speak them, a token counted at every place it stands and once however
// many of the terms it has.
TEST(SpokenFormsTest, TheIndexAnswersAsTheWalk) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  reading::FormsMemo memo(reader);
  // 0 send 1 the 2 files 3 and 4 the 5 file 6 to 7 my 8 file 9 share
  // 10 then 11 send 12 reports 13 and 14 a 15 report 16 file
  const std::vector<std::string> tokens = testing_support::Tokens(
      "send the files and the file to my file share then send reports and a report file");
  const std::vector<reading::FormsMemo::Entry*> entries = memo.EntriesOf(tokens);
  using Places = std::pair<int, int>;
  struct Row {
    const char* name;
    std::vector<std::string> terms;  // ordinal order, as a row's terms
    Places at, undetermined;
    int tokens;  // speaking the terms
    int open;    // of those, not function words
  };
  const std::array<Row, 6> rows = {{
      {"one term, a plural and a word met thrice", {"file"}, {2, 16}, {16, 16}, 4, 4},
      {"a token with two of the forms counts once", {"file", "files"}, {2, 16}, {16, 16}, 4, 4},
      {"the first and last over two terms", {"report", "send"}, {0, 15}, {0, 12}, 4, 4},
      {"a word after a noun is not determined", {"share"}, {9, 9}, {9, 9}, 1, 1},
      {"function words", {"and", "the"}, {1, 13}, {1, 13}, 4, 0},
      {"a term not spoken", {"parcel"}, {-1, -1}, {-1, -1}, 0, 0},
  }};
  for (const int walked : {0, 1000}) {
    reading::SpokenForms spoken(memo, tokens, entries, walked);
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (walked == 0 ? ", indexed" : ", walked"));
      EXPECT_EQ(spoken.Positions(r.terms, false), r.at);
      EXPECT_EQ(spoken.Positions(r.terms, true), r.undetermined);
      const auto anyTerm = [](const std::string&) { return true; };
      EXPECT_EQ(spoken.Count({&r.terms}, anyTerm, [](reading::FormsMemo::Entry&) { return true; }), r.tokens);
      EXPECT_EQ(spoken.Count({&r.terms}, anyTerm,
                             [&](reading::FormsMemo::Entry& e) { return !memo.ClosedClass(e); }),
                r.open);
    }
    // Terms of two lists, a token having one of each counted once; and only
    // the terms kept.
    const std::vector<std::string> files = {"file"};
    const std::vector<std::string> both = {"file", "files"};
    EXPECT_EQ(spoken.Count({&files, &both}, [](const std::string&) { return true; },
                           [](reading::FormsMemo::Entry&) { return true; }),
              4);
    const std::vector<std::string> actions = {"file", "send"};
    EXPECT_EQ(spoken.Count({&actions}, [](const std::string& term) { return term == "send"; },
                           [](reading::FormsMemo::Entry&) { return true; }),
              2);
  }
}

}  // namespace
}  // namespace kiv
