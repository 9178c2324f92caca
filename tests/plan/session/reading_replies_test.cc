// Replies to what the previous answer left open, read through the session:
// cancellations, confirmations, picks among offered values, loose values,
// and the turns read anew while a question is pending.
#include <gtest/gtest.h>

#include <array>

#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "planner_rows.h"

namespace kiv {
namespace {

using Session::Reading;
using Texts = std::vector<std::string>;

const Reading& English() {
  static const Reading reading(nullptr);
  return reading;
}

TEST(ReadingRepliesTest, WordTests) {
  const Reading& reading = English();
  EXPECT_TRUE(reading.Cancels("no thanks"));
  EXPECT_TRUE(reading.Cancels("forget it"));
  EXPECT_FALSE(reading.Cancels("no, send it to Dana instead"));
  EXPECT_FALSE(reading.Cancels("thanks"));

  const Texts offered = {"A1", "B2", "C3"};
  struct Pick {
    const char* utterance;
    const char* picked;
  };
  const std::array<Pick, 7> picks = {{{"2", "B2"},
                                      {"the second one", "B2"},
                                      {"the last", "C3"},
                                      {"the former", "A1"},
                                      {"10", ""},
                                      {"the second and third", ""},
                                      {"4", ""}}};
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.utterance);
    EXPECT_EQ(reading.Picked(pick.utterance, offered), pick.picked);
  }
  EXPECT_EQ(reading.Named("b2 please", offered), "B2");
  EXPECT_EQ(reading.Named("b2 or c3", offered), "");
  EXPECT_EQ(reading.Named("b2 tomorrow", offered), "");

  EXPECT_EQ(reading.Given("not 4411, 4412", {"4411", "4412"}), (Texts{"4412"}));
  EXPECT_EQ(reading.Given("4411", {"4411", "um"}), (Texts{"4411"}));
  EXPECT_TRUE(reading.Given("no dana", {"dana"}).empty());  // negated, nothing shaped
  // A value typed twice is judged where it is first typed.
  EXPECT_EQ(reading.Given("4411, not 4411, 4412", {"4411", "4412"}), (Texts{"4411", "4412"}));
  EXPECT_EQ(reading.Given("not 4411, 4411, 4412", {"4411", "4412"}), (Texts{"4412"}));

  EXPECT_TRUE(reading.FreeText("body"));
  EXPECT_FALSE(reading.FreeText("invoice_id"));
  EXPECT_FALSE(reading.FreeText("currency"));
  EXPECT_TRUE(reading.AboutTheQuestion("it is the blue one"));
  EXPECT_FALSE(reading.AboutTheQuestion("the blue one"));
  EXPECT_TRUE(Reading::About("what about March?"));
  EXPECT_FALSE(Reading::About("what is March"));
  // The first two words, wherever the clauses part: past a question mark, a
  // conjunction, or none at all.
  EXPECT_TRUE(Reading::About("what? about March"));
  EXPECT_TRUE(Reading::About("how and about March"));
  EXPECT_FALSE(Reading::About("what"));
  EXPECT_FALSE(Reading::About(""));
}

TEST(ReadingRepliesTest, AnewAndResumed) {
  Selection pending;
  pending.Tool = "open_invoice";
  pending.Candidates = {"open_invoice"};
  Selection fresh;
  fresh.Verbal = true;
  fresh.Tool = "list_orders";
  fresh.Candidates = {"list_orders"};
  EXPECT_TRUE(Reading::Anew(fresh, pending));
  fresh.Tool = "open_invoice";
  EXPECT_FALSE(Reading::Anew(fresh, pending));
  fresh.Verbal = false;
  fresh.Tool = "list_orders";
  EXPECT_FALSE(Reading::Anew(fresh, pending));

  const TermTable table = planner_test::Table({"open_invoice|open|invoice|invoice_id|", "list_invoices|list|invoice||"});
  const Texts visible = planner_test::Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  SessionContext context;
  pending.Missing = {"invoice_id"};
  context.Pending = std::make_shared<Selection>(pending);
  context.Offered = {"A1", "B2"};
  context.OfferedFor = "invoice_id";
  context.OfferedTool = "list_invoices";
  const std::optional<ContextValue> value = English().Resumed(turn, "the second one", &context);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Value, "B2");
  EXPECT_EQ(value->Tool, "list_invoices");
  EXPECT_EQ(value->Source, "typed");
  context.OfferedTool = "open_invoice";  // an offer for the pending tool is Reply's to read
  EXPECT_FALSE(English().Resumed(turn, "the second one", &context).has_value());
}

TEST(ReadingRepliesTest, RepliesThroughTheSession) {
  const TermTable table = planner_test::Table({
      "open_invoice|open|invoice|invoice_id|",
      "send_message|send|message|body|",
      "list_invoices|list|invoice||",
      "approve_request|approve|request|request_id|",
      "approve_order|approve|request|order_id|",
  });
  const Texts visible = planner_test::Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  const auto pending_of = [&](const char* tool) {
    for (const ToolTerms& row : table)
      if (row.Name == tool) return std::make_shared<Selection>(Session::Answer(row, {}, {}, "rule"));
    return std::shared_ptr<Selection>();
  };
  struct Row {
    const char* name;
    const char* pending;
    const char* utterance;
    const char* tool;
    const char* parameter;
    const char* value;
    const char* source;
  };
  const std::array<Row, 4> rows = {{
      {"a value for the open question", "open_invoice", "INV-7", "open_invoice", "invoice_id", "INV-7", "reply"},
      {"a free-text reply of three words is taken whole", "send_message", "the printer is broken", "send_message",
       "body", "the printer is broken", "reply"},
      {"an offered value picked by ordinal", "open_invoice", "the second one", "open_invoice", "invoice_id", "B2",
       "reply"},
      {"a cancellation refuses", "open_invoice", "no thanks", "", "", "", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SessionContext context;
    context.Pending = pending_of(row.pending);
    context.PendingTurn = "start";
    context.Offered = {"A1", "B2"};
    context.OfferedFor = "invoice_id";
    context.OfferedTool = "open_invoice";
    const Selection answer = English().ReadOne(turn, row.utterance, &context);
    EXPECT_EQ(answer.Tool, row.tool);
    if (*row.parameter == '\0') {
      EXPECT_TRUE(answer.Refused);
      continue;
    }
    EXPECT_EQ(answer.DecidedBy, "reply");
    ASSERT_TRUE(answer.Arguments.contains(row.parameter));
    EXPECT_EQ(answer.Arguments.at(row.parameter), row.value);
    EXPECT_EQ(answer.Sources.at(row.parameter), row.source);
  }

  // "approve that order" after an answer whose tool takes no order becomes a
  // choice with the tools that take one and share an object term.
  Selection approved = Session::Answer(table[3], {{"request_id", "R-1"}}, {{"request_id", "turn"}}, "rule");
  const Selection choice = English().Anaphora(turn, "approve that order", approved);
  EXPECT_EQ(choice.Candidates, (Texts{"approve_order", "approve_request"}));
  EXPECT_TRUE(choice.Tool.empty());
  // The anaphor in any case and around an aside; none where no token is one.
  struct Anaphoric {
    const char* utterance;
    bool choice;
  };
  const std::array<Anaphoric, 6> anaphoric = {{
      {"approve THAT order", true},
      {"Approve This order.", true},
      {"approve (the first) same order", true},
      {"approve thatorder", false},
      {"approve the order", false},
      {"approve that", false},
  }};
  for (const Anaphoric& row : anaphoric) {
    SCOPED_TRACE(row.utterance);
    const Selection read = English().Anaphora(turn, row.utterance, approved);
    EXPECT_EQ(read.Tool.empty(), row.choice);
  }
}

// A reply to a question among candidates that names none of them by an
// ordinal or by values is read against the candidates the agent sees, as a
// turn of its own: alike in any order, and never against a tool that is no
// candidate, however many names the candidates list.
TEST(ReadingRepliesTest, RepliesAmongCandidates) {
  const TermTable table = planner_test::Table({
      "open_invoice|open|invoice|invoice_id|",
      "list_invoices|list|invoice||",
      "approve_request|approve|request|request_id|",
      "send_message|send|message|body|",
  });
  const Texts visible = planner_test::Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  const Texts others = {"send_message", "approve_request", "list_invoices", "open_invoice"};
  struct Row {
    const char* name;
    Texts candidates;
    const char* utterance;
    const char* tool;
  };
  const std::array<Row, 8> rows = {{
      {"every tool the agent sees, in its order", visible, "the invoice", "open_invoice"},
      {"every tool, in another order", others, "the invoice", "open_invoice"},
      {"every tool, in another order, a plural", others, "invoices", "list_invoices"},
      {"the tool read among all is no candidate", {"send_message", "list_invoices"}, "the invoice", "list_invoices"},
      {"nor here", {"open_invoice", "approve_request"}, "invoices", "open_invoice"},
      {"a candidate twice, as many names as the agent sees",
       {"list_invoices", "list_invoices", "approve_request", "send_message"}, "the invoice", "list_invoices"},
      {"a candidate the agent does not see", {"list_invoices", "approve_request", "send_message", "close_account"},
       "the invoice", "list_invoices"},
      {"no candidate read", others, "request R-1", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SessionContext context;
    context.Pending = std::make_shared<Selection>();
    context.Pending->Candidates = row.candidates;
    const Selection answer = English().ReadOne(turn, row.utterance, &context);
    EXPECT_EQ(answer.Tool, row.tool);
    EXPECT_EQ(answer.DecidedBy, *row.tool != '\0' ? "reply" : "");
  }
}

// A reply of loose values fills the parameters left open in their order:
// each value the first one left, a pair of values ("acme/web") the first
// scope and the first other one left, which leave at every place their
// names stand; a reply whose values do not count the open parameters fills
// none.
TEST(ReadingRepliesTest, LooseValuesFillTheOpenParametersInOrder) {
  constexpr const char* kThree = "grant_access|grant|access|user_id,repo_scope,team_id|";
  constexpr const char* kFour = "grant_access|grant|access|repo_scope,user_id,team_id,org_scope|";
  constexpr const char* kTwice = "grant_access|grant|access|user_id,repo_scope,user_id,team_id|";
  struct Row {
    const char* name;
    const char* tool;
    const char* utterance;
    const char* arguments;  // name=value, in name order; empty for no reply
  };
  const std::vector<Row> rows = {
      {"a value and a pair", kThree, "U-1 acme/web", "repo_scope=acme team_id=web user_id=U-1"},
      {"a pair and a value", kThree, "acme/web U-1", "repo_scope=acme team_id=web user_id=U-1"},
      {"four values for three parameters", kThree, "U-1 T-2 acme/web", ""},
      {"three values", kThree, "U-1 T-2 R-3", "repo_scope=T-2 team_id=R-3 user_id=U-1"},
      {"two scopes, a pair first", kFour, "acme/web U-1 T-2", "org_scope=acme repo_scope=U-1 team_id=web user_id=T-2"},
      {"two scopes, a pair between", kFour, "U-1 acme/web T-2", "org_scope=acme repo_scope=U-1 team_id=web user_id=T-2"},
      {"two pairs", kFour, "acme/web beta/api", "org_scope=beta repo_scope=acme team_id=api user_id=web"},
      {"a name open twice leaves whole for a pair", kTwice, "acme/web U-1 T-2", "repo_scope=T-2 user_id=acme/web"},
      {"and after a value", kTwice, "U-1 acme/web T-2", "repo_scope=T-2 user_id=acme/web"},
      {"a name open twice takes a value at each place", "grant_access|grant|access|user_id,user_id,team_id|",
       "U-1 U-2 T-2", "team_id=T-2 user_id=U-2"},
      {"a pair and no scope: the value whole", "grant_access|grant|access|user_id,team_id|", "acme/web",
       "user_id=acme/web"},
      {"a pair and no other: the value whole", "grant_access|grant|access|repo_scope,org_scope|", "acme/web",
       "repo_scope=acme/web"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TermTable table = planner_test::Table({row.tool});
    const Texts visible = planner_test::Names(table);
    const Reading::Turn turn(table, visible, "", English().Reader());
    SessionContext context;
    context.Pending = std::make_shared<Selection>(Session::Answer(table[0], {}, {}, "rule"));
    const Selection answer = English().ReadOne(turn, row.utterance, &context);
    std::string arguments;
    for (const auto& [name, value] : answer.Arguments)
      arguments += (arguments.empty() ? "" : " ") + name + "=" + value;
    EXPECT_EQ(arguments, row.arguments);
    EXPECT_EQ(answer.DecidedBy, *row.arguments != '\0' ? "reply" : "");
  }
}

}  // namespace
}  // namespace kiv
