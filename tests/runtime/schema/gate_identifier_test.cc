/*
 * Checks that pascal_case turns a name into an identifier. Underscores, hyphens, points, spaces,
 * NUL and non-ASCII bytes split words and are dropped. A lower-case letter after a lower-case one
 * also starts a word. Each word's first letter is upper-cased and the rest kept, and a result that
 * would begin with a digit gets a V in front.
 */
#include "runtime/schema/gate_identifier.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

// input is a std::string so the NUL row can carry its embedded zero byte.
struct spelling_case {
  const char* name;
  std::string input;
  std::string identifier;
};

const std::array kSpellings = {
    spelling_case{"underscores", "user_is_admin", "UserIsAdmin"},
    spelling_case{"point and camel case", "user.isAdmin", "UserIsAdmin"},
    spelling_case{"inner capitals kept", "ABC-only", "ABCOnly"},
    spelling_case{"camel case", "userName", "UserName"},
    spelling_case{"two spaces", "a  b", "AB"},
    spelling_case{"leading digit", "2fa_passed", "V2faPassed"},
    spelling_case{"digit after separator", "_2fa", "V2fa"},
    spelling_case{"single digit", "9", "V9"},
    spelling_case{"digit inside word keeps next letter", "a2b", "A2b"},
    spelling_case{"non-ASCII separates and vanishes", "\xC3\xA9lan vital", "LanVital"},
    spelling_case{"empty", "", ""},
    spelling_case{"underscores alone", "___", ""},
    spelling_case{"hyphens alone", "--", ""},
    spelling_case{"NUL separates", std::string("a\0b", 3), "AB"},
};

TEST(GateIdentifier, SpellsNamesInPascalCase) {
  for (const spelling_case& row : kSpellings) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pascal_case(row.input), row.identifier);
  }
}

// Different spellings give the same identifier, so callers cannot tell such names apart by their
// identifiers.
TEST(GateIdentifier, SeparatorsAndFirstLetterCaseDoNotDistinguish) {
  EXPECT_EQ(pascal_case("a_b"), "AB");
  EXPECT_EQ(pascal_case("a-b"), "AB");
  EXPECT_EQ(pascal_case("A_b"), "AB");
}

}  // namespace
}  // namespace brenmoor
