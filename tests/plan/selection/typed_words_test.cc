/*
 * Checks that reading::TypedWords answers Literal, IsFragment and Occurrences exactly as the
 * reader and the Marks give them when asked directly. It is built once over a reader and a Marks
 * text, and is tested with one copy of a mixed sentence, with twelve copies, and with no Marks at
 * all.
 */
#include "plan/selection/typed_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;

// The index of a long text answers as the search of the whole text does.
TEST(TypedWordsTest, AgreesWithTheMarksOnShortAndLongTexts) {
  const std::string sentence =
      "Set User-ID to 5, then the user id; caf\u00E9 Caf\u00E9\u00A0x_y a/b \u00B6title \u00A70 Mission "
      "mission (aside) \U0001F600smile \u2021 ";
  const std::vector<std::string> tokens{"set",   "user",   "id",    "caf\u00E9", "x",      "y",     "a",
                                        "b",     "\u00B6title", "\u00A70", "mission", "aside", "smile",
                                        "absent", "",      "\u2021", "to 5",     "then"};
  // One copy and twelve copies give a short and a long text, and both are held to the same
  // answers.
  for (int copies : {1, 12}) {
    Selector::Reader::Marks marks;
    for (int i = 0; i < copies; ++i) marks.Text += sentence;
    SCOPED_TRACE(marks.Text.size());
    reading::TypedWords typed(EnglishReader(), &marks);
    for (const auto& token : tokens) {
      SCOPED_TRACE(token);
      EXPECT_EQ(typed.Literal(token), EnglishReader().Literal(token, &marks));
      EXPECT_EQ(typed.IsFragment(token), marks.IsFragment(token));
      const auto& offsets = typed.Occurrences(token);
      // Only the first offset is compared, because Find gives a single position while Occurrences
      // lists every match of the token.
      if (marks.Find(token) == std::string::npos) {
        EXPECT_TRUE(offsets.empty());
      } else {
        ASSERT_FALSE(offsets.empty());
        EXPECT_EQ(offsets.front(), marks.Find(token));
      }
    }
    // "Mission" and "mission" in every copy; "user" twice, once in User-ID.
    EXPECT_EQ(typed.Occurrences("mission").size(), 2u * static_cast<std::size_t>(copies));
    EXPECT_EQ(typed.Occurrences("user").size(), 2u * static_cast<std::size_t>(copies));
  }
  // With a null Marks pointer the leading mark is still stripped from a literal, and no word
  // counts as a fragment.
  reading::TypedWords none(EnglishReader(), nullptr);
  EXPECT_EQ(none.Literal("\u00B6title"), "title");
  EXPECT_FALSE(none.IsFragment("user"));
}

}  // namespace
}  // namespace kiv
