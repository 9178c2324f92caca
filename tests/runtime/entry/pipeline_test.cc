// The envelopes and the pipeline's handling of failing operations.
#include <string>

#include <gtest/gtest.h>

#include "runtime/entry/pipeline.h"
#include "runtime/json/json.h"

namespace brenmoor {
namespace {

// Members come out sorted by name, not in insertion order: z is set before a but written after it,
// and "error" precedes "ok". Quotes inside the message are escaped.
TEST(PipelineTest, Envelopes) {
  EXPECT_EQ(error_envelope("bad \"x\""), R"({"error":"bad \"x\"","ok":false})");
  EXPECT_EQ(result_envelope(json_value{}), R"({"ok":true,"result":null})");
  json_value result = make_object();
  set_member(result, "z", make_number(1));
  set_member(result, "a", make_array());
  EXPECT_EQ(result_envelope(result), R"({"ok":true,"result":{"a":[],"z":1}})");
}

// Four operations, one of them unknown, times five requests give 20 replies. The requests include
// empty text, an unclosed array and a lone high surrogate, and every reply must read back as an
// object of exactly two members.
TEST(PipelineTest, EveryReplyIsOneEnvelopeThatReadsBack) {
  for (const char* operation : {"version", "argument_digest", "tenant_key", "nope"}) {
    for (const char* request : {"", "{}", "[", "{\"value\":[1,{\"b\":null}]}", "\"\\ud800\""}) {
      SCOPED_TRACE(std::string(operation) + " " + request);
      json_parse_result reply = parse_json(run_request(operation, request));
      ASSERT_TRUE(reply.ok());
      ASSERT_TRUE(reply.value.is_object());
      // ok defaults to false when the member is absent or not a bool. The size check that follows
      // still requires exactly two members.
      const bool ok = bool_member(reply.value, "ok", false);
      ASSERT_EQ(reply.value.members.size(), 2u);
      if (ok) {
        EXPECT_NE(find_member(reply.value, "result"), nullptr);
      } else {
        EXPECT_TRUE(member_of(reply.value, "error").is_string());
        EXPECT_TRUE(member_of(reply.value, "ok").is_bool());
      }
    }
  }
}

}  // namespace
}  // namespace brenmoor
