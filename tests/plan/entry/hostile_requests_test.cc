// Requests shaped to be expensive, through the plan call: each answers as a
// small request of its kind does, or is refused by a documented limit, and
// no reply outgrows its request by more than a fixed multiple. (Their time
// is the hostile plan benchmark's.)
#include <gtest/gtest.h>

#include <string>

#include "tests/plan/entry/hostile_shapes.h"
#include "tests/plan/entry/plan_call_fixture.h"

namespace kiv {
namespace {

using testing::PlanCall;

// The most a reply may weigh against its request.
constexpr std::size_t kReplyMultiple = 40;

// The refusal for a turn of more than 64 instructions. It is compared whole, with == and
// EXPECT_EQ, so any change to the planner's wording must be copied here or both tests fail.
constexpr const char* kTooManyInstructions =
    R"({"ok":false,"error":"prompt: a turn is planned as at most 64 instructions, and this one holds )"
    R"(more; send them over several turns"})";
// The refusal the 1,000-parameter catalogue meets at 9 repeated instructions, while 8 still plan.
constexpr const char* kListsTooMuch =
    R"({"ok":false,"error":"prompt: the steps of this turn would list more missing parameters and )"
    R"(candidate tools than 8 times the prompt and the tools they are drawn from; send its )"
    R"(instructions over several turns"})";

// Counts non-overlapping matches, because each search resumes past the end of the last match. In
// "aaa", the part "aa" counts once.
std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Every shape must plan or meet one of the two refusals. Its reply may not exceed 40 times its
// request: a 65,536-byte request allows 2,621,440 reply bytes.
TEST(HostileRequests, EveryShapeAnswersWithinTheReplyMultiple) {
  const auto answers = [](const testing::HostileShape& shape, std::size_t bytes) {
    // Names the shape and size in any failure, since the lambda runs 2 × kHostileShapes times.
    SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(bytes));
    const std::string request = shape.make(bytes);
    const std::string reply = PlanCall(request);
    // Only the reply's first 200 bytes are printed, so a large reply does not flood the log.
    EXPECT_TRUE(reply.starts_with(R"({"ok":true,)") || reply == kTooManyInstructions || reply == kListsTooMuch)
        << reply.substr(0, 200);
    EXPECT_LE(reply.size(), kReplyMultiple * request.size());
  };
  for (const testing::HostileShape& shape : testing::kHostileShapes) {
    for (std::size_t bytes : {2048u, 65536u}) answers(shape, bytes);
  }
}

// Takes a count of units, unlike hostile::Repeated, which fills a byte size. The rows below need
// exact instruction counts, such as 64 or 65.
std::string Repeat(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(HostileRequests, ReproductionsAnswerOrAreRefusedByTheInstructionLimit) {
  using testing::hostile::Catalogue;
  using testing::hostile::Parameters;
  using testing::hostile::Request;
  // When refusal is set, the reply must equal it and steps is not read. Otherwise steps is the
  // number of "index": keys the reply must hold.
  struct Row {
    const char* name;
    std::string request;
    int steps;  // 0: refused
    const char* refusal = nullptr;
  };
  // send_invoice requires customer_invoice_number_0 through customer_invoice_number_999.
  const std::string thousand = Catalogue(Parameters("customer_invoice_number_", 1000));
  const std::string one = Catalogue({"invoice_id"});
  // The rows sit on each limit's edge: 64 and-joined or bulleted instructions plan, while 65 are
  // refused. 5,000 glued questions after one question still make one step.
  const Row rows[] = {
      {"1,000 parameters, 320 instructions",
       Request(thousand, R"(,"prompt":")" + Repeat("send invoice customer invoice number 7 and ", 320) + "\""), 0,
       kTooManyInstructions},
      {"1,000 parameters, 8 instructions",
       Request(thousand, R"(,"prompt":")" + Repeat("send invoice customer invoice number 7 and ", 8) + "\""), 8},
      {"1,000 parameters, 9 instructions list too much",
       Request(thousand, R"(,"prompt":")" + Repeat("send invoice customer invoice number 7 and ", 9) + "\""), 0,
       kListsTooMuch},
      {"an 'and' chain of 64", Request(one, R"(,"prompt":")" + Repeat("send invoice i9 and ", 64) + "\""), 64},
      {"an 'and' chain of 65", Request(one, R"(,"prompt":")" + Repeat("send invoice i9 and ", 65) + "\""), 0,
       kTooManyInstructions},
      {"an 'and' chain of 20,000", Request(one, R"(,"prompt":")" + Repeat("send invoice i9 and ", 20000) + "\""),
       0, kTooManyInstructions},
      {"a bullet list of 64", Request(one, R"(,"prompt":")" + Repeat("\\n- send invoice i9", 64) + "\""), 64},
      {"a bullet list of 65", Request(one, R"(,"prompt":")" + Repeat("\\n- send invoice i9", 65) + "\""), 0,
       kTooManyInstructions},
      {"questions glued to a question",
       Request(one, R"(,"prompt":"list invoices for acme? )" + Repeat("show that? ", 5000) + "\""), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string reply = PlanCall(row.request);
    if (row.refusal != nullptr) {
      EXPECT_EQ(reply, row.refusal);
      continue;
    }
    // A failed ASSERT returns from the whole test, so the rows after a failing one are not
    // checked.
    ASSERT_TRUE(reply.starts_with(R"({"ok":true,)")) << reply.substr(0, 200);
    EXPECT_EQ(Count(reply, R"("index":)"), static_cast<std::size_t>(row.steps));
    EXPECT_LE(reply.size(), kReplyMultiple * row.request.size());
  }
}

TEST(HostileRequests, SessionWireShapesKeepTheirAnswers) {
  using testing::hostile::Catalogue;
  using testing::hostile::Request;
  const std::string one = Catalogue({"invoice_id"});

  // 10,000 unmatched reports: each argument held once, newest first.
  std::string reports;
  // Because of i % 5000, each customer c0..c4999 is reported twice. The reply must hold 5,000
  // customer values, not 10,000. i = 9999 gives c4999, the newest, so it leads, followed by c4998.
  for (int i = 0; i < 10000; ++i)
    reports += (i ? "," : "") + std::string(R"({"tool":"list_invoices","arguments":{"customer":"c)") +
               std::to_string(i % 5000) + R"("},"result":[]})";
  std::string reply = PlanCall(Request(one, R"(,"answered":[)" + reports + "]"));
  EXPECT_EQ(Count(reply, R"("parameter":"customer")"), 5000u);
  EXPECT_NE(reply.find(R"("values":[{"parameter":"customer","source":"call","tool":"list_invoices","value":"c4999"},)"
                       R"({"parameter":"customer","source":"call","tool":"list_invoices","value":"c4998"})"),
            std::string::npos);

  // One report with 30,000 arguments, in ordinal order, the last first.
  std::string arguments;
  // Builds the arguments a0..a29999. The reply is expected to open with a9999, which sorts last as
  // a string ("a9999" > "a29999"), not with a29999.
  for (int i = 0; i < 30000; ++i) arguments += (i ? ",\"a" : "\"a") + std::to_string(i) + R"(":"v")";
  reply = PlanCall(Request(one, R"(,"answered":[{"tool":"list_invoices","arguments":{)" + arguments +
                                    R"(},"result":[]}])"));
  // Each of the 30,000 arguments must appear once as a call-sourced value.
  EXPECT_EQ(Count(reply, R"("source":"call")"), 30000u);
  EXPECT_NE(reply.find(R"("values":[{"parameter":"a9999","source":"call")"), std::string::npos);

  // 20,000 chain steps of one tool: the report answers the last, the one
  // with its arguments, and fills the pending answer.
  std::string steps;
  for (int i = 0; i < 20000; ++i)
    steps += std::string(R"({"tool":"list_invoices","arguments":{"customer":"s)") + std::to_string(i) +
             R"("},"fills":"invoice_id"},)";
  // The final step has customer "acme", the same arguments as the one report. The 20,000 steps
  // before it (s0..s19999) match no report.
  steps += R"({"tool":"list_invoices","arguments":{"customer":"acme"},"fills":"invoice_id"})";
  reply = PlanCall(Request(one, R"(,"context":{"pending":{"tool":"send_invoice","missing":["invoice_id"],"chain":[)" +
                                    steps + R"(]}},"answered":[{"tool":"list_invoices","arguments":{"customer":"acme"},)"
                                    R"("result":[{"invoice_id":"i-7"}]}])"));
  // The report's invoice_id i-7 must reach the pending send_invoice as its argument.
  EXPECT_NE(reply.find(R"("arguments":{"invoice_id":"i-7"})"), std::string::npos) << reply.substr(0, 400);
}

}  // namespace
}  // namespace kiv
