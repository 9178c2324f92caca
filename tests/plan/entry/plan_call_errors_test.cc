// The plan call's refusals, each as the whole reply envelope, in the order
// the request's members are checked.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/plan/entry/plan_call_fixture.h"

namespace kiv {
namespace {

using testing::BillingRequest;
using testing::PlanCall;

// One case of the table: the name SCOPED_TRACE shows on failure, the request text, and the whole
// reply expected. A null reply means only the refusal prefix is checked, as for the trailing
// comma, whose exact message the test leaves open.
struct Row {
  const char* name;
  std::string request;
  const char* reply;
};

// Three rows expect this refusal. The first has only a catalogue. The second carries a number past
// 64 bits and 1E+400, and reaching this check shows such numbers are read, not refused. The third
// has the number 5 as its rung, so a rung that is not a string counts as absent and falls to L5.
// The first has no agent and still gets this message, so the lexicon check for L5 comes before the
// agent check. The rows keep c_str() of a namespace-scope string, which lives through the whole
// test.
const std::string kL5Refusal =
    R"({"ok":false,"error":"rung L5 draws its terms from the lexicon and the one supplied is )"
    R"(empty, so the table would hold L1\u0027s terms under L5\u0027s name. Pass the pinned )"
    R"(lexicon -- the package carries one -- or ask for L0 or L1, which need none."})";

// The rows follow the order in which the call checks the request, so each row passes every check
// above it. The message fixes which of two faults wins: "L9" with no agent gets the rung message,
// so the rung is judged first. "a","A","a" names only a, so names are compared with case. "b a b a
// a" gives "a, b": each duplicate appears once, sorted. The zero-byte row goes through c_str(), so
// the call sees only "[]" and refuses a non-object.
TEST(PlanCallErrors, EachCheckInTurnGivesItsEnvelope) {
  const std::array rows = {
      Row{"empty text", "", R"({"ok":false,"error":"the text is not valid JSON: it is empty"})"},
      Row{"trailing comma", R"({"catalogue":{},})", nullptr},
      Row{"root is an array", "[]", R"({"ok":false,"error":"the request is a JSON object"})"},
      Row{"no catalogue", "{}", R"({"ok":false,"error":"catalogue: the extracted model"})"},
      Row{"catalogue not an object", R"({"catalogue":[]})",
          R"({"ok":false,"error":"catalogue: the extracted model"})"},
      Row{"later catalogue counts", R"({"catalogue":{},"catalogue":null})",
          R"({"ok":false,"error":"catalogue: the extracted model"})"},
      Row{"catalogue member of the wrong type", R"({"catalogue":{"tools":[{"name":1}]}})",
          R"({"ok":false,"error":"/catalogue/tools/0/name: expected a string or null, not number"})"},
      Row{"tools null", R"({"catalogue":{"tools":null}})",
          R"({"ok":false,"error":"catalogue: \u0060tools\u0060 lists the catalogue\u0027s tools"})"},
      Row{"a twice, A once", R"({"catalogue":{"tools":[{"name":"a"},{"name":"A"},{"name":"a"}]}})",
          R"({"ok":false,"error":"catalogue: duplicate tool name(s): a"})"},
      Row{"b a b a a",
          R"({"catalogue":{"tools":[{"name":"b"},{"name":"a"},{"name":"b"},{"name":"a"},{"name":"a"}]}})",
          R"({"ok":false,"error":"catalogue: duplicate tool name(s): a, b"})"},
      Row{"vocabulary refused", R"({"catalogue":{},"vocabulary":"{\"x\":1}"})",
          R"({"ok":false,"error":"/version: missing; it is 1"})"},
      Row{"lexicon missing", R"({"catalogue":{},"lexicon":"/nonexistent/lexicon.json"})",
          R"({"ok":false,"error":"lexicon: \u0027/nonexistent/lexicon.json\u0027 could not be opened: No such file or directory"})"},
      Row{"unread before compute", R"({"catalogue":{},"unread":"Ask","compute":"x","rung":"x"})",
          R"({"ok":false,"error":"unread is refuse, model or ask, not \u0027Ask\u0027"})"},
      Row{"compute before rung", R"({"catalogue":{},"compute":"walk","rung":"x"})",
          R"({"ok":false,"error":"compute is run or off, not \u0027walk\u0027"})"},
      Row{"rung in lower case", R"({"catalogue":{},"rung":"l5"})",
          R"({"ok":false,"error":"\u0027l5\u0027 is not a rung"})"},
      Row{"bad rung reported before a missing agent", R"({"catalogue":{},"rung":"L9"})",
          R"({"ok":false,"error":"\u0027L9\u0027 is not a rung"})"},
      Row{"no lexicon and no rung is L5", R"({"catalogue":{}})", kL5Refusal.c_str()},
      Row{"numbers beyond 64 bits and a double are read",
          R"({"catalogue":{"tools":[{"name":"a","input_schema":{"maximum":18446744073709551616}}]},"x":1E+400})",
          kL5Refusal.c_str()},
      Row{"a number rung counts as absent", R"({"catalogue":{},"rung":5,"agent":"billing"})",
          kL5Refusal.c_str()},
      Row{"no agent", R"({"catalogue":{},"rung":"L1"})",
          R"({"ok":false,"error":"agent: the agent the prompt is from"})"},
      Row{"agent not a string", R"({"catalogue":{},"rung":"L1","agent":7})",
          R"({"ok":false,"error":"agent: the agent the prompt is from"})"},
      Row{"bad bytes read as U+FFFD", "{\"catalogue\":{},\"rung\":\"\xff\xc3\"}",
          R"({"ok":false,"error":"\u0027\uFFFD\uFFFD\u0027 is not a rung"})"},
      Row{"text up to the first zero byte", std::string("[]\0{}", 5),
          R"({"ok":false,"error":"the request is a JSON object"})"},
      // A message echoing input is carried whole past an escaped zero.
      Row{"duplicate names holding a zero",
          R"({"catalogue":{"tools":[{"name":"a\u0000b"},{"name":"c"},{"name":"a\u0000b"},{"name":"c"}]}})",
          R"({"ok":false,"error":"catalogue: duplicate tool name(s): a\u0000b, c"})"},
      Row{"a rung holding a zero", R"({"catalogue":{},"rung":"L9\u0000x"})",
          R"({"ok":false,"error":"\u0027L9\u0000x\u0027 is not a rung"})"},
  };
  // Each row is run alone, and the trace names the failing row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string reply = PlanCall(row.request);
    // With only the prefix checked, the whole reply is printed so the actual wording shows when
    // the check fails.
    if (row.reply == nullptr) {
      EXPECT_TRUE(reply.starts_with(R"({"ok":false,"error":")")) << reply;
    } else {
      EXPECT_EQ(reply, row.reply);
    }
  }
}

// A null request pointer must give the same envelope as an empty text, not a null reply. PlanCall
// would turn a null reply into "<null>" and fail this check.
TEST(PlanCallErrors, NullRequestGivesTheEmptyTextsEnvelope) {
  EXPECT_EQ(PlanCall(static_cast<const char*>(nullptr)),
            R"({"ok":false,"error":"the text is not valid JSON: it is empty"})");
  kiv_plan_free(nullptr);  // accepted and ignored
}

// A request that opens with a UTF-8 byte-order mark is the request after
// it, answered byte for byte alike (a refusal too); the mark anywhere else
// is no JSON.
TEST(PlanCallErrors, ALeadingByteOrderMarkIsReadPast) {
  // The same request is sent with and without the three bytes EF BB BF in front, and the replies
  // must be equal. The cases are one with a prompt, one refused for rung L9, and an array root.
  for (const std::string& request :
       {BillingRequest(R"(,"prompt":"list invoices for ann")"), BillingRequest(R"(,"rung":"L9")"), std::string("[]")}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(PlanCall("\xEF\xBB\xBF" + request), PlanCall(request));
  }
  // rfind with position 0 is a prefix check. With a blank before it, the mark no longer opens the
  // text, and the request is refused as not valid JSON.
  EXPECT_EQ(PlanCall(" \xEF\xBB\xBF{}").rfind(R"({"ok":false,"error":"the text is not valid JSON)", 0), 0u);
}

// BillingRequest already supplies the catalogue, rung L1 and agent "billing", so only the appended
// session members decide each reply. Where a row has two bad members, the expected message fixes
// which is checked first. A bad context beats a bad confirm, and a bad confirm beats a bad
// answered. A report without a result is refused before the yes finds nothing pending. Twenty
// nines, about 1e20, is past the 2^64 - 1 that 64 bits hold. It gets the whole-number refusal
// although it is whole and positive.
TEST(PlanCallErrors, SessionMembersAreJudgedInTheirOrder) {
  const std::array rows = {
      Row{"nothing to plan", "", R"({"ok":false,"error":"prompt: a plan reads a prompt, a yes or a chain\u0027s results"})"},
      Row{"confirm false plans nothing", R"(,"confirm":false)",
          R"({"ok":false,"error":"prompt: a plan reads a prompt, a yes or a chain\u0027s results"})"},
      Row{"a prompt of blanks and line breaks", R"(,"prompt":" \n\t \r\n")",
          R"({"ok":false,"error":"prompt: a plan reads a prompt, a yes or a chain\u0027s results"})"},
      Row{"context null is no context", R"(,"context":null)",
          R"({"ok":false,"error":"prompt: a plan reads a prompt, a yes or a chain\u0027s results"})"},
      Row{"yes with a prompt", R"(,"confirm":true,"prompt":"send it")",
          R"({"ok":false,"error":"confirm: a yes comes alone, with no prompt and no chain results"})"},
      Row{"yes with nothing pending", R"(,"confirm":true)",
          R"({"ok":false,"error":"confirm: nothing is pending confirmation in the context"})"},
      Row{"confirm a text", R"(,"confirm":"yes")",
          R"({"ok":false,"error":"session.confirm is true or false"})"},
      Row{"context before confirm", R"(,"confirm":"yes","context":3)",
          R"({"ok":false,"error":"context is a JSON object, not number"})"},
      Row{"a count of twenty digits", R"(,"context":{"max_hops":99999999999999999999})",
          R"({"ok":false,"error":"context.max_hops is a whole number, zero or more"})"},
      Row{"confirm before answered", R"(,"confirm":1,"answered":3)",
          R"({"ok":false,"error":"session.confirm is true or false"})"},
      Row{"answered an object", R"(,"answered":{})",
          R"({"ok":false,"error":"answered is a JSON array, not object"})"},
      Row{"a report not an object", R"(,"answered":[3])",
          R"({"ok":false,"error":"answered[] is a JSON object, not number"})"},
      Row{"a report without a tool", R"(,"answered":[{"tool":"","result":1}])",
          R"({"ok":false,"error":"answered[]: \u0060tool\u0060 names the tool called"})"},
      Row{"arguments an array", R"(,"answered":[{"tool":"x","arguments":[],"result":1}])",
          R"({"ok":false,"error":"answered[].arguments is a JSON object, not array"})"},
      Row{"a report without a result", R"(,"answered":[{"tool":"x"}])",
          R"({"ok":false,"error":"answered[]: \u0060result\u0060 is what the call returned"})"},
      Row{"reports before the yes check", R"(,"confirm":true,"answered":[{"tool":"x"}])",
          R"({"ok":false,"error":"answered[]: \u0060result\u0060 is what the call returned"})"},
  };
  // Each row's members are spliced into the billing request before the call.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PlanCall(BillingRequest(row.request)), row.reply);
  }
}

}  // namespace
}  // namespace kiv
