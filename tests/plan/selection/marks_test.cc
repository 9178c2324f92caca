/*
 * Tests the marker of Selector::Reader. MarkReferences rewrites an utterance so that identifiers,
 * numbers, quoted or labelled values and dates become indexed marks: § for a reference, ‡ for a
 * span, ¤ for a date, and ¶ in front of a label word. It records each typed literal with its date
 * role and, for a range, the range's two halves. The later tests cover the predicates that
 * recognise mark tokens, and Literal and Recover, which give back a word as it was typed. They
 * also cover fragment and Find searches over the marked text with their two static counters,
 * WordParts' small helpers and Shaped's cutting of typed words.
 */
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/marks.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Words;
using Reader = Selector::Reader;

// A small catalogue: close_ticket(ticketId), show_order(orderId),
// rename_report(title), set_status(status, name).
struct Catalogue {
  // A shaped word becomes a reference when one of these nouns stands next to it ("close ticket
  // foo-bar"). Without such a noun it stays a word.
  OrdinalSet objects = Words({"ticket", "order", "report", "status", "file"});
  // Declared terms are never marked. Because "march" is here, "show march 5" marks only the 5, not
  // a date.
  OrdinalSet declared = Words({"close", "show", "rename", "set", "open", "ticket", "order", "report", "status",
                               "file", "tickets", "mp3", "march"});
  OrdinalSet names = Words({"close_ticket", "ticketid", "show_order", "orderid", "title", "status", "name"});
  OrdinalSet parameter_words = Words({"ticket", "id", "ticketid", "order", "orderid", "title", "status", "name"});
  OrdinalSet heads = Words({"id", "title", "status", "name"});
};

// Literal i is the text behind mark index i. before_noun holds the indices of marks written before
// their noun.
struct MarkCase {
  const char* name;
  const char* utterance;
  const char* text;
  std::vector<std::string> literals;
  std::vector<std::string> roles = {};
  std::set<int> before_noun = {};
};

// Every row is checked against the default Catalogue unless one is passed.
void Check(const MarkCase& row, const Catalogue& catalogue = Catalogue()) {
  SCOPED_TRACE(row.name);
  const Reader::Marks marks = EnglishReader().MarkReferences(row.utterance, catalogue.objects, catalogue.declared,
                                                             catalogue.names, catalogue.parameter_words,
                                                             catalogue.heads);
  EXPECT_EQ(marks.Text, row.text);
  EXPECT_EQ(marks.Literals, row.literals);
  // Every literal has a role and a slot for range halves, whether or not the row states roles.
  ASSERT_EQ(marks.Roles.size(), marks.Literals.size());
  ASSERT_EQ(marks.Halves.size(), marks.Literals.size());
  // An empty roles list means roles are not checked. That is why a date row with no role writes
  // {""} rather than {}.
  if (!row.roles.empty()) {
    EXPECT_EQ(marks.Roles, row.roles);
  }
  EXPECT_EQ(marks.BeforeNoun, row.before_noun);
}

// The same literal typed twice reuses its index. Spellings that differ only in case get separate
// indices. Surrounding brackets and a full stop stay outside the mark.
TEST(MarksTest, References) {
  const std::vector<MarkCase> cases{
      {"an identifier after its object", "close ticket ABC-123", "close ticket \u00A70", {"ABC-123"}},
      {"a number after its object", "show order 4711", "show order \u00A70", {"4711"}},
      {"the same identifier twice", "close ABC-123 and ABC-123 again", "close \u00A70 and \u00A70 again",
       {"ABC-123"}},
      {"identifiers that differ in case keep their spellings", "close ABC-1 and abc-1",
       "close \u00A70 and \u00A71", {"ABC-1", "abc-1"}},
      {"a reference before its noun", "close the ABC-123 ticket", "close the \u00A70 ticket", {"ABC-123"}, {}, {0}},
      {"a comma breaks tightness", "close ABC-123, ticket", "close \u00A70, ticket", {"ABC-123"}},
      {"a plain word stays a word", "close the ticket now", "close the ticket now", {}},
      {"a shaped word with no noun stays a word", "close foo-bar", "close foo-bar", {}},
      {"a shaped word named by its object", "close ticket foo-bar", "close ticket \u00A70", {"foo-bar"}},
      {"a declared term is no reference", "play mp3", "play mp3", {}},
      {"a digit makes a reference even beside a term", "show order-2", "show \u00A70", {"order-2"}},
      {"an inner point", "open file notes.txt", "open file \u00A70", {"notes.txt"}},
      {"leads and trails stay around the mark", "close (ABC-123).", "close (\u00A70).", {"ABC-123"}},
      {"a camel-cased name before an object", "open the myReport report", "open the \u00A70 report", {"myReport"},
       {}, {0}},
      {"a camel-cased name after a content word", "open myReport report", "open myReport report", {}},
  };
  for (const auto& row : cases) Check(row);
}

// Quotes stay around the ‡ mark. A value after "name:" runs to the full stop, or to the end of the
// turn. "name=Zephyr" comes back with blanks around "=". After "is", only a capitalised word that
// is no declared term, and whose stem is none, becomes a span.
TEST(MarksTest, QuotedLiteralsAndSpans) {
  const std::vector<MarkCase> cases{
      {"a quoted title", "rename it to \"Quarterly report\"", "rename it to \"\u20210\"", {"Quarterly report"}},
      {"a single quoted word", "rename it to 'Draft'", "rename it to '\u20210'", {"Draft"}},
      {"a quoted declared term stays a word", "open \"tickets\"", "open \"tickets\"", {}},
      {"a label with a colon", "name: Buy milk. Then send it", "\u00B6name: \u20210. Then send it",
       {"Buy milk"}},
      {"a parameter word that is no label word", "title: Buy milk. Then send it",
       "title: \u20210. Then send it", {"Buy milk"}},
      {"a label with an equals sign", "name=Zephyr", "\u00B6name = \u20210", {"Zephyr"}},
      {"a label with is", "name is Zephyr", "\u00B6name is \u20210", {"Zephyr"}},
      {"a lower-case word after is stays a word", "status is open", "status is open", {}},
      {"a capitalised value after is", "status is Pending", "status is \u20210", {"Pending"}},
      {"a value whose stem is a declared term", "status is Closed", "status is Closed", {}},
      {"a capitalised declared term after is", "status is Open", "status is Open", {}},
      {"a span to the end of the turn", "name: Buy milk", "\u00B6name: \u20210", {"Buy milk"}},
      {"a span closes the quote it opened", "name: say 'hi'", "\u00B6name: \u20210'", {"say 'hi'"}},
      {"an apostrophe evens the quotes", "name: it's 'done'", "\u00B6name: \u20210'", {"it's 'done"}},
      {"a numbered value after a label is a reference", "id: 4711", "\u00B6id: \u00A70", {"4711"}},
  };
  for (const auto& row : cases) Check(row);
}

// "since" gives the role "from" and "as of" gives "as". A range is kept as one literal with the
// role "range". A numeric form right after its object is a reference, not a date.
TEST(MarksTest, Dates) {
  const std::vector<MarkCase> cases{
      {"a date with its role", "show orders since may 5", "show orders since \u00A40", {"may 5"}, {"from"}},
      {"a range", "show orders from May 1 to May 5", "show orders \u00A40", {"from May 1 to May 5"},
       {"range"}},
      {"a number after its object is no date", "show order 12/05", "show order \u00A70", {"12/05"}},
      {"a numeric date with no object", "show 12/05/2024", "show \u00A40", {"12/05/2024"}, {""}},
      {"as of", "show status as of today.", "show status as of \u00A40.", {"today"}, {"as"}},
      {"a label before a date is dropped", "id today", "id \u00A40", {"today"}, {""}},
      {"a declared term inside a date refuses it", "show march 5", "show march \u00A70", {"5"}},
  };
  for (const auto& row : cases) Check(row);

  // For the range row, the halves hold the two ends as typed, "May 1" and "May 5".
  const Reader::Marks marks = EnglishReader().MarkReferences("show orders from May 1 to May 5", Catalogue().objects,
                                                             Catalogue().declared, Catalogue().names,
                                                             Catalogue().parameter_words, Catalogue().heads);
  ASSERT_EQ(marks.Halves.size(), 1u);
  ASSERT_TRUE(marks.Halves[0].has_value());
  EXPECT_EQ(marks.Halves[0]->first, "May 1");
  EXPECT_EQ(marks.Halves[0]->second, "May 5");
}

TEST(MarksTest, EmptyUtterance) {
  // With empty text and empty sets, nothing is marked and the text stays empty.
  const Reader::Marks marks = EnglishReader().MarkReferences("", {}, {}, {}, {}, {});
  EXPECT_EQ(marks.Text, "");
  EXPECT_TRUE(marks.Literals.empty());
}

// "§1a" counts as a reference with index -1, and so does an index too large to read
// ("§99999999999"). "§" alone is no reference. IsMarked covers references, dates and spans but not
// labels.
TEST(MarksTest, TokenTests) {
  struct Case {
    const char* token;
    bool reference, date, span, label;
    int index;
  };
  const std::array<Case, 9> cases{{
      {"\u00A712", true, false, false, false, 12},
      {"\u00A71a", true, false, false, false, -1},
      {"\u00A7", false, false, false, false, -1},
      {"x12", false, false, false, false, -1},
      {"\u00A43", false, true, false, false, 3},
      {"\u20210", false, false, true, false, 0},
      {"\u00B6title", false, false, false, true, -1},
      {"", false, false, false, false, -1},
      {"\u00A799999999999", true, false, false, false, -1},
  }};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(Reader::IsReference(row.token), row.reference);
    EXPECT_EQ(Reader::IsDate(row.token), row.date);
    EXPECT_EQ(Reader::IsSpan(row.token), row.span);
    EXPECT_EQ(Reader::IsLabel(row.token), row.label);
    EXPECT_EQ(Reader::IsMarked(row.token), row.reference || row.date || row.span);
    EXPECT_EQ(Reader::MarkIndex(row.token), row.index);
  }
  // Word strips the label sign but leaves a reference mark whole.
  EXPECT_EQ(Reader::Word("\u00B6title"), "title");
  EXPECT_EQ(Reader::Word("\u00A70"), "\u00A70");
}

TEST(MarksTest, Literals) {
  // Three literals are recorded by hand, so only indices 0 to 2 exist. A mark past them, such as
  // index 7, comes back as the token itself.
  Reader::Marks marks;
  marks.Text = "Close \u00A70 for ACME-Corp now";
  marks.Record("ABC-1", "", std::nullopt);
  marks.Record("X", "", std::nullopt);
  marks.Record("Y", "", std::nullopt);
  const Reader& reader = EnglishReader();
  EXPECT_EQ(reader.Literal("\u00A70", &marks), "ABC-1");
  EXPECT_EQ(reader.Literal("\u00A77", &marks), "\u00A77");
  // A plain word is given back with the case it has in Text. "acme" finds "ACME" because "-" ends
  // a word, while "cor" is only part of "Corp", so it comes back as given.
  EXPECT_EQ(reader.Literal("close", &marks), "Close");
  EXPECT_EQ(reader.Literal("acme", &marks), "ACME");  // "-" bounds a word
  EXPECT_EQ(reader.Literal("cor", &marks), "cor");
  EXPECT_EQ(reader.Literal("acme-corp", &marks), "ACME-Corp");
  // With no marks, a label token gives its word.
  EXPECT_EQ(reader.Literal("\u00B6title", nullptr), "title");
  EXPECT_EQ(marks.Recover("missing"), "missing");
}

TEST(MarksTest, Fragments) {
  // A word is a fragment when a joiner ties it to a letter in Text. "user" and "id" qualify in
  // "user-id", but "-user" has no letter before the joiner, and words set apart by blanks never
  // qualify.
  Reader::Marks marks;
  marks.Text = "set user-id to 5";
  EXPECT_TRUE(marks.IsFragment("user"));
  EXPECT_TRUE(marks.IsFragment("id"));
  EXPECT_FALSE(marks.IsFragment("set"));
  marks.Text = "set the user id";
  EXPECT_FALSE(marks.IsFragment("user"));
  EXPECT_FALSE(marks.IsFragment("absent"));
  marks.Text = "set -user";
  EXPECT_FALSE(marks.IsFragment("user"));  // no letter before the joiner
}

// White space before the first word of the marked text answers no search
// but for a token that such white space could hold the start of; those
// searches are counted, so a reading that made none is known to read the
// text alike whatever white space starts it.
TEST(MarksTest, WhiteSpaceBeforeTheFirstWord) {
  // Each leading white space, ASCII or not, must leave Recover and IsFragment unchanged. It must
  // shift every Find result by exactly its byte length, without adding a single start search.
  const std::vector<std::string> starts{" ", "\t\n ", "\u00A0", "\u3000 \u2028"};
  const std::vector<std::string> words{"set", "user", "id", "user-id", "to", "5", "absent", "u"};
  Reader::Marks bare;
  bare.Text = "set user-id to 5 --u";
  for (const std::string& start : starts) {
    SCOPED_TRACE(start);
    Reader::Marks spaced;
    spaced.Text = start + bare.Text;
    const std::uint64_t before = Reader::Marks::StartSearches();
    for (const std::string& word : words) {
      SCOPED_TRACE(word);
      EXPECT_EQ(spaced.Recover(word), bare.Recover(word));
      EXPECT_EQ(spaced.IsFragment(word), bare.IsFragment(word));
      const std::size_t at = bare.Find(word);
      EXPECT_EQ(spaced.Find(word), at == std::string::npos ? at : at + start.size());
    }
    EXPECT_EQ(Reader::Marks::StartSearches(), before);
  }
  // Such tokens may be answered differently, and each search for one counts.
  Reader::Marks trimmed;
  trimmed.Text = "a--b set";
  Reader::Marks spaced;
  spaced.Text = " " + trimmed.Text;
  // The empty token and " a" are each searched on both texts, so four start searches are counted.
  // On these, the trimmed and spaced texts answer differently.
  const std::uint64_t before_both = Reader::Marks::StartSearches();
  EXPECT_TRUE(trimmed.IsFragment(""));
  EXPECT_FALSE(spaced.IsFragment(""));
  EXPECT_EQ(trimmed.Find(" a"), std::string::npos);
  EXPECT_EQ(spaced.Find(" a"), 0U);
  EXPECT_EQ(Reader::Marks::StartSearches(), before_both + 4);
  const std::uint64_t before = Reader::Marks::StartSearches();
  // A token that starts with white space, or with bytes that could start it, counts as a start
  // search even on the bare text: three tokens, three counts.
  for (const char* token : {"\t", "\u00A0x", "\xE3\x80"}) bare.Find(token);
  EXPECT_EQ(Reader::Marks::StartSearches(), before + 3);
}

// Reading white space of the marked text in a way that tells one white
// space from another is counted: a search for a token holding white space,
// and a literal holding it.
TEST(MarksTest, WhiteSpaceRead) {
  // Searching for tokens without white space, and recording literals without it, adds no space
  // read. The range halves recorded here hold no white space either.
  Reader::Marks marks;
  marks.Text = "set user-id\nto 5";
  const std::uint64_t before = Reader::Marks::SpaceReads();
  for (const char* token : {"set", "user", "id", "5", "absent", "\u00A7"}) marks.Find(token);
  marks.Record("ABC-1", "", std::nullopt);
  marks.Record("May", "from", Reader::Marks::HalfPair(std::make_pair("May", "June")));
  EXPECT_EQ(Reader::Marks::SpaceReads(), before);
  // Each of these four searches counts one space read, the empty token among them.
  for (const char* token : {"", "id to", "to\u00A05", "\xE2\x80"}) marks.Find(token);
  EXPECT_EQ(Reader::Marks::SpaceReads(), before + 4);
  // The two literals holding white space add two reads, taking the count from four to six.
  marks.Record("Lunch at\nnoon", "", std::nullopt);
  marks.Record("May 1 to May 5", "range", Reader::Marks::HalfPair(std::make_pair("May 1", "May 5")));
  EXPECT_EQ(Reader::Marks::SpaceReads(), before + 6);
}

TEST(MarksTest, WordParts) {
  // Folded lower-cases ASCII letters only and leaves É as it is. Pieces splits at "-", "__" and
  // "/". Inner needs a letter on both sides of the character, and é counts as a letter.
  EXPECT_EQ(Reader::Folded("ABC-def \u00C9"), "abc-def \u00C9");
  EXPECT_EQ(Reader::Pieces("a-b__c/d"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(Reader::Inner("a.b", '.'));
  EXPECT_FALSE(Reader::Inner(".ab", '.'));
  EXPECT_FALSE(Reader::Inner("a.-b", '.'));
  EXPECT_TRUE(Reader::Inner("\u00E9-x", '-'));
  EXPECT_TRUE(Reader::Ends(")."));
  EXPECT_FALSE(Reader::Ends(")\""));
  using Parts = std::vector<std::string_view>;
  // QuotedEnd gives the index of the part whose trailing quote closes the quote that the leading
  // part of the start part opened. A part can close its own quote (index 0), and -1 means nothing
  // closes it.
  EXPECT_EQ(Reader::QuotedEnd(Parts{"\"", ""}, Parts{"", "\""}, 0), 1);
  EXPECT_EQ(Reader::QuotedEnd(Parts{"'"}, Parts{"'"}, 0), 0);
  EXPECT_EQ(Reader::QuotedEnd(Parts{"\"", "\""}, Parts{"", "\""}, 0), -1);
  EXPECT_EQ(Reader::QuotedEnd(Parts{""}, Parts{"\""}, 0), -1);
}

TEST(MarksTest, Shaped) {
  struct Case {
    const char* utterance;
    std::vector<std::pair<std::string, std::string>> words;
  };
  const std::vector<Case> cases{
      {"A / B", {{"", "A/B"}}},
      {"A. / B", {{"", "A."}, {" ", "/"}, {" ", "B"}}},
      {"/ B", {{"", "/"}, {" ", "B"}}},
      {"  name=Zephyr ", {{"  ", "name"}, {" ", "="}, {" ", "Zephyr"}}},
      {"name=", {{"", "name"}, {" ", "="}}},
      {"title:Buy", {{"", "title:"}, {" ", "Buy"}}},
      {"http://x", {{"", "http://x"}}},
      {"(title:x", {{"", "(title:"}, {" ", "x"}}},
      {"colour=red", {{"", "colour=red"}}},
      {"", {}},
      {" \t", {}},
  };
  const OrdinalSet parameter_words = Words({"title", "colour_x"});
  for (const auto& row : cases) {
    SCOPED_TRACE(row.utterance);
    std::vector<std::pair<std::string, std::string>> words;
    std::deque<std::string> joined;
    for (const auto& typed : EnglishReader().Shaped(row.utterance, parameter_words, joined)) {
      words.emplace_back(typed.Space, typed.Text);
    }
    EXPECT_EQ(words, row.words);
  }
}

}  // namespace
}  // namespace kiv
