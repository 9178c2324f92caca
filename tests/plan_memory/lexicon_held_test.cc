// What a lexicon holds once read, its word sets made, against the size of
// its text, over the shapes that hold the most per byte: one word with a
// million relatives, a million words of the fewest letters, and a million
// verbs of the fewest letters. Here rather
// than among the plan tests because malloc's count of bytes in use is the
// whole process's, and this program runs one test at a time.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <memory>
#include <string>

#include "plan/selection/near_word_index.h"
#include "plan/vocabulary/lexicon.h"
#include "tests/plan_memory/hostile_lexicons.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_HELD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KIV_HELD_SANITIZED 1
#endif
#endif

namespace kiv {
namespace {

// The words are held once in the lexicon's arena (about 1.5 times the text
// for these shapes) and its word list views them, with a hash index of
// positions beside (24 bytes a distinct word, which takes at least 7 bytes
// of text), the verb lemmas viewing them too: 3.9, 4.9 and 5.2 times the
// text as measured. Copying each word into two sets and a list took 20
// times, and the verb lemmas as a set of copies 9 times for the million
// verbs.
constexpr std::size_t kHeldPerTextByte = 6;

// With the near-word index the first search over the lexicon makes (a
// position and three bytes a word of at most two units that are not
// letters, groups of words alike in letters, and two filters of at most
// 4 MiB each, the second left out for all three): 4.0, 6.2 and 4.3 times
// the text as measured. Its map of positions, letter counts and a filter of
// 16 bits a string took 26 times for the million short words.
constexpr std::size_t kWithIndexPerTextByte = 8;

std::size_t InUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct Row {
  const char* name;
  std::string text;
  std::size_t words;
  std::size_t verb_lemmas;
};

std::array<Row, 3> Rows() {
  return {{
      {"one word with a million relatives", testing::HubLexiconText(1000), 1000 * 1000 + 1000 + 3, 2},
      {"a million words of the fewest letters", testing::ShortWordsLexiconText(1000 * 1000), 1000 * 1000 + 1, 2},
      {"a million verbs of the fewest letters", testing::ManyVerbsLexiconText(1000 * 1000), 1000 * 1000 + 2,
       1000 * 1000 + 2},
  }};
}

TEST(LexiconHeld, ASmallMultipleOfItsTextWhateverItsShape) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const std::size_t before = InUse();
    std::unique_ptr<Lexicon> lexicon = Lexicon::ReadText(row.text, row.name);
    // Every derived set a table over the lexicon makes.
    ASSERT_EQ(lexicon->Lookup().size(), row.words);
    ASSERT_EQ(lexicon->VerbLemmas().size(), row.verb_lemmas);
    const std::size_t in_use = InUse() - before;
    EXPECT_LE(lexicon->KeptBytes(), kHeldPerTextByte * row.text.size());
#ifndef KIV_HELD_SANITIZED
    // The allocator's own count, its overhead included.
    EXPECT_LE(in_use, kHeldPerTextByte * row.text.size());
#else
    (void)in_use;
#endif
  }
}

TEST(LexiconHeld, WithItsNearWordIndexASmallMultipleOfItsText) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const std::size_t before = InUse();
    std::unique_ptr<Lexicon> lexicon = Lexicon::ReadText(row.text, row.name);
    ASSERT_EQ(lexicon->Lookup().size(), row.words);
    // How long the index takes to make (under a second alone, 4 to 9 s
    // with a map of positions) is a benchmark's figure,
    // BM_ShortWordsLexiconWithIndex: a time bound here failed a sanitized
    // build on a loaded machine (56 s).
    const auto index = Selector::NearWordIndex::Of(lexicon->Lookup());
    const std::size_t in_use = InUse() - before;
    EXPECT_LE(lexicon->KeptBytes() + index->Bytes(), kWithIndexPerTextByte * row.text.size());
#ifndef KIV_HELD_SANITIZED
    EXPECT_LE(in_use, kWithIndexPerTextByte * row.text.size());
#else
    (void)in_use;
#endif
  }
}

}  // namespace
}  // namespace kiv
