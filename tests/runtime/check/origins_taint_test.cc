// Argument origins and taint labels, through kiv_call, plus the small text
// readings they rest on.
#include <array>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/check/origins.h"
#include "runtime/check/taint.h"

namespace brenmoor::check_test {
namespace {

// A catalogue with a write "w" that takes any arguments, a read "src" that
// declares the output fields id and city, and agents of every privilege.
json_value origin_catalogue(std::string_view write_extra = "") {
  // write_extra is spliced after w's input_schema, so a row can add members such as
  // requires_privilege. w lacks read_only and is treated as a write, and src declares the output
  // fields id and city.
  return parse(R"({"tools":[
    {"name":"w","input_schema":{"type":"object"})" + std::string(write_extra) + R"(},
    {"name":"src","read_only":true,"input_schema":{"type":"object"},"output_schema":{"properties":{"id":{},"city":{}}}}],
   "agents":[{"name":"me","allowed_tools":["w","src"]},
             {"name":"low_one","privilege":"low"},{"name":"std_one","privilege":"standard"},
             {"name":"num_one","privilege":2.6}]})");
}

// reasons is the whole expected reasons array, in order; a write whose origins all pass yields the
// single reason "write".
struct origin_case {
  const char* name;
  const char* arguments;
  const char* extra;
  std::vector<std::string> reasons;
};

// Rows show that a typed value must appear in some turn once case and spacing are normalised, and
// that reply, context and computed pass. args: origins, non-string origins, and unreadable or
// undeclared result origins fail.
const std::array<origin_case, 13> origin_cases = {{
    {"a typed value found in a turn, case and spacing aside", R"({"city":"Paris"})",
     R"({"origins":{"city":"typed"},"evidence":{"turns":["Book a flight to   PARIS tomorrow"]}})",
     {"write"}},
    {"a typed value found in no turn", R"({"city":"Lyon"})",
     R"({"origins":{"city":"typed"},"evidence":{"turns":["to Paris",7]}})",
     {"argument_origin: city"}},
    {"an empty typed value always fails", R"({"city":"  "})",
     R"({"origins":{"city":"typed"},"evidence":{"turns":["  "]}})", {"argument_origin: city"}},
    {"a typed number is compared as its text", R"({"n":42})",
     R"({"origins":{"n":"typed"},"evidence":{"turns":["make it 42"]}})", {"write"}},
    {"a typed true is compared as true", R"({"flag":true})",
     R"({"origins":{"flag":"typed"},"evidence":{"turns":["True"]}})", {"write"}},
    {"reply, context and computed pass", R"({"a":1,"b":2,"c":3})",
     R"({"origins":{"a":"reply","b":"context","c":"computed"}})", {"write"}},
    {"a non-string origin counts as the model's", R"({"a":1})", R"({"origins":{"a":7}})",
     {"argument_origin: a"}},
    {"args: origins are for compensations only", R"({"a":1})",
     R"({"origins":{"a":"args:0.a"}})", {"argument_origin: a"}},
    {"a result field that a run step declares", R"({"x":"7"})",
     R"({"origins":{"x":"result:0.id"}})", {"write"}},
    {"a result origin without a field tests the argument's own name", R"({"city":"7"})",
     R"({"origins":{"city":"result:0"}})", {"write"}},
    {"a result field the tool does not declare", R"({"x":"7"})",
     R"({"origins":{"x":"result:0.zip"}})", {"argument_origin: x"}},
    {"a result of a step that does not exist", R"({"x":"7"})",
     R"({"origins":{"x":"result:3.id"}})", {"argument_origin: x"}},
    {"an unreadable result step", R"({"x":"7"})", R"({"origins":{"x":"result:zero.id"}})",
     {"argument_origin: x"}},
}};

TEST(OriginsTest, OriginTestsOfAWrite) {
  for (const origin_case& row : origin_cases) {
    SCOPED_TRACE(row.name);
    // Each row starts with src run by me at step 0, so result:0 refers to a ran read with fields
    // id and city.
    host_session host(origin_catalogue(), "s-origin");
    host.check("src", "{}", R"({"agent":"me"})");
    host.set_outcome(0, "ran");
    json_value request = host.request("w", row.arguments, row.extra);
    // agent is set on the built request, so w is checked as proposed by me, who is allowed both
    // tools.
    set_member(request, "agent", make_string("me"));
    const json_value result = member_of(reply("tool_check", request), "result");
    // Builds the expected array text, for example ["write"]. The size test adds a comma only after
    // something follows the opening bracket.
    std::string expected = "[";
    for (const std::string& reason : row.reasons)
      expected += (expected.size() > 1 ? "," : "") + canonical_text(make_string(reason));
    EXPECT_EQ(canonical_text(member_of(result, "reasons")), expected + "]");
  }
}

// A model origin fails on a write, since a non-string origin counts as the model's, but the same
// origin on the read src is allowed.
TEST(OriginsTest, ReadsAreNeverTested) {
  host_session host(origin_catalogue(), "s-read");
  json_value request = host.request("src", R"({"x":1})", R"({"origins":{"x":"model"}})");
  set_member(request, "agent", make_string("me"));
  EXPECT_EQ(string_member(member_of(reply("tool_check", request), "result"), "reason"), "allow");
}

// reasons is the exact canonical text of the expected reasons array.
struct taint_case {
  const char* name;
  const char* write_extra;  // further members of the write tool
  const char* labels;
  const char* reasons;
};

const std::array<taint_case, 8> taint_cases = {{
    {"an untrusted label is tainted", "", R"({"call":["untrusted:web"]})",
     R"(["tainted_call: untrusted:web"])"},
    {"a host-defined label is tainted", "", R"({"arguments":{"a":["pii",3]}})",
     R"(["tainted_call: pii"])"},
    {"a hand-off from a low agent", "", R"({"call":["agent:low_one"]})",
     R"(["tainted_call: agent:low_one"])"},
    {"a hand-off from a standard agent", "", R"({"call":["agent:std_one"]})", R"(["write"])"},
    {"a hand-off from an agent the catalogue lacks", "", R"({"call":["agent:nobody"]})",
     R"(["write"])"},
    {"labels listed in byte order, once each", "",
     R"({"call":["untrusted:web","pii"],"arguments":{"a":["pii"],"b":["agent:low_one"]}})",
     R"(["tainted_call: agent:low_one","tainted_call: pii","tainted_call: untrusted:web"])"},
    {"a tool that requires privilege 0 has no tainted labels", R"(,"requires_privilege":0)",
     R"({"call":["untrusted:web"]})", R"(["write"])"},
    {"a high requirement taints a standard hand-off", R"(,"requires_privilege":"high")",
     R"({"call":["agent:num_one","agent:std_one"]})", R"(["tainted_call: agent:std_one"])"},
}};

TEST(TaintTest, TaintedLabelsOfAWrite) {
  for (const taint_case& row : taint_cases) {
    SCOPED_TRACE(row.name);
    host_session host(origin_catalogue(row.write_extra), "s-taint");
    // The argument's origin is reply, which passes, so only the labels decide between the write
    // reason and tainted_call reasons.
    json_value request = host.request("w", R"({"a":1})",
                                      std::string(R"({"origins":{"a":"reply"},"labels":)") +
                                          row.labels + "}");
    set_member(request, "agent", make_string("me"));
    const json_value result = member_of(reply("tool_check", request), "result");
    EXPECT_EQ(canonical_text(member_of(result, "reasons")), row.reasons);
  }
}

TEST(TaintTest, AHostDefinedLabelExplainsItselfInTheWording) {
  host_session host(origin_catalogue(), "s-wording");
  // A call label and no arguments, so the detail's wording rests on the pii label alone.
  json_value request =
      host.request("w", "{}", R"({"labels":{"call":["pii"]}})");
  set_member(request, "agent", make_string("me"));
  EXPECT_EQ(string_member(member_of(member_of(reply("tool_check", request), "result"), "detail"),
                          "wording"),
            "Run w? This call was proposed after data labelled pii.");
}

TEST(OriginsTest, TextReadings) {
  // Runs of whitespace collapse to one space, the ends are trimmed, and ASCII letters are lowered.
  EXPECT_EQ(normalise_text("  Book a\tflight\n\nto PARIS  "), "book a flight to paris");
  // Bytes outside ASCII are kept as they are; only the ASCII letter between them is lowered.
  EXPECT_EQ(normalise_text("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
  EXPECT_EQ(normalise_text(" \r\n"), "");
  // An object prints with its keys sorted, while a string prints as its bare text without quotes.
  EXPECT_EQ(value_text(parse(R"({"b":1,"a":[true]})")), R"({"a":[true],"b":1})");
  EXPECT_EQ(value_text(make_string("x y")), "x y");
  struct origin_reading {
    const char* text;
    bool readable;
    int step;
    const char* field;
  };
  // A space after the colon and a negative step are both read. An empty step, a non-numeric step,
  // a step too large for int, or a capitalised prefix is not.
  const std::array<origin_reading, 8> readings = {{
      {"result:2.id", true, 2, "id"},
      {"result:2", true, 2, ""},
      {"result: 2.a.b", true, 2, "a.b"},
      {"result:-1.x", true, -1, "x"},
      {"result:", false, 0, ""},
      {"result:x.id", false, 0, ""},
      {"result:99999999999.id", false, 0, ""},
      {"Result:1.id", false, 0, ""},
  }};
  for (const origin_reading& row : readings) {
    SCOPED_TRACE(row.text);
    const auto parsed = parse_result_origin(row.text);
    // ASSERT ends the row when readability differs, so step and field are read only from a parsed
    // value.
    ASSERT_EQ(parsed.has_value(), row.readable);
    if (!parsed) continue;
    EXPECT_EQ(parsed->step, row.step);
    EXPECT_EQ(parsed->field, row.field);
  }
  // taint_source gives the wording phrase for an untrusted label or an agent hand-off.
  EXPECT_EQ(taint_source("untrusted:web"), "reading web from outside");
  EXPECT_EQ(taint_source("agent:planner"), "a hand-off from planner");
}

}  // namespace
}  // namespace brenmoor::check_test
