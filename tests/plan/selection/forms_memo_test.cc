#include "plan/selection/forms_memo.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"

namespace kiv {
namespace {

using reading::FormsCache;

TEST(FormsCacheTest, KeepsWordsUpToItsBounds) {
  FormsCache cache;
  EXPECT_EQ(cache.Find("files"), nullptr);
  const auto* kept = cache.Add("files", {"files", "file"});
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(cache.Find("files"), kept);
  // A word already kept keeps its first forms and address.
  EXPECT_EQ(cache.Add("files", {"other"}), kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{"files", "file"}));
  // A long word is not kept.
  EXPECT_EQ(cache.Add(std::string(FormsCache::kMaxWordBytes + 1, 'a'), {"a"}), nullptr);
  EXPECT_NE(cache.Add(std::string(FormsCache::kMaxWordBytes, 'a'), {"a"}), nullptr);
  // Once full, nothing more is kept, and what was kept stays.
  for (std::size_t i = 0; i < FormsCache::kMaxWords; ++i) cache.Add("w" + std::to_string(i), {"w"});
  EXPECT_EQ(cache.Add("one more", {"one more"}), nullptr);
  EXPECT_EQ(cache.Find("files"), kept);
}

// Readings on several threads share the reader's cache and agree with the
// reader's own forms.
TEST(FormsCacheTest, ConcurrentReadingsAgreeWithTheForms) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  const std::vector<std::string> words{"files", "queries", "address", "ran", "tickets", "boxes", "status"};
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        reading::FormsMemo memo(reader);
        for (const auto& word : words) {
          if (memo.Of(word + std::to_string(round % 7)) != reader.Forms(word + std::to_string(round % 7))) ++wrong[t];
          if (memo.Of(word) != reader.Forms(word)) ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Within a call, the forms of the vocabulary's own words (function words,
// sense verbs, an irregular form) and of words only a turn brings agree with
// the reader's forms, in order, and so does the function-word test.
TEST(FormsMemoTest, FormsInACallAgreeWithTheReader) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  const std::vector<std::string> words{"the", "could", "please", "update", "set", "ran", "shows",
                                       "acme", "tickets", "customers", "running", "the"};
  for (int call = 0; call < 2; ++call) {
    const reading::CallForms forms(reader);
    reading::FormsMemo memo(reader);
    for (const std::string& word : words) {
      SCOPED_TRACE(word);
      EXPECT_EQ(memo.Of(word), reader.Forms(word));
      EXPECT_EQ(memo.ClosedClass(word), reader.ClosedClassWord(word));
    }
  }
}

// A reading of many words, some long: every entry keeps its word and its
// address as the memo grows, and a word met again finds its own entry.
TEST(FormsMemoTest, WhatIsKeptForAnOwnerLastsTheCallAndKeepsTheOwner) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  std::weak_ptr<const void> gone;
  {
    reading::FormsMemo call(reader);
    int made = 0;
    const auto make = [&made] {
      ++made;
      return std::make_shared<int>(made);
    };
    auto owner = std::make_shared<const int>(1);
    const std::shared_ptr<void> first = call.KeptFor(owner, make);
    {
      // A reading inside the call keeps in the call's memo.
      reading::FormsMemo reading(reader);
      EXPECT_EQ(reading.KeptFor(owner, make), first);
    }
    // Another owner, even one equal to the first, has its own.
    EXPECT_NE(call.KeptFor(std::make_shared<const int>(1), make), first);
    EXPECT_EQ(made, 2);
    gone = owner;
    owner.reset();
    EXPECT_FALSE(gone.expired());  // kept with what was made for it
    EXPECT_EQ(*std::static_pointer_cast<int>(first), 1);
  }
  EXPECT_TRUE(gone.expired());
}

TEST(FormsMemoTest, EntriesStayPutAsTheReadingGrows) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  reading::FormsMemo memo(reader);
  std::vector<std::string> words;
  for (int i = 0; i < 500; ++i) words.push_back("word" + std::to_string(i) + "s");
  words.push_back(std::string(5000, 'x'));  // longer than a block of text
  words.push_back(std::string(3000, 'y'));
  words.push_back("");
  std::vector<reading::FormsMemo::Entry*> entries;
  for (const std::string& word : words) entries.push_back(&memo.EntryOf(word));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(&memo.EntryOf(words[i]), entries[i]);
    EXPECT_EQ(entries[i]->word, words[i]);
  }
  EXPECT_EQ(memo.Of(words[7]), reader.Forms(words[7]));
  EXPECT_EQ(memo.Of(words[500]), reader.Forms(words[500]));
  // A nested memo on the same reader shares the entries.
  reading::FormsMemo nested(reader);
  EXPECT_EQ(&nested.EntryOf(words[3]), entries[3]);
}

// Kept segments are used while a Using lives, by nested memos too; other
// names are made; once it ends the memo makes its own again.
TEST(FormsMemoTest, KeptSegmentsWhileInForce) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  reading::NameSegments kept;
  const std::vector<std::string>& ticket = kept.Add("ticketId");
  EXPECT_EQ(ticket, (std::vector<std::string>{"ticket", "id"}));
  EXPECT_EQ(kept.Find("ticketId"), &ticket);
  EXPECT_EQ(kept.Find("dueDate"), nullptr);
  {
    // With no memo in force there is nothing to use them.
    const reading::FormsMemo::Using none(reader, kept);
    std::vector<std::string> scratch;
    EXPECT_EQ(reading::SegmentsOf(reader, "ticketId", scratch), ticket);
  }
  reading::FormsMemo memo(reader);
  {
    const reading::FormsMemo::Using in_force(reader, kept);
    reading::FormsMemo nested(reader);
    EXPECT_EQ(&nested.Segments("ticketId"), &ticket);
    EXPECT_EQ(memo.Segments("dueDate"), (std::vector<std::string>{"due", "date"}));
  }
  EXPECT_NE(&memo.Segments("ticketId"), &ticket);
  EXPECT_EQ(memo.Segments("ticketId"), ticket);
}

TEST(FormsMemoTest, SteadySetsAnswerAsTheSetsDo) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  OrdinalSet steady = {"invoice"};
  OrdinalSet other = {"ticket"};
  reading::FormsMemo memo(reader);
  {
    const reading::FormsMemo::Steady kept(reader, {&steady});
    EXPECT_TRUE(memo.Names("invoices", steady));  // by a form of the word
    EXPECT_FALSE(memo.Names("tickets", steady));
    EXPECT_TRUE(memo.Names("tickets", other));  // a set not kept is asked each time
    other.clear();
    EXPECT_FALSE(memo.Names("tickets", other));
    reading::FormsMemo nested(reader);
    EXPECT_TRUE(nested.Names("invoices", steady));
  }
  // Once it ends, what was kept goes with it: the set may change.
  steady.clear();
  EXPECT_FALSE(memo.Names("invoices", steady));
  {
    const reading::FormsMemo::Steady kept(reader, {&steady});
    EXPECT_FALSE(memo.Names("invoices", steady));
  }
}

}  // namespace
}  // namespace kiv
