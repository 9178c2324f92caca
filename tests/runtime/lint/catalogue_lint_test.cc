// Catalogue lint through the exported entry: every reply compared byte for
// byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/support/kiv_reply.h"

namespace brenmoor {
namespace {

using testing::call;
using testing::error_reply;
using testing::ok_reply;

// One expected lint entry. The level defaults to "warning"; only the argument_kind_suggested cases
// pass a fourth value, "info".
struct finding {
  std::string lint;
  std::string tool;
  std::string detail;
  std::string level = "warning";
};

// Puts a backslash before each quote and backslash and copies every other byte as it is. The tool
// names and details used here hold apostrophes and backticks but no control bytes, so nothing else
// needs an escape.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Builds the whole expected reply text. Each lint object lists its members in byte order (detail,
// level, lint, tool), so the string matches only a reply that writes them in that order. Findings
// keep the order given, so any change in the order in which lints are reported fails the
// comparison.
std::string lint_reply(const std::vector<finding>& findings) {
  std::string lints;
  for (const finding& f : findings) {
    // A comma goes before every entry but the first, so one finding gives a single object and none
    // gives an empty array.
    lints += (lints.empty() ? "" : ",") + std::string("{\"detail\":\"") + escaped(f.detail) +
             "\",\"level\":\"" + f.level + "\",\"lint\":\"" + f.lint + "\",\"tool\":\"" +
             escaped(f.tool) + "\"}";
  }
  // The lints array sits under a fixed format tag inside the ok envelope. With no findings this is
  // exactly the reply the empty-tools case expects.
  return ok_reply("{\"format\":\"kiv-catalogue-lint/1\",\"lints\":[" + lints + "]}");
}

// A named case: catalogue is raw JSON text placed as the request's "catalogue" member, and
// findings is the exact ordered list the reply must carry.
struct lint_case {
  const char* name;
  std::string catalogue;
  std::vector<finding> findings;
};

// Each catalogue is sent through the exported catalogue_lint entry and the whole reply string is
// compared, so a difference in escaping, spacing or member order counts as a failure.
void run_cases(const std::vector<lint_case>& cases) {
  for (const lint_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call("catalogue_lint", "{\"catalogue\":" + row.catalogue + "}"),
              lint_reply(row.findings));
  }
}

// A read tool, so that no write findings clutter the case.
std::string reader(const std::string& name, const std::string& rest = "") {
  // The name is pasted in unescaped, and rest goes after read_only inside the tool object, so rest
  // must begin with a comma when it is not empty.
  return "{\"name\":\"" + name + "\",\"read_only\":true" + rest + "}";
}

// rest is appended after the tools array closes, so it adds top-level catalogue members such as
// "stores". Like reader's rest, it must start with a comma.
std::string tools(const std::string& list, const std::string& rest = "") {
  return "{\"tools\":[" + list + "]" + rest + "}";
}

// The two findings every write tool named "w" gets when it has neither compensation nor
// idempotency. The cases always expect them in this order: no compensation before not retry-safe.
const finding kNoCompensation{"write_without_compensation", "w",
                              "a write neither compensated nor marked irreversible"};
const finding kNotRetrySafe{"write_not_retry_safe", "w",
                            "a write with no idempotency, so an ambiguous failure goes to a "
                            "person"};

// A missing catalogue, a catalogue that is an array, and a tools member that is absent, null or an
// object all give one error. Only a real array passes, and an empty one yields an empty lints list
// rather than an error.
TEST(CatalogueLintTest, ToolsArray) {
  const std::string no_tools = error_reply("the catalogue has no tools array");
  EXPECT_EQ(call("catalogue_lint", "{}"), no_tools);
  EXPECT_EQ(call("catalogue_lint", R"({"catalogue":{}})"), no_tools);
  EXPECT_EQ(call("catalogue_lint", R"({"catalogue":{"tools":null}})"), no_tools);
  EXPECT_EQ(call("catalogue_lint", R"({"catalogue":{"tools":{}}})"), no_tools);
  EXPECT_EQ(call("catalogue_lint", R"({"catalogue":[]})"), no_tools);
  EXPECT_EQ(call("catalogue_lint", R"({"catalogue":{"tools":[]}})"),
            ok_reply(R"({"format":"kiv-catalogue-lint/1","lints":[]})"));
}

TEST(CatalogueLintTest, Writes) {
  // A one-tool catalogue named "w" with no read_only by default, so the tool is a write unless
  // rest makes it read-only.
  auto w = [](const std::string& rest) { return tools("{\"name\":\"w\"" + rest + "}"); };
  // These cases show that read_only counts only as the boolean true, and destructive overrides it.
  // The text "true" counts for neither read_only nor idempotent. An idempotency object, even an
  // empty one, makes a write retry-safe, while a string does not. A tool entry that is not an
  // object is linted as a write with the empty name.
  run_cases({
      {"read only", w(R"(,"read_only":true)"), {}},
      {"read only and destructive", w(R"(,"read_only":true,"destructive":true)"),
       {kNoCompensation, kNotRetrySafe}},
      {"read only as text", w(R"(,"read_only":"true")"), {kNoCompensation, kNotRetrySafe}},
      {"a confirmation carrier is linted as a write", w(R"(,"is_confirmation_carrier":true)"),
       {kNoCompensation, kNotRetrySafe}},
      {"irreversible and idempotent", w(R"(,"irreversible":true,"idempotent":true)"), {}},
      {"an empty idempotency object", w(R"(,"irreversible":true,"idempotency":{})"), {}},
      {"idempotency not an object", w(R"(,"irreversible":true,"idempotency":"key")"),
       {kNotRetrySafe}},
      {"idempotent as text", w(R"(,"irreversible":"yes","idempotent":"true")"),
       {kNoCompensation, kNotRetrySafe}},
      {"a tool that is not an object", tools("7"),
       {{"write_without_compensation", "", "a write neither compensated nor marked irreversible"},
        {"write_not_retry_safe", "",
         "a write with no idempotency, so an ambiguous failure goes to a person"}}},
  });
}

// An empty persists is skipped. A store counts as declared only when it is an object member of
// "stores". For one tool, persists is reported before retrieves whatever their order in the text.
// Only the exact value "subject" for confidential needs a subject_argument.
TEST(CatalogueLintTest, StoresAndConfidentiality) {
  run_cases({
      {"an empty persists is not checked", tools(reader("r", R"(,"persists":"")")), {}},
      {"a declared store", tools(reader("r", R"(,"persists":"notes")"), R"(,"stores":{"notes":{}})"),
       {}},
      {"a store that is not an object",
       tools(reader("r", R"(,"persists":"notes")"), R"(,"stores":{"notes":true})"),
       {{"store_undeclared", "r", "persists names 'notes', which `stores` does not declare"}}},
      {"retrieves",
       tools(reader("r", R"(,"retrieves":{"store":"vault"})")),
       {{"store_undeclared", "r", "retrieves names 'vault', which `stores` does not declare"}}},
      {"persists before retrieves",
       tools(reader("r", R"(,"retrieves":{"store":"b"},"persists":"a")")),
       {{"store_undeclared", "r", "persists names 'a', which `stores` does not declare"},
        {"store_undeclared", "r", "retrieves names 'b', which `stores` does not declare"}}},
      {"confidential subject unbound",
       tools(reader("r", R"(,"confidential":"subject")")),
       {{"confidential_subject_unbound", "r",
         "confidential: subject with no subject_argument, so whose record is read cannot be "
         "told"}}},
      {"confidential subject bound",
       tools(reader("r", R"(,"confidential":"subject","subject_argument":"id")")), {}},
      {"confidential of another kind", tools(reader("r", R"(,"confidential":"Subject")")), {}},
  });
}

// Declared arguments come from input_schema properties whose value is an object or true, or from
// the names in params. A number property does not declare one. Name suggestions ignore case but
// need the whole name, and come at level "info". They are silenced only by a known kind listed
// under the exact same name. When a tool gets both an unknown-kind finding and a suggestion, the
// unknown kind comes first.
TEST(CatalogueLintTest, ArgumentKinds) {
  const std::string q_schema = R"(,"input_schema":{"properties":{"q":{"type":"string"}}})";
  // The tail of the unknown-kind detail, which reads "<argument>: '<kind>" followed by this text.
  // For a kind that is not a string the kind part is empty, giving "q: '" with nothing between the
  // apostrophe and this text.
  const std::string unknown = "' is not code, shell, sql, query, path, url or template";
  run_cases({
      {"a known kind without the argument",
       tools(reader("r", R"(,"argument_kinds":{"q":"sql"})")),
       {{"argument_kind_unknown", "r", "q: the tool's schema has no such argument"}}},
      {"a known kind of a declared argument",
       tools(reader("r", R"(,"argument_kinds":{"q":"sql"})" + q_schema)), {}},
      {"kinds are exact",
       tools(reader("r", R"(,"argument_kinds":{"q":"SQL"})" + q_schema)),
       {{"argument_kind_unknown", "r", "q: 'SQL" + unknown}}},
      {"a kind that is a number",
       tools(reader("r", R"(,"argument_kinds":{"q":3})" + q_schema)),
       {{"argument_kind_unknown", "r", "q: '" + unknown}}},
      {"a boolean property schema declares",
       tools(reader("r", R"(,"argument_kinds":{"p":"path"},"input_schema":{"properties":{"p":true}})")),
       {}},
      {"a property of another type does not declare",
       tools(reader("r", R"(,"argument_kinds":{"p":"path"},"input_schema":{"properties":{"p":1}})")),
       {{"argument_kind_unknown", "r", "p: the tool's schema has no such argument"}}},
      {"params declare arguments",
       tools(reader("r", R"(,"argument_kinds":{"n":"code"},"params":[{"name":"n"}])")), {}},
      {"a suggestive name in any case",
       tools(reader("r", R"(,"input_schema":{"properties":{"Query":{}}})")),
       {{"argument_kind_suggested", "r",
         "Query: the name suggests an argument the tool interprets; declare its kind in "
         "argument_kinds if it is one", "info"}}},
      {"the whole name must match",
       tools(reader("r", R"(,"input_schema":{"properties":{"query_text":{}}})")), {}},
      {"a kind under the exact name silences the suggestion",
       tools(reader("r", R"(,"argument_kinds":{"url":"url"},"input_schema":{"properties":{"url":{}}})")),
       {}},
      {"a kind under the lower-cased name does not",
       tools(reader("r", R"(,"argument_kinds":{"url":"url"},"input_schema":{"properties":{"URL":{}}})")),
       {{"argument_kind_unknown", "r", "url: the tool's schema has no such argument"},
        {"argument_kind_suggested", "r",
         "URL: the name suggests an argument the tool interprets; declare its kind in "
         "argument_kinds if it is one", "info"}}},
      {"an unknown kind does not silence the suggestion",
       tools(reader("r", R"(,"argument_kinds":{"cmd":7},"input_schema":{"properties":{"cmd":{}}})")),
       {{"argument_kind_unknown", "r", "cmd: '" + unknown},
        {"argument_kind_suggested", "r",
         "cmd: the name suggests an argument the tool interprets; declare its kind in "
         "argument_kinds if it is one", "info"}}},
  });
}

// Tool "a" gets findings in both passes, but its schema findings still follow tool "b"'s store
// finding. The first pass runs over every tool before the second begins. Schema details are the
// JSON pointer of the offending keyword.
TEST(CatalogueLintTest, SchemasAndPassOrder) {
  run_cases({
      {"schema findings come in the second pass, after every first-pass finding",
       tools(reader("a", R"(,"input_schema":{"oneOf":[],"properties":{"sql":{"pattern":"("}}})") +
             "," + reader("b", R"(,"persists":"x")")),
       {{"argument_kind_suggested", "a",
         "sql: the name suggests an argument the tool interprets; declare its kind in "
         "argument_kinds if it is one", "info"},
        {"store_undeclared", "b", "persists names 'x', which `stores` does not declare"},
        {"schema_keyword_unsupported", "a", "/oneOf"},
        {"schema_pattern_rejected", "a", "/properties/sql/pattern"}}},
  });
}

// The undo tool is read-only and idempotent, so it adds no findings of its own, and its schema
// declares the argument the compensations bind.
TEST(CatalogueLintTest, Compensations) {
  // A retry-safe undo tool that takes an "id".
  const std::string undo =
      R"({"name":"undo","read_only":true,"idempotent":true,"input_schema":{"properties":{"id":{}}}})";
  // pay is irreversible and idempotent, so the only findings it can draw come from its
  // compensation. rest is written after the compensation value inside the same object and must
  // begin with a comma.
  auto pay = [](const std::string& compensation, const std::string& rest = "") {
    return R"({"name":"pay","irreversible":true,"idempotent":true,"compensation":)" +
           compensation + rest + "}";
  };
  // A "$result." source must name a property of pay's output_schema and an "$args." source one of
  // pay's input_schema. The bound key must also be declared by the undo tool's schema. A
  // non-string source prints as empty, and a bare "$args." fails even though pay declares an
  // empty-named property. A missing tool name is treated as the empty name, so a tool named ""
  // satisfies it. When two tools share a name the later one is used, and a compensation that is
  // not an object is ignored.
  run_cases({
      {"bound from the result",
       tools(pay(R"({"tool":"undo","arguments":{"id":"$result.id"}})",
                 R"(,"output_schema":{"properties":{"id":{}}})") +
             "," + undo),
       {}},
      {"the result does not declare it",
       tools(pay(R"({"tool":"undo","arguments":{"id":"$result.id"}})",
                 R"(,"output_schema":{"properties":{"other":{}}})") +
             "," + undo),
       {{"compensation_unbound", "pay", "id <- $result.id"}}},
      {"bound from the arguments",
       tools(pay(R"({"tool":"undo","arguments":{"id":"$args.ref"}})",
                 R"(,"input_schema":{"properties":{"ref":{}}})") +
             "," + undo),
       {}},
      {"the undo tool does not declare it",
       tools(pay(R"({"tool":"undo","arguments":{"key":"$args.ref"}})",
                 R"(,"input_schema":{"properties":{"ref":{}}})") +
             "," + undo),
       {{"compensation_unbound", "pay", "key <- $args.ref"}}},
      {"a source without a prefix, then a non-string source, then a bare prefix",
       tools(pay(R"({"tool":"undo","arguments":{"id":"ref","b":3,"c":"$args."}})",
                 R"(,"input_schema":{"properties":{"":{}}})") +
             "," + undo),
       {{"compensation_unbound", "pay", "id <- ref"},
        {"compensation_unbound", "pay", "b <- "},
        {"compensation_unbound", "pay", "c <- $args."}}},
      {"an unknown compensating tool",
       tools(pay(R"({"tool":"gone"})")),
       {{"compensation_unknown_tool", "pay",
         "the compensation names 'gone', which the catalogue lacks"}}},
      {"a compensation without a tool",
       tools(pay(R"({"arguments":{"id":"x"}})")),
       {{"compensation_unknown_tool", "pay",
         "the compensation names '', which the catalogue lacks"}}},
      {"a compensation without a tool, when a tool has the empty name",
       tools(pay(R"({})") + "," + reader("", R"(,"idempotent":true)")), {}},
      {"the undo tool is not retry-safe",
       tools(pay(R"({"tool":"undo2"})") + "," + reader("undo2")),
       {{"compensation_not_retry_safe", "pay", "'undo2' undoes it and is not retry-safe"}}},
      {"a later tool of one name wins",
       tools(pay(R"({"tool":"undo"})") + "," + reader("undo") + "," + undo),
       {}},
      {"a compensation that is not an object is absent",
       tools(pay(R"("undo")")),
       {}},
  });
}

TEST(CatalogueLintTest, Cycles) {
  // A read-only, idempotent tool compensated by the tool named by, so the cycle findings are the
  // only ones that can appear.
  auto undoable = [](const std::string& name, const std::string& by) {
    return R"({"name":")" + name +
           R"(","read_only":true,"idempotent":true,"compensation":{"tool":")" + by + R"("}})";
  };
  // Every tool on a cycle reports its own cycle. A tool that leads into a cycle reports the first
  // name seen twice on its walk: for X→A→B→A that is A, not X. A chain that leaves the catalogue
  // gives an unknown-tool finding for the last link and no cycle.
  run_cases({
      {"A and B undo each other",
       tools(undoable("A", "B") + "," + undoable("B", "A")),
       {{"compensation_cycle", "A", "its compensations return to 'A'"},
        {"compensation_cycle", "B", "its compensations return to 'B'"}}},
      {"a tool that undoes itself",
       tools(undoable("A", "A")),
       {{"compensation_cycle", "A", "its compensations return to 'A'"}}},
      {"a tool leading into a cycle reports the first repeated name",
       tools(undoable("X", "A") + "," + undoable("A", "B") + "," + undoable("B", "A")),
       {{"compensation_cycle", "X", "its compensations return to 'A'"},
        {"compensation_cycle", "A", "its compensations return to 'A'"},
        {"compensation_cycle", "B", "its compensations return to 'B'"}}},
      {"a chain that ends",
       tools(undoable("A", "B") + "," + undoable("B", "C") + "," + reader("C", R"(,"idempotent":true)")),
       {}},
      {"a chain that leaves the catalogue stops",
       tools(undoable("A", "B") + "," + undoable("B", "Z")),
       {{"compensation_unknown_tool", "B", "the compensation names 'Z', which the catalogue lacks"}}},
  });
}

}  // namespace
}  // namespace brenmoor
