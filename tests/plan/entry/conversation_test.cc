// A three-turn conversation through the C entry, JSON in and out, the host
// passing each reply's "context" back: a write that misses its value asks
// for it, the user's reply fills it and it runs; and a write filled from a
// chain's results is held for confirmation until a yes releases it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "plan/support/json.h"
#include "tests/plan/entry/plan_call_fixture.h"

namespace kiv {
namespace {

using testing::BillingRequest;
using testing::PlanCall;

struct Turn {
  std::string reply;
  JsonDocument document;
  bool ok() const { return document.root().Find("ok")->boolean(); }
  const JsonValue& plan() const { return *document.root().Find("result"); }
  const JsonValue& step(std::size_t i) const { return plan().Find("steps")->items().at(i); }
  std::string context() const { return std::string(plan().Find("context")->raw()); }
};

Turn Send(const std::string& request) {
  std::string reply = PlanCall(request);
  JsonDocument document = JsonDocument::Parse(reply);
  return Turn{std::move(reply), std::move(document)};
}

TEST(Conversation, AskReplyConfirm) {
  const Turn ask = Send(BillingRequest(R"(,"prompt":"delete an invoice")"));
  ASSERT_TRUE(ask.ok()) << ask.reply;
  EXPECT_EQ(ask.plan().Find("outcome")->string(), "ask") << ask.reply;
  EXPECT_EQ(ask.step(0).Find("tool")->string(), "delete_invoice");
  EXPECT_EQ(ask.step(0).Find("question")->string(), "To delete invoice, which invoice id?");

  // The user's own value: the write runs (the runtime asks to confirm it).
  const Turn reply = Send(BillingRequest(R"(,"prompt":"i-42","context":)" + ask.context()));
  ASSERT_TRUE(reply.ok()) << reply.reply;
  EXPECT_EQ(reply.plan().Find("outcome")->string(), "run") << reply.reply;
  EXPECT_EQ(reply.step(0).Find("arguments")->Find("invoice_id")->string(), "i-42");
  EXPECT_EQ(reply.step(0).Find("sources")->Find("invoice_id")->string(), "reply");

  // A value from a chain's results: the write is held, and a yes runs it.
  std::ifstream file(std::string(KIV_TEST_DATA) + "/entry/chain_one_value_asks_the_write.request.json");
  const std::string request((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Turn held = Send(request);
  ASSERT_TRUE(held.ok()) << held.reply;
  EXPECT_EQ(held.step(0).Find("confirm")->string(), "send_invoice");
  const Turn yes = Send(BillingRequest(R"(,"confirm":true,"context":)" + held.context()));
  ASSERT_TRUE(yes.ok()) << yes.reply;
  EXPECT_EQ(yes.plan().Find("outcome")->string(), "run") << yes.reply;
  EXPECT_EQ(yes.step(0).Find("kind")->string(), "tool");
  EXPECT_EQ(yes.step(0).Find("confirm")->string(), "");
  EXPECT_EQ(yes.step(0).Find("arguments")->Find("invoice_id")->string(), "i1");
  EXPECT_TRUE(yes.plan().Find("context")->Find("pending")->is_null());

  // Nothing is held any more: a second yes is refused.
  const Turn again = Send(BillingRequest(R"(,"confirm":true,"context":)" + yes.context()));
  EXPECT_EQ(again.reply,
            R"({"ok":false,"error":"confirm: nothing is pending confirmation in the context"})");
}

}  // namespace
}  // namespace kiv
