/*
 * Checks the name splitting behind the action and object axes. Segments breaks an identifier into
 * lower-case words, FoldNumber strips plural endings, and Axes, ObjectSegmentsOf and SpellingsOf
 * combine the two, so the first word is the action and the folded rest the object. Each table row
 * fixes one input and the output expected for it.
 */
#include "plan/catalogue/name_axes.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

using Words = std::vector<std::string>;
using Spellings = OrdinalMap<std::string>;

TEST(NameAxesTest, Segments) {
  struct Row {
    const char* name;
    Words words;
  };
  // Separators and case changes both split, and digits stay on the word before them. A capital run
  // ends before a capital that starts a lower-case word, as in HTML and IO. A run followed by a
  // lone lower-case s stays whole, as ABCs does, while ABCsx splits into ab and csx.
  const std::array<Row, 14> rows = {{
      {"list_open_invoices", {"list", "open", "invoices"}},
      {"GetURLsForUser", {"get", "urls", "for", "user"}},
      {"HTMLParser", {"html", "parser"}},
      {"getURLs", {"get", "urls"}},
      {"IOError", {"io", "error"}},
      {"SendEmail2FA", {"send", "email2", "fa"}},
      {"get-policies", {"get", "policies"}},
      {"a.b c", {"a", "b", "c"}},
      {"__", {}},
      {"", {}},
      {"URLsAreFine", {"urls", "are", "fine"}},
      {"ABCs", {"abcs"}},
      {"ABCsx", {"ab", "csx"}},
      // Non-ASCII capitals split too, and lower-case by the invariant map.
      {"\xC3\x89tatCivil", {"\xC3\xA9tat", "civil"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Extractor::Segments(row.name), row.words);
  }
}

TEST(NameAxesTest, FoldNumber) {
  // The rows fix the folds: ies becomes y except in the short ties, and bus, class and a lone s
  // are left alone. Yet status and addresses still lose only their final s, and a non-ASCII word
  // loses its s as well.
  const std::array<std::pair<const char*, const char*>, 10> rows = {{
      {"policies", "policy"},
      {"ties", "tie"},
      {"items", "item"},
      {"class", "class"},
      {"bus", "bus"},
      {"status", "statu"},
      {"addresses", "addresse"},
      {"s", "s"},
      {"", ""},
      {"caf\xC3\xA9s", "caf\xC3\xA9"},
  }};
  for (const auto& [word, folded] : rows) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Extractor::FoldNumber(word), folded);
  }
}

TEST(NameAxesTest, AxesSegmentsAndSpellings) {
  struct Row {
    const char* name;
    const char* action;
    const char* object;
    Words segments;
    Spellings spellings;
  };
  // The object is the folded words after the first, joined with no separator. For example,
  // list_open_invoices gives the action list, the segments open and invoice, and the object
  // openinvoice. The spellings map each fold back to its source word only where the two differ, so
  // open gets no entry.
  const std::array<Row, 8> rows = {{
      {"list_open_invoices", "list", "openinvoice", {"open", "invoice"}, {{"invoice", "invoices"}}},
      {"GetURLsForUser", "get", "urlforuser", {"url", "for", "user"}, {{"url", "urls"}}},
      {"ShowItemsDetails",
       "show",
       "itemdetail",
       {"item", "detail"},
       {{"item", "items"}, {"detail", "details"}}},
      {"IOError", "io", "error", {"error"}, {}},
      {"get-policies", "get", "policy", {"policy"}, {{"policy", "policies"}}},
      {"GetStatus", "get", "statu", {"statu"}, {{"statu", "status"}}},
      {"ListAddresses", "list", "addresse", {"addresse"}, {{"addresse", "addresses"}}},
      {"__", "", "", {}, {}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto [action, object] = Extractor::Axes(row.name);
    EXPECT_EQ(action, row.action);
    EXPECT_EQ(object, row.object);
    EXPECT_EQ(Extractor::ObjectSegmentsOf(row.name), row.segments);
    EXPECT_EQ(Extractor::SpellingsOf(row.name), row.spellings);
  }
}

TEST(NameAxesTest, FirstWordToFoldToAFormKeepsIt) {
  // "lists" is the action word and still gives a spelling; "policys" folds
  // to the form "policies" already took; "item" and "class" fold to
  // themselves.
  EXPECT_EQ(Extractor::SpellingsOf("lists_policies_policys_item_class"),
            (Spellings{{"list", "lists"}, {"policy", "policies"}}));
}

}  // namespace
}  // namespace kiv
