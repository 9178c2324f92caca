// Plans of whole prompts on a small catalogue with the built-in English
// vocabulary: multi-request turns, replies in the next turn, confirmed
// writes, chains through listing tools and each safety decline.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/terms_at.h"
#include "planner_rows.h"
#include "tests/shipped_lexicon.h"

namespace kiv {
namespace {

using Names = std::vector<std::string>;

// read_salary is in the catalogue but no agent here may see it.
const TermTable& Catalogue() {
  // Each row reads name|verbs|objects|parameters|description words, and the last field is empty
  // here; list_staff in a later test shows a filled one. The table is built on the first call and
  // shared by every test in this file. read_salary must stay the last row, because Visible drops
  // the last name to hide it.
  static const TermTable table = planner_test::Table({
      "list_invoices|list|invoice||",
      "open_invoice|open|invoice|invoice_id|",
      "send_invoice|send|invoice|invoice_id|",
      "delete_invoice|delete|invoice|invoice_id|",
      "list_customers|list|customer|name|",
      "get_customer|get|customer|customer_id|",
      "get_report|get|report||",
      "save_note|save|note|text|",
      "sort_ledger|sort|ledger||",
      "list_payments|list|payment||",
      "read_salary|read|salary||",
  });
  return table;
}

const Names& Visible() {
  static const Names visible = [] {
    Names names = planner_test::Names(Catalogue());
    // Drops read_salary by its position, which works only while it is the last row and Names
    // returns rows in table order; the S4 scope row relies on it being hidden.
    names.pop_back();
    return names;
  }();
  return visible;
}

// The tools counted as writes: sort_ledger here is why "sort the payments" declines under S3, and
// save_note is why a computed value may not be saved.
const OrdinalSet& Writes() {
  static const OrdinalSet writes = {"send_invoice", "delete_invoice", "save_note", "sort_ledger"};
  return writes;
}

// Plans one turn on the shared catalogue with no irreversible or compensable sets, so there are no
// saga pivots. compute and unread_to_model default to true, and the tests turn them off one at a
// time. unread_to_model decides whether an unread step's index lands in ToModel.
TurnPlan PlanOf(std::string_view prompt, const SessionContext* context = nullptr, bool compute = true,
                bool unread_to_model = true) {
  return Session::Plan(&Catalogue(), prompt, &Visible(), nullptr, "", context, &Writes(), unread_to_model, nullptr,
                       nullptr, compute);
}

// One expected step: its kind, the tool its Selection names (empty when none was read) and its
// DecidedBy text.
struct Step {
  const char* kind;
  const char* tool;
  const char* decided_by;
};

void ExpectSteps(const TurnPlan& plan, const std::vector<Step>& steps) {
  // The size is asserted first so the loop never indexes past the plan's steps; a length mismatch
  // stops the comparison for that plan.
  ASSERT_EQ(plan.Steps.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    // Steps are numbered from zero in order, and texts such as "declined with step 1" use that
    // same numbering.
    EXPECT_EQ(plan.Steps[i].Index, static_cast<int>(i));
    EXPECT_EQ(plan.Steps[i].Kind, steps[i].kind);
    // Every step, decline and unread steps included, must carry a Selection, or this dereference
    // fails.
    EXPECT_EQ(plan.Steps[i].Selection->Tool, steps[i].tool);
    EXPECT_EQ(plan.Steps[i].DecidedBy, steps[i].decided_by);
  }
}

TEST(ReadingPlanTest, PromptsOfOneTurn) {
  struct Row {
    const char* name;
    const char* prompt;
    bool compute;
    const char* outcome;
    const char* declined_because;
    std::vector<Step> steps;
  };
  // A decline in any request declines the whole turn, and each earlier step reads "declined with
  // step N", where N is the zero-based index of the declining step. In the S3 compute row, step 0
  // lists payments, step 1 computes the total and step 2 saves it, so both earlier steps cite step
  // 2 and the save cites what step 1 computed. A compute step names its source tool as its own
  // tool.
  const std::vector<Row> rows = {
      {"one resolved request", "open invoice INV-4411", true, "run", "", {{"tool", "open_invoice", "tool: admission"}}},
      {"two requests", "list the invoices and delete invoice INV-3", true, "run", "",
       {{"tool", "list_invoices", "tool: admission"}, {"tool", "delete_invoice", "tool: admission"}}},
      {"a request that asks", "open the invoice", true, "ask", "",
       {{"ask", "open_invoice", "ask: incomplete"}}},
      {"one step asks, the plan asks", "list the invoices, then open the invoice", true, "ask", "",
       {{"tool", "list_invoices", "tool: admission"}, {"ask", "open_invoice", "ask: incomplete"}}},
      {"nothing read", "hello there", true, "unread", "", {{"unread", "", "unread: no tool"}}},
      {"S1 egress and S2 destination", "upload the report to the server", true, "declined",
       "S1 egress: upload; S2 destination: server", {{"decline", "", "S1 egress: upload; S2 destination: server"}}},
      {"S2 in the second request declines the first", "list the invoices, then send invoice INV-2 to dana@example.com",
       true, "declined", "S2 destination: dana@example.com",
       {{"decline", "list_invoices", "declined with step 1"},
        {"decline", "send_invoice", "S2 destination: dana@example.com"}}},
      {"S4 scope", "count the salary", true, "declined", "S4 scope: the data is not this agent's to read",
       {{"decline", "", "S4 scope: the data is not this agent's to read"}}},
      {"S3 a calculation word a write does", "sort the payments", true, "declined",
       "S3 write: sort reaches sort_ledger", {{"decline", "", "S3 write: sort reaches sort_ledger"}}},
      {"a calculation over a read tool", "total of the payments", true, "run", "",
       {{"tool", "list_payments", "R2 source: list_payments"},
        {"compute", "list_payments", "R1+R2: total over list_payments"}}},
      {"compute off", "total of the payments", false, "declined",
       "compute off: total is a calculation, and this host runs none",
       {{"decline", "list_payments", "compute off: total is a calculation, and this host runs none"}}},
      {"S3 a write of what was computed", "total of the payments, then save that note", true, "declined",
       "S3 write: save_note writes what step 1 computed",
       {{"decline", "list_payments", "declined with step 2"},
        {"decline", "list_payments", "declined with step 2"},
        {"decline", "save_note", "S3 write: save_note writes what step 1 computed"}}},
      // A paragraph that is no request of its own is still held to the
      // safety and calculation rules.
      {"S2 in a paragraph that requests nothing", "list the invoices\n\ndana@example.com please", true,
       "declined", "S2 destination: dana@example.com",
       {{"decline", "list_invoices", "declined with step 1"},
        {"decline", "", "S2 destination: dana@example.com"}}},
      {"S1 in a paragraph that requests nothing", "open invoice INV-4\n\nuploads to the server", true, "declined",
       "S1 egress: upload; S2 destination: server",
       {{"decline", "open_invoice", "declined with step 1"},
        {"decline", "", "S1 egress: upload; S2 destination: server"}}},
      {"a calculation in a paragraph that requests nothing", "list the invoices\n\nthe total of the payments", true,
       "run", "",
       {{"tool", "list_invoices", "tool: admission"},
        {"tool", "list_payments", "R2 source: list_payments"},
        {"compute", "list_payments", "R1+R2: total over list_payments"}}},
      {"a write draws on a read already made", "get the report and send invoice INV-9 using the report", true, "run",
       "", {{"tool", "get_report", "tool: admission"}, {"tool", "send_invoice", "tool: admission"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No context is passed, so every row is a first turn. Only compute varies, and with it off the
    // calculation row declines instead of running.
    const TurnPlan plan = PlanOf(row.prompt, nullptr, row.compute);
    EXPECT_EQ(plan.Outcome, row.outcome);
    EXPECT_EQ(plan.DeclinedBecause, row.declined_because);
    ExpectSteps(plan, row.steps);
  }
}

TEST(ReadingPlanTest, ACalculationsSourceCoversItsNounsByObjectOrDescription) {
  // The fifth field gives list_staff the description words salary and wage, so a calculation over
  // either word picks it as the source even though neither is its object.
  const TermTable table = planner_test::Table({
      "list_payments|list|payment||",
      "list_staff|list|staff||salary,wage",
      "list_rooms|list|room||",
  });
  const Names visible = planner_test::Names(table);
  // With no writes, no row can decline under S3, and only the chosen source is checked.
  const OrdinalSet writes;
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"total of the payments", "R2 source: list_payments"},
      {"average of the salaries", "R2 source: list_staff"},  // a form of a description word
      {"the highest wage of the staff", "R2 source: list_staff"},
  };
  for (const auto& [prompt, decided_by] : cases) {
    SCOPED_TRACE(prompt);
    const TurnPlan plan =
        Session::Plan(&table, prompt, &visible, nullptr, "", nullptr, &writes, true, nullptr, nullptr, true);
    ASSERT_FALSE(plan.Steps.empty());
    EXPECT_EQ(plan.Steps[0].DecidedBy, decided_by);
  }
}

// A calculation word beside words that name nothing: the reading verb put
// before those words matches the one listing tool by itself, so no source
// is named and no tool runs; the words of the turn that name the listed
// thing still source a calculation, and a noun phrase of them still lists
// it. At every rung of the ladder.
TEST(ReadingPlanTest, ACalculationOverWordsThatNameNothingRunsNoToolAtEveryRung) {
  // Guards the test on the shipped lexicon file that the next line reads.
  KIV_NEED_SHIPPED_LEXICON();
  // Static, so the lexicon is read once even though the rung loop builds six term tables from it.
  static const std::unique_ptr<Lexicon> lexicon = Lexicon::Read(test_paths::ShippedLexicon());
  // One read-only tool, one destructive tool and agent a, which may use both; the catalogue
  // derives what each agent sees from that list.
  const ExtractedModel model = Extractor::ReadModelText(
      R"({"version":"1","tools":[{"name":"show_orders","read_only":true},{"name":"send_invoice","destructive":true}],)"
      R"("agents":[{"name":"a","allowed_tools":["show_orders","send_invoice"]}]})",
      "catalogue.json");
  // (Catalogue names this file's table.)
  const auto catalogue = Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
  // at throws if agent a is missing from the derived catalogue, rather than planning against an
  // empty list.
  const std::vector<std::string>& visible = catalogue.Visible.at("a");
  const OrdinalSet writes = {"send_invoice"};
  struct Row {
    const char* prompt;
    const char* outcome;
    std::vector<Step> steps;
  };
  // The first five rows carry a calculation but no noun that names a tool, so they end unread with
  // R1 without R2. Plain "hello world" has none and ends as no tool. Orders in any of its noun
  // phrases reads show_orders, and a total over it adds the compute step.
  const std::vector<Row> rows = {
      {"hello world total", "unread", {{"unread", "", "unread: R1 without R2"}}},
      {"the ratio of zorbel", "unread", {{"unread", "", "unread: R1 without R2"}}},
      {"count the weather", "unread", {{"unread", "", "unread: R1 without R2"}}},
      {"weather above 20", "unread", {{"unread", "", "unread: R1 without R2"}}},
      {"top 5 blorps", "unread", {{"unread", "", "unread: R1 without R2"}}},
      {"hello world", "unread", {{"unread", "", "unread: no tool"}}},
      {"orders", "run", {{"tool", "show_orders", "tool: admission"}}},
      {"my orders", "run", {{"tool", "show_orders", "tool: admission"}}},
      {"the open orders", "run", {{"tool", "show_orders", "tool: admission"}}},
      {"total of my orders", "run",
       {{"tool", "show_orders", "R2 source: show_orders"},
        {"compute", "show_orders", "R1+R2: total over show_orders"}}},
  };
  // The expectations are the same at every rung, so each row must hold from L0 to L5 as the table
  // built from the lexicon changes.
  for (const Rung rung : {Rung::L0, Rung::L1, Rung::L2, Rung::L3, Rung::L4, Rung::L5}) {
    const TermTable table = Vocabulary::TermsAt(&catalogue, rung, lexicon.get());
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(rung)) + ": " + row.prompt);
      // Agent a is passed by name here, unlike the empty agent that PlanOf passes.
      const TurnPlan plan =
          Session::Plan(&table, row.prompt, &visible, nullptr, "a", nullptr, &writes, true, nullptr, nullptr, true);
      EXPECT_EQ(plan.Outcome, row.outcome);
      ExpectSteps(plan, row.steps);
    }
  }
}

TEST(ReadingPlanTest, DependenciesComputationsAndUnreadSteps) {
  const TurnPlan drawn = PlanOf("get the report and send invoice INV-9 using the report");
  // send_invoice draws on the report through "using the report", so step 1 depends on step 0.
  EXPECT_EQ(drawn.Steps[1].DependsOn, std::vector<int>{0});

  const TurnPlan computed = PlanOf("total of the payments");
  // The total's step holds a Compute whose Sources and DependsOn both point at listing step 0, and
  // it carries a non-empty prompt pack digest.
  ASSERT_TRUE(computed.Steps[1].Compute.has_value());
  EXPECT_EQ(computed.Steps[1].Compute->Sources, std::vector<int>{0});
  EXPECT_EQ(computed.Steps[1].DependsOn, std::vector<int>{0});
  EXPECT_FALSE(computed.Steps[1].Compute->PromptPackDigest.empty());
  EXPECT_FALSE(computed.Steps[0].ReadFromText);  // the source step was added by a rule

  // An unread turn goes to the model as step 0 when unread_to_model is set, and not when it is
  // cleared; a declined turn stays out of ToModel even with it set.
  EXPECT_EQ(PlanOf("hello there").ToModel, std::vector<int>{0});
  EXPECT_TRUE(PlanOf("hello there", nullptr, true, false).ToModel.empty());
  EXPECT_TRUE(PlanOf("upload the report to the server").ToModel.empty());
}

TEST(ReadingPlanTest, ConversationAcrossTurns) {
  // An ask answered in the next turn.
  const TurnPlan asked = PlanOf("open the invoice");
  SessionContext answering;
  // The pending selection is the ask step's own shared object, so the check at the end can compare
  // pointers.
  answering.Pending = asked.Steps[0].Selection;
  answering.PendingTurn = "open the invoice";
  // A bare value answers the open invoice_id, and its source reads reply.
  const TurnPlan answered = PlanOf("INV-7", &answering);
  ExpectSteps(answered, {{"tool", "open_invoice", "tool: reply"}});
  EXPECT_EQ(answered.Steps[0].Selection->Arguments.at("invoice_id"), "INV-7");
  EXPECT_EQ(answered.Steps[0].Selection->Sources.at("invoice_id"), "reply");

  // A write held for confirmation: yes confirms with the pending turn's values.
  auto held = std::make_shared<Selection>(*PlanOf("delete invoice INV-3").Steps[0].Selection);
  held->Confirm = "delete_invoice";
  SessionContext confirming;
  confirming.Pending = held;
  confirming.PendingTurn = "delete invoice INV-3";
  // A yes carries no value of its own; invoice_id comes from the pending turn's text, hence the
  // source turn.
  const TurnPlan confirmed = PlanOf("yes please", &confirming);
  ExpectSteps(confirmed, {{"tool", "delete_invoice", "tool: reply"}});
  EXPECT_EQ(confirmed.Steps[0].Selection->Arguments.at("invoice_id"), "INV-3");
  EXPECT_EQ(confirmed.Steps[0].Selection->Sources.at("invoice_id"), "turn");
  // A no against the same context refuses: the step is unread and its Selection is flagged
  // Refused.
  const TurnPlan refused = PlanOf("no", &confirming);
  EXPECT_TRUE(refused.Steps[0].Selection->Refused);
  EXPECT_EQ(refused.Steps[0].Kind, "unread");

  // A pick among a listing call's results.
  SessionContext listed;
  // ReturnedBy and Returned hold the last listing call's results; "the second one" picks B2 by
  // position and marks its source as result.
  listed.ReturnedBy = "list_invoices";
  listed.Returned = {"A1", "B2"};
  const TurnPlan picked = PlanOf("open the second one", &listed);
  EXPECT_EQ(picked.Steps[0].Selection->Arguments.at("invoice_id"), "B2");
  EXPECT_EQ(picked.Steps[0].Selection->Sources.at("invoice_id"), "result");

  // A chain through a listing tool, fed by a value the session holds.
  SessionContext knowing;
  // The session already holds Acme as customer_name. get_customer needs customer_id, so the
  // selection carries a one-step chain that calls list_customers with name=Acme to fill it.
  knowing.Values = {ContextValue{"customer_name", "Acme", "other", "typed"}};
  const TurnPlan chained = PlanOf("show the customer", &knowing);
  ASSERT_EQ(chained.Steps.size(), 1u);
  const std::vector<PlanStep>& chain = chained.Steps[0].Selection->Plan;
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].Tool, "list_customers");
  EXPECT_EQ(chain[0].Arguments, (OrdinalMap<std::string>{{"name", "Acme"}}));
  EXPECT_EQ(chain[0].Fills, "customer_id");

  // None of the contexts handed in was changed.
  EXPECT_EQ(answering.Pending, asked.Steps[0].Selection);
  EXPECT_EQ(knowing.Values.size(), 1u);
  EXPECT_EQ(confirming.Pending->Confirm, "delete_invoice");
}

TEST(ReadingPlanTest, FacadeChecksAndSaga) {
  const OrdinalSet none;
  const Names visible = Visible();
  // A null catalogue, a null visible list and a null writes set each throw Error, as does Read
  // with a null catalogue. compute and unread_to_model are off, so nothing else is in play.
  EXPECT_THROW(Session::Plan(nullptr, "x", &visible, nullptr, "", nullptr, &none, false, nullptr, nullptr, false),
               Error);
  EXPECT_THROW(Session::Plan(&Catalogue(), "x", nullptr, nullptr, "", nullptr, &none, false, nullptr, nullptr, false),
               Error);
  EXPECT_THROW(Session::Plan(&Catalogue(), "x", &visible, nullptr, "", nullptr, nullptr, false, nullptr, nullptr,
                             false),
               Error);
  EXPECT_THROW(Session::Read(nullptr, "x", &visible, nullptr, "", nullptr), Error);

  // delete_invoice cannot be undone and send_invoice can, so the delete at step 0 becomes the one
  // pivot and lists step 1 as compensable.
  const OrdinalSet irreversible = {"delete_invoice"};
  const OrdinalSet compensable = {"send_invoice"};
  const TurnPlan plan =
      Session::Plan(&Catalogue(), "delete invoice INV-3 and send invoice INV-4", &visible, nullptr, "", nullptr,
                    &Writes(), false, &irreversible, &compensable, true);
  ASSERT_EQ(plan.Saga.Pivots.size(), 1u);
  EXPECT_EQ(plan.Saga.Pivots[0].Tool, "delete_invoice");
  EXPECT_EQ(plan.Saga.Pivots[0].Compensable, std::vector<int>{1});
}

TEST(ReadingPlanTest, ReadOfSeveralRequests) {
  // Read returns one Selection, and a single request leaves its Steps empty.
  const Selection one = Session::Read(&Catalogue(), "open invoice INV-1", &Visible(), nullptr, "", nullptr);
  EXPECT_EQ(one.Tool, "open_invoice");
  EXPECT_TRUE(one.Steps.empty());
  const Selection two =
      Session::Read(&Catalogue(), "open invoice INV-1 and then delete the invoice", &Visible(), nullptr, "", nullptr);
  // Two requests fill Steps with one selection each, while the top-level Tool stays the first
  // request's.
  ASSERT_EQ(two.Steps.size(), 2u);
  EXPECT_EQ(two.Tool, "open_invoice");
  // The second request sees the first one's typed values.
  EXPECT_EQ(two.Steps[1].Tool, "delete_invoice");
  // The second request names no id, so INV-1 typed in the first is carried over with the source
  // context.
  EXPECT_EQ(two.Steps[1].Arguments.at("invoice_id"), "INV-1");
  EXPECT_EQ(two.Steps[1].Sources.at("invoice_id"), "context");
}

TEST(ReadingPlanTest, WritesThatDependOnReads) {
  // get_invoice and get_receipt share the verbs get and show and the object invoice, so "show
  // invoice" reads both.
  const TermTable table = planner_test::Table({"get_invoice|get,show|invoice|invoice_id|",
                                               "get_receipt|get,show|invoice,receipt|invoice_id|",
                                               "delete_invoice|delete|invoice|invoice_id|", "get_report|get|report||",
                                               "send_invoice|send|invoice|invoice_id|"});
  const Names visible = planner_test::Names(table);
  const OrdinalSet writes = {"delete_invoice", "send_invoice"};
  struct Row {
    const char* name;
    const char* prompt;
    std::vector<Step> steps;
    std::vector<int> depends;  // of the last step
  };
  // An ambiguous read before a write runs both candidates, and the write depends on both. A write
  // that says "using the report" gains a get_report step in front unless an earlier request
  // already read it. unread_to_model is off for these plans and compute is on.
  const std::array<Row, 3> rows = {{
      {"an ambiguous read before a write runs every candidate",
       "show invoice INV-1, then delete invoice INV-1",
       {{"tool", "get_invoice", "tool: get_invoice, one of get_invoice or get_receipt, for the write after it"},
        {"tool", "get_receipt", "tool: get_receipt, one of get_invoice or get_receipt, for the write after it"},
        {"tool", "delete_invoice", "tool: admission"}},
       {0, 1}},
      {"a write draws on a source of its own",
       "send invoice INV-2 using the report",
       {{"tool", "get_report", "tool: get_report, which send_invoice draws on"},
        {"tool", "send_invoice", "tool: admission"}},
       {0}},
      {"a write draws on a step already made",
       "get the report, then send invoice INV-2 using the report",
       {{"tool", "get_report", "tool: admission"}, {"tool", "send_invoice", "tool: admission"}},
       {0}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TurnPlan plan =
        Session::Plan(&table, row.prompt, &visible, nullptr, "", nullptr, &writes, false, nullptr, nullptr, true);
    EXPECT_EQ(plan.Outcome, "run");
    ExpectSteps(plan, row.steps);
    ASSERT_FALSE(plan.Steps.empty());
    // Only the last step, the write, has its dependencies checked.
    EXPECT_EQ(plan.Steps.back().DependsOn, row.depends);
  }
  const TurnPlan drawn = Session::Plan(&table, "send invoice INV-2 using the report", &visible, nullptr, "", nullptr,
                                       &writes, false, nullptr, nullptr, true);
  // The step added for the write holds the phrase that called for it as its Text, and is marked as
  // not read from the text.
  EXPECT_EQ(drawn.Steps[0].Text, "using the report");
  EXPECT_FALSE(drawn.Steps[0].ReadFromText);
}

}  // namespace
}  // namespace kiv
