// The runtime's catalogue readers: tools, agents, flags and privileges.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "runtime/catalogue/catalogue.h"
#include "runtime/json/json.h"

namespace brenmoor {
namespace {

// Parses JSON for a test. A parse error adds a non-fatal failure naming the error and the input,
// and the test goes on with whatever value the result holds.
json_value parsed(const std::string& text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error << " in " << text;
  return std::move(result.value);
}

// find_tool returns the first tool whose name matches, so the "a" with n=1 wins over the later
// one. Matching is case-sensitive. A "tools" member that is an object, or a document that is an
// array, gives null.
TEST(CatalogueTest, FindTool) {
  const json_value catalogue = parsed(
      R"({"tools":[{"name":"a","n":1},{"name":"b"},{"name":"a","n":2},{"name":5},{}]})");
  const json_value* first = find_tool(catalogue, "a");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(member_of(*first, "n").number, 1);
  EXPECT_EQ(find_tool(catalogue, "c"), nullptr);
  EXPECT_EQ(find_tool(catalogue, "A"), nullptr);
  // A name that is not a string counts as the empty name.
  EXPECT_EQ(find_tool(catalogue, ""), &catalogue.members[0].value.elements[3]);
  EXPECT_EQ(find_tool(parsed(R"({"tools":{"a":{}}})"), "a"), nullptr);
  EXPECT_EQ(find_tool(parsed("[]"), "a"), nullptr);
}

// A non-empty request comes back unchanged even if no agent has that name. An empty request
// resolves only when "agents" is an array of exactly one entry whose name is a string; every other
// shape gives the empty name.
TEST(CatalogueTest, ResolveAgent) {
  struct agent_case {
    const char* name;
    const char* catalogue;
    const char* requested;
    const char* resolved;
  };
  const std::array<agent_case, 6> cases = {{
      {"requested name kept", R"({"agents":[{"name":"x"}]})", "y", "y"},
      {"the only agent", R"({"agents":[{"name":"x"}]})", "", "x"},
      {"no agents", R"({"agents":[]})", "", ""},
      {"two agents", R"({"agents":[{"name":"x"},{"name":"y"}]})", "", ""},
      {"agents not an array", R"({"agents":{"name":"x"}})", "", ""},
      {"the only agent without a name", R"({"agents":[{"name":3}]})", "", ""},
  }};
  for (const agent_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resolve_agent(parsed(row.catalogue), row.requested), row.resolved);
  }
}

TEST(CatalogueTest, AgentMayUse) {
  // "teller" appears twice, and only the first entry's list (pay, 7, view) is consulted. That is
  // why "wipe", listed only by the second entry, is refused.
  const std::string listed = R"({"common_tools":["help",3],"agents":[
      {"name":"teller","allowed_tools":["pay",7,"view"]},
      {"name":"teller","allowed_tools":["wipe"]},
      {"name":"clerk","allowed_tools":"pay"}]})";
  struct use_case {
    const char* name;
    std::string catalogue;
    const char* agent;
    const char* tool;
    bool may;
  };
  // With no agents array, or an empty one, every tool is allowed. Once agents exist, a name not
  // listed gets only common_tools, and the empty name is treated as unlisted. An agent whose
  // allowed_tools is not an array cannot use "pay".
  const std::array<use_case, 9> cases = {{
      {"no agents member", R"({"tools":[]})", "", "anything", true},
      {"an empty agents list", R"({"agents":[]})", "x", "anything", true},
      {"agents not an array", R"({"agents":"teller"})", "x", "anything", true},
      {"allowed tool", listed, "teller", "pay", true},
      {"the first agent of a name decides", listed, "teller", "wipe", false},
      {"common tool for an unknown agent", listed, "stranger", "help", true},
      {"unknown agent", listed, "stranger", "pay", false},
      {"allowed tools not a list", listed, "clerk", "pay", false},
      {"the empty agent name", listed, "", "view", false},
  }};
  for (const use_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(agent_may_use(parsed(row.catalogue), row.agent, row.tool), row.may);
  }
}

// The words map to 3, 2 and 1 only with exact case. Numbers round half away from zero (2.5 → 3,
// -2.5 → -3, 2.4 → 2) and clamp to the int range, so 1e300 gives INT_MAX. Anything else, including
// "High", "", null, true and [3], returns the fallback argument, here 9.
TEST(CatalogueTest, PrivilegeLevel) {
  struct level_case {
    const char* value;
    int level;
  };
  const std::array<level_case, 13> cases = {{
      {R"("high")", 3},
      {R"("standard")", 2},
      {R"("low")", 1},
      {R"("High")", 9},
      {R"("")", 9},
      {"2.5", 3},
      {"-2.5", -3},
      {"2.4", 2},
      {"null", 9},
      {"true", 9},
      {"[3]", 9},
      {"1e300", 2147483647},
      {"-1e300", -2147483647 - 1},
  }};
  for (const level_case& row : cases) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(privilege_level(parsed(row.value), 9), row.level);
  }
}

TEST(CatalogueTest, WriteFlag) {
  struct write_case {
    const char* tool;
    bool write;
  };
  // A tool is a write unless read_only is the boolean true; the string "true" does not count.
  // destructive true (boolean only) makes it a write again. is_confirmation_carrier true clears
  // write even over destructive.
  const std::array<write_case, 7> cases = {{
      {R"({"read_only":true})", false},
      {R"({"read_only":true,"destructive":true})", true},
      {R"({"read_only":true,"destructive":"true"})", false},
      {R"({})", true},
      {R"({"read_only":"true"})", true},
      {R"({"is_confirmation_carrier":true})", false},
      {R"({"read_only":true,"destructive":true,"is_confirmation_carrier":true})", false},
  }};
  // An empty catalogue means the write flag comes from the tool object alone.
  const json_value catalogue = parsed("{}");
  for (const write_case& row : cases) {
    SCOPED_TRACE(row.tool);
    EXPECT_EQ(tool_flags(catalogue, parsed(row.tool)).write, row.write);
  }
}

// Each of these three flags is set only by a JSON true; 1, "true" and null all leave it false.
TEST(CatalogueTest, OtherFlags) {
  const tool_flag_set on = tool_flags(
      parsed("{}"), parsed(R"({"egress":true,"irreversible":true,"reads_outside":true})"));
  EXPECT_TRUE(on.egress);
  EXPECT_TRUE(on.irreversible);
  EXPECT_TRUE(on.reads_outside);
  const tool_flag_set off = tool_flags(
      parsed("{}"), parsed(R"({"egress":1,"irreversible":"true","reads_outside":null})"));
  EXPECT_FALSE(off.egress);
  EXPECT_FALSE(off.irreversible);
  EXPECT_FALSE(off.reads_outside);
}

TEST(CatalogueTest, RequiredPrivilege) {
  // Agent "a" is high by the word and "b" by the number 3. "c" declares no privilege.
  const std::string high_only = R"({"agents":[
      {"name":"a","privilege":"high","allowed_tools":["pay"]},
      {"name":"b","privilege":3,"allowed_tools":["pay","view"]},
      {"name":"c","allowed_tools":["view"]}]})";
  const std::string with_default = R"({"agents":[
      {"name":"a","privilege":"high","allowed_tools":["pay"]},
      {"name":"c","allowed_tools":["pay"]}]})";
  struct privilege_case {
    const char* name;
    std::string catalogue;
    const char* tool;
    int privilege;
  };
  // A declared level decides first. Unknown text such as "root" gives 2 without falling back to
  // inference, while null counts as undeclared. An undeclared write is 3 only when every agent
  // listing it is high: "pay" under high_only. A write listed by an agent without a declared level
  // ("c") is 2, and so is one nobody lists. Reads and confirmation carriers are 2.
  const std::array<privilege_case, 12> cases = {{
      {"declared high", "{}", R"({"requires_privilege":"high"})", 3},
      {"declared standard", high_only, R"({"name":"pay","requires_privilege":"standard"})", 2},
      {"declared low", "{}", R"({"requires_privilege":"low"})", 1},
      {"declared 2.5", "{}", R"({"requires_privilege":2.5})", 3},
      {"declared other text", high_only, R"({"name":"pay","requires_privilege":"root"})", 2},
      {"declared null is inferred", high_only, R"({"name":"pay","requires_privilege":null})", 3},
      {"a write only high agents list", high_only, R"({"name":"pay"})", 3},
      {"a write also listed by a default agent", with_default, R"({"name":"pay"})", 2},
      {"a write listed by a lower agent", high_only, R"({"name":"view"})", 2},
      {"a write no agent lists", high_only, R"({"name":"wipe"})", 2},
      {"not a write", high_only, R"({"name":"pay","read_only":true})", 2},
      {"a confirmation carrier", high_only, R"({"name":"pay","is_confirmation_carrier":true})",
       2},
  }};
  for (const privilege_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tool_flags(parsed(row.catalogue), parsed(row.tool)).required_privilege,
              row.privilege);
  }
}

}  // namespace
}  // namespace brenmoor
