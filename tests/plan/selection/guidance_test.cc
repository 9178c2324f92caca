#include "plan/selection/guidance.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

using Words = std::vector<std::string>;

TEST(GuidanceTest, EmptySelection) {
  Selection selection;
  Guidance guide = selection.Guide();
  EXPECT_EQ(guide.Outcome, "unread");
  EXPECT_EQ(guide.Next, Remedy::Rephrase);
  EXPECT_EQ(guide.Render(), "I didn't recognise anything in that, and nothing here can be asked for.");
  selection.Deferred = true;
  guide = selection.Guide();
  EXPECT_EQ(guide.Next, Remedy::Defer);
  EXPECT_EQ(guide.Render(), "I can't help with that here.");
}

TEST(GuidanceTest, ReplySentences) {
  struct Row {
    const char* name;
    Selection selection;
    std::string sentence;
    Remedy next;
  };
  const auto make = [](auto fill) {
    Selection selection;
    fill(selection);
    return selection;
  };
  const std::array<Row, 20> rows = {{
      {"resolved keeps the tool name",
       make([](Selection& s) { s.Candidates = {"create_invoice"}; s.Tool = "create_invoice"; }),
       "I can do that with create_invoice.", Remedy::None},
      {"incomplete",
       make([](Selection& s) {
         s.Tool = "create_invoice";
         s.Candidates = {"create_invoice"};
         s.Missing = {"customer_id", "amount"};
       }),
       "I can create invoice -- I need the customer id and amount.", Remedy::Supply},
      {"ambiguous with a matched word",
       make([](Selection& s) {
         s.Candidates = {"create_invoice", "create_order"};
         s.MatchedWords = {"Create"};
       }),
       "Do you mean create invoice or create order? \"create\" fits both.", Remedy::Choose},
      {"ambiguous among three, nothing matched",
       make([](Selection& s) { s.Candidates = {"a_b", "c", "dE"}; }),
       "Do you mean a b, c or d e? What you said fits each of them.", Remedy::Choose},
      {"refused", make([](Selection& s) { s.Refused = true; s.Candidates = {"x"}; }),
       "All right, I won't do that.", Remedy::None},
      {"confirm with a slip",
       make([](Selection& s) {
         s.Confirm = "create_invoice";
         s.Slips = {"crate -> create", "not a slip", "a -> b -> c"};
       }),
       "Do you mean to create invoice? I read \"crate\" as \"create\".", Remedy::Choose},
      {"confirm, named only the object",
       make([](Selection& s) { s.Confirm = "delete_invoice"; }),
       "Do you mean to delete invoice? You named the invoice but not what to do with it, and "
       "that changes it.",
       Remedy::Choose},
      {"confirm, one-segment name",
       make([](Selection& s) { s.Confirm = "purge"; }),
       "Do you mean to purge? It changes something, and you did not say to.", Remedy::Choose},
      {"confirm, generic verb",
       make([](Selection& s) {
         s.Confirm = "delete_invoice";
         s.GenericVerb = true;
         s.VerbWord = "handle";
       }),
       "Do you mean to delete invoice? \"handle\" does not say what to do with the invoice, and "
       "that changes it.",
       Remedy::Choose},
      {"confirm, generic verb, one segment",
       make([](Selection& s) {
         s.Confirm = "purge";
         s.GenericVerb = true;
         s.VerbWord = "do";
       }),
       "Do you mean to purge? \"do\" does not say what to do, and that changes it.",
       Remedy::Choose},
      {"confirm wins over refused",
       make([](Selection& s) { s.Confirm = "purge"; s.Refused = true; }),
       "Do you mean to purge? It changes something, and you did not say to.", Remedy::Choose},
      {"unmet object",
       make([](Selection& s) {
         s.Axis = "action";
         s.ActionWords = {"Delete"};
         s.Related = {"delete_invoice", "delete_order_line"};
         s.OtherWords = {"customer"};
       }),
       "I can delete invoices and order lines, but nothing here can delete the customer.",
       Remedy::None},
      {"unmet object, one-segment related tools",
       make([](Selection& s) {
         s.Axis = "action";
         s.ActionWords = {"delete"};
         s.Related = {"purge", "wipe"};
         s.RelatedMore = 1;
       }),
       "Nothing here can do that to that. 1 more related tool is not listed.", Remedy::None},
      {"unmet action",
       make([](Selection& s) {
         s.Axis = "object";
         s.ObjectWords = {"invoice"};
         s.VerbWord = "archive";
         s.Related = {"list_invoices", "export_invoice", "list_orders"};
         s.RelatedMore = 3;
       }),
       "I can list or export invoices, but nothing here can archive them. 3 more related tools "
       "are not listed.",
       Remedy::None},
      {"unmet action on both axes, no verb",
       make([](Selection& s) {
         s.Axis = "both";
         s.ObjectWords = {"Order"};
         s.Related = {"print_order"};
       }),
       "I can print orders, but not what was asked of them.", Remedy::None},
      {"unmet action with the action word on both axes",
       make([](Selection& s) {
         s.Axis = "both";
         s.ActionWords = {"Ship"};
         s.VerbWord = "other";
         s.Related = {"print_order"};
       }),
       "I can print that, but nothing here can ship them.", Remedy::None},
      {"doubt",
       make([](Selection& s) {
         s.DoubtedVerb = "Ship";
         s.DoubtedThing = "order copy";
         s.DoubtedTools = {"print_order", "email_order"};
       }),
       "Nothing here can ship orders. If \"ship order copy\" is what the order is called, say "
       "what to do with it: I can print or email orders.",
       Remedy::Rephrase},
      {"doubt without tools",
       make([](Selection& s) {
         s.DoubtedVerb = "ship";
         s.DoubtedThing = "boxes";
       }),
       "Nothing here can ship boxes. If \"ship boxes\" is what the boxes is called, say what to "
       "do with it.",
       Remedy::Rephrase},
      {"deferred doubt",
       make([](Selection& s) {
         s.Deferred = true;
         s.DoubtedVerb = "ship";
         s.DoubtedThing = "order copy";
       }),
       "Nothing here can ship orders, so I can't help with that here.", Remedy::Defer},
      {"offer of three",
       make([](Selection& s) { s.Offered = {"list_files", "move_file", "__"}; }),
       "I didn't recognise anything in that. I can list files or move file. Which do you mean?",
       Remedy::Rephrase},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Guidance guide(row.selection);
    EXPECT_EQ(guide.Render(), row.sentence);
    EXPECT_EQ(guide.Next, row.next);
  }
}

TEST(GuidanceTest, OfferOfMoreThanEight) {
  Selection selection;
  for (int i = 0; i < 10; ++i) selection.Offered.push_back("tool_" + std::to_string(i));
  EXPECT_EQ(Guidance(selection).Render(),
            "I didn't recognise anything in that. I can tool 0, tool 1, tool 2, tool 3, tool 4, "
            "tool 5, tool 6, tool 7, and 2 more. Which do you mean?");
  selection.Deferred = true;
  EXPECT_EQ(Guidance(selection).Render(),
            "I can't help with that here. I can tool 0, tool 1, tool 2, tool 3, tool 4, tool 5, "
            "tool 6, tool 7, and 2 more.");
}

TEST(GuidanceTest, PublicMembers) {
  Selection incomplete;
  incomplete.Tool = "create_invoice";
  incomplete.Candidates = {"a", "b"};
  incomplete.Missing = {"amount"};
  incomplete.Related = {"x"};
  Guidance guide(incomplete);
  EXPECT_EQ(guide.Outcome, "incomplete");
  EXPECT_TRUE(guide.Candidates.empty());
  EXPECT_EQ(guide.Missing, Words{"amount"});
  EXPECT_EQ(guide.Tool, "create_invoice");
  EXPECT_EQ(guide.Next, Remedy::Supply);
  EXPECT_TRUE(guide.RelatedTools.empty());

  Selection confirm;
  confirm.Confirm = "delete_file";
  confirm.Axis = "action";
  confirm.Related = {"delete_folder"};
  confirm.RelatedMore = 2;
  guide = Guidance(confirm);
  EXPECT_EQ(guide.Candidates, Words{"delete_file"});
  EXPECT_FALSE(guide.IsHard);
  EXPECT_TRUE(guide.RelatedTools.empty());
  EXPECT_EQ(guide.RelatedMore, 0);
  EXPECT_TRUE(guide.Tool.empty());

  Selection hard;
  hard.Axis = "object";
  hard.Related = {"delete_folder"};
  hard.RelatedMore = 2;
  hard.MatchedWords = {"folder"};
  hard.OtherWords = {"purple"};
  guide = Guidance(hard);
  EXPECT_TRUE(guide.IsHard);
  EXPECT_EQ(guide.RelatedTools, Words{"delete_folder"});
  EXPECT_EQ(guide.RelatedMore, 2);
  EXPECT_EQ(guide.Matched, Words{"folder"});
  EXPECT_EQ(guide.MatchedAxis, "object");
  EXPECT_EQ(guide.Unmatched, Words{"purple"});
  EXPECT_EQ(NameOf(Remedy::Rephrase), "Rephrase");
}

TEST(GuidanceTest, JoinedAndMany) {
  EXPECT_EQ(Guidance::Joined({}, "and"), "");
  EXPECT_EQ(Guidance::Joined({"a"}, "and"), "a");
  EXPECT_EQ(Guidance::Joined({"a", "b"}, "and"), "a and b");
  EXPECT_EQ(Guidance::Joined({"a", "b", "c"}, "or"), "a, b or c");
  // JoinedSpoken is Joined of the names spoken, an empty spoken name too.
  for (const Words& names : {Words{}, Words{"invoiceId"}, Words{"page_size", "__"},
                             Words{"a_b", "__", "createInvoice", "URL"}}) {
    Words spoken;
    for (const std::string& name : names) spoken.push_back(Guidance::Spoken(name));
    EXPECT_EQ(Guidance::JoinedSpoken(names, "or"), Guidance::Joined(spoken, "or"));
  }
  EXPECT_EQ(Guidance::Many(""), "");
  EXPECT_EQ(Guidance::Many("order line"), "order lines");
  EXPECT_EQ(Guidance::Many("invoices"), "invoices");
  EXPECT_EQ(Guidance::Many("query"), "queries");
  EXPECT_EQ(Guidance::Many("big box"), "big boxes");
}

}  // namespace
}  // namespace kiv
