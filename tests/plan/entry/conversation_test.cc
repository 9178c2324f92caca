// A three-turn conversation through the C entry, JSON in and out, the host
// passing each reply's "context" back: a write that misses its value asks
// for it, the user's reply fills it and the write is held for confirmation,
// and a yes releases it to run.
#include <gtest/gtest.h>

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
  const JsonValue& plan() const { return *document.root().Find("result"); }
  const JsonValue& step(std::size_t i) const { return plan().Find("steps")->items().at(i); }
  std::string context() const { return std::string(plan().Find("context")->raw()); }
};

Turn Send(const std::string& extra) {
  std::string reply = PlanCall(BillingRequest(extra));
  JsonDocument document = JsonDocument::Parse(reply);
  return Turn{std::move(reply), std::move(document)};
}


TEST(Conversation, AskReplyConfirm) {
  const Turn ask = Send(R"(,"prompt":"delete an invoice")");
  if (ask.reply.find("reads no turns") != std::string::npos)
    GTEST_SKIP() << "this build reads no turns";
  ASSERT_TRUE(ask.document.root().Find("ok")->boolean()) << ask.reply;
  EXPECT_EQ(ask.plan().Find("outcome")->string(), "ask") << ask.reply;
  EXPECT_EQ(ask.step(0).Find("tool")->string(), "delete_invoice");
  EXPECT_EQ(ask.step(0).Find("missing")->items().at(0).string(), "invoice_id");

  const Turn reply = Send(R"(,"prompt":"i-42","context":)" + ask.context());
  ASSERT_TRUE(reply.document.root().Find("ok")->boolean()) << reply.reply;
  EXPECT_EQ(reply.step(0).Find("tool")->string(), "delete_invoice") << reply.reply;
  EXPECT_EQ(reply.step(0).Find("arguments")->Find("invoice_id")->string(), "i-42");
  EXPECT_EQ(reply.step(0).Find("confirm")->string(), "delete_invoice") << reply.reply;

  const Turn yes = Send(R"(,"confirm":true,"context":)" + reply.context());
  ASSERT_TRUE(yes.document.root().Find("ok")->boolean()) << yes.reply;
  EXPECT_EQ(yes.plan().Find("outcome")->string(), "run") << yes.reply;
  EXPECT_EQ(yes.step(0).Find("kind")->string(), "tool");
  EXPECT_EQ(yes.step(0).Find("confirm")->string(), "");
  EXPECT_EQ(yes.step(0).Find("arguments")->Find("invoice_id")->string(), "i-42");
  // Nothing is pending once the write is released.
  EXPECT_TRUE(yes.plan().Find("context")->Find("pending")->is_null());
}

}  // namespace
}  // namespace kiv
