// The artefact reader's checks, in order, through the rulebook_read
// operation: every reply compared byte for byte.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/rulebook/artefact.h"
#include "runtime/rulebook/artefact_text.h"
#include "runtime/support/kiv_reply.h"

namespace brenmoor {
namespace {

using testing::artefact_members;
using testing::call;
using testing::error_reply;
using testing::ok_reply;

// The reply to the unchanged default members: nothing governed and source kind colang. Every case
// that must read cleanly expects exactly this text.
const std::string kEmptyColang = ok_reply(R"({"governs":[],"source_kind":"colang"})");

// changes are applied in order to a fresh default artefact; an empty text removes that member
// instead of setting it.
struct reader_case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> changes;  // member -> text ("" removes)
  std::string reply;
};

// The artefact text goes under "rulebook" in the request to the rulebook_read operation.
std::string read_reply(const artefact_members& members) {
  return call("rulebook_read", "{\"rulebook\":" + members.text() + "}");
}

// Each case starts from its own default members, so one case's changes never carry into the next.
void run_cases(const std::vector<reader_case>& cases) {
  for (const reader_case& row : cases) {
    SCOPED_TRACE(row.name);
    artefact_members members;
    for (const auto& [member, value] : row.changes) members.set(member, value);
    EXPECT_EQ(read_reply(members), row.reply);
  }
}

// The outside-window message, with one "%s" where the version goes.
constexpr const char* kOutside =
    "the artefact is version %s, outside this reader's window [1.0.0, 1.1.x]; the reader is "
    "behind the translator that wrote it";

// find locates the single "%s" and replace swaps those 2 characters for the version, which may be
// empty.
std::string outside(const std::string& version) {
  std::string text = kOutside;
  return error_reply(text.replace(text.find("%s"), 2, version));
}

// The window takes major 1, minor 0 or 1, and any patch, so 1.1.9 passes and 1.2.0 fails. Two
// components and a leading zero are accepted. One component, four components, an empty version or
// a seven-digit component are unreadable and reported as outside, not below. Only a readable
// version under 1.0.0 gets the re-emit message. A missing member and a non-string member get
// distinct errors.
TEST(ArtefactReaderTest, VersionWindow) {
  run_cases({
      {"patch above the maximum's", {{"ir_version", R"("1.1.9")"}}, kEmptyColang},
      {"two components", {{"ir_version", R"("1.0")"}}, kEmptyColang},
      {"leading zero", {{"ir_version", R"("01.1")"}}, kEmptyColang},
      {"minor above", {{"ir_version", R"("1.2.0")"}}, outside("1.2.0")},
      {"one component is unreadable", {{"ir_version", R"("2")"}}, outside("2")},
      {"four components", {{"ir_version", R"("1.0.0.0")"}}, outside("1.0.0.0")},
      {"seven digits", {{"ir_version", R"("1.1234567")"}}, outside("1.1234567")},
      {"empty", {{"ir_version", R"("")"}}, outside("")},
      {"below",
       {{"ir_version", R"("0.9.9")"}},
       error_reply("the artefact is version 0.9.9, below this reader's window [1.0.0, 1.1.x]; "
                   "re-emit it with translator 1.0.0 or later")},
      {"missing", {{"ir_version", ""}}, error_reply("the artefact has no \"ir_version\"")},
      {"not a string",
       {{"ir_version", "1.0"}},
       error_reply("the artefact: \"ir_version\" is not a string")},
  });
}

TEST(ArtefactReaderTest, HeaderAndSources) {
  const std::string unknown_kind =
      "the artefact declares a source_kind this reader does not know: ";
  // Header members are checked in a fixed order: with policy_file and policy_sha256 both removed,
  // only policy_file is reported. Source kinds match exactly, so "Colang" fails, and any
  // non-string kind is shown as "(not a string)". source_digests, when present, must be a
  // non-empty list of objects, each with a name checked before sha256. That is why a number
  // element is reported as having no name.
  run_cases({
      {"translator version missing",
       {{"translator_version", ""}},
       error_reply("the artefact has no \"translator_version\"")},
      {"policy file before digest",
       {{"policy_file", ""}, {"policy_sha256", ""}},
       error_reply("the artefact has no \"policy_file\"")},
      {"policy digest not a string",
       {{"policy_sha256", "[]"}},
       error_reply("the artefact: \"policy_sha256\" is not a string")},
      {"source kind graph", {{"source_kind", R"("graph")"}},
       ok_reply(R"({"governs":[],"source_kind":"graph"})")},
      {"source kind colang2", {{"source_kind", R"("colang2")"}},
       ok_reply(R"({"governs":[],"source_kind":"colang2"})")},
      {"source kind a number", {{"source_kind", "7"}},
       error_reply(unknown_kind + "'(not a string)'")},
      {"source kind null", {{"source_kind", "null"}},
       error_reply(unknown_kind + "'(not a string)'")},
      {"source kind capitalised", {{"source_kind", R"("Colang")"}},
       error_reply(unknown_kind + "'Colang'")},
      {"digests listed", {{"source_digests", R"([{"name":"a.co","sha256":"00"}])"}},
       kEmptyColang},
      {"digests empty",
       {{"source_digests", "[]"}},
       error_reply("the artefact names no source, so nothing binds it to what it was written "
                   "from")},
      {"digests not a list",
       {{"source_digests", "{}"}},
       error_reply("the artefact's source_digests is not a list")},
      {"digest without sha256",
       {{"source_digests", R"([{"name":"a.co"}])"}},
       error_reply("a source digest has no \"sha256\"")},
      {"digest not an object",
       {{"source_digests", "[3]"}},
       error_reply("a source digest has no \"name\"")},
  });
}

TEST(ArtefactReaderTest, Counts) {
  // A text value, a value rounding below zero and a huge negative value all share this one
  // message. Only a value that is too large gets the 32-bit range message.
  const std::string negative_steps = "the artefact's session_steps is not a non-negative number";
  run_cases({
      {"diagnostics 0.4 rounds to 0", {{"parse_diagnostics", "0.4"}}, kEmptyColang},
      {"diagnostics -0.4 rounds to 0", {{"parse_diagnostics", "-0.4"}}, kEmptyColang},
      {"diagnostics 0.5 rounds to 1",
       {{"parse_diagnostics", "0.5"}},
       error_reply("the artefact declares 1 parse diagnostic(s); it was written from a policy "
                   "that was not fully read")},
      {"diagnostics -2.5 rounds to -3",
       {{"parse_diagnostics", "-2.5"}},
       error_reply("the artefact declares -3 parse diagnostic(s); it was written from a policy "
                   "that was not fully read")},
      {"diagnostics beyond 32 bits",
       {{"parse_diagnostics", "4294967296"}},
       error_reply("the artefact: \"parse_diagnostics\" is outside the 32-bit integer range")},
      {"diagnostics at the 32-bit maximum",
       {{"parse_diagnostics", "2147483647"}},
       error_reply("the artefact declares 2147483647 parse diagnostic(s); it was written from a "
                   "policy that was not fully read")},
      {"diagnostics rounding one past the maximum",
       {{"parse_diagnostics", "2147483647.5"}},
       error_reply("the artefact: \"parse_diagnostics\" is outside the 32-bit integer range")},
      {"diagnostics as text",
       {{"parse_diagnostics", R"("0")"}},
       error_reply("the artefact: \"parse_diagnostics\" is not a number")},
      {"diagnostics missing",
       {{"parse_diagnostics", ""}},
       error_reply("the artefact has no \"parse_diagnostics\"")},
      {"unroll depth not an array",
       {{"unroll_depth", "3"}},
       error_reply("the artefact: \"unroll_depth\" is not an array")},
      {"unroll depth element",
       {{"unroll_depth", R"([1,"x"])"}},
       error_reply("unroll depth 1 is not a number")},
      {"unroll depth beyond 32 bits",
       {{"unroll_depth", "[1e300]"}},
       error_reply("unroll depth 0 is outside the 32-bit integer range")},
      {"session steps -0.4", {{"session_steps", "-0.4"}}, kEmptyColang},
      {"session steps -0.5", {{"session_steps", "-0.5"}}, error_reply(negative_steps)},
      {"session steps as text", {{"session_steps", R"("3")"}}, error_reply(negative_steps)},
      {"session steps very negative", {{"session_steps", "-1e300"}}, error_reply(negative_steps)},
      {"session steps beyond 32 bits",
       {{"session_steps", "3e9"}},
       error_reply("the artefact's session_steps is outside the 32-bit integer range")},
  });
}

// A valid gate at position 0, used as the first gate so that a fault can be placed on the gate at
// position 1.
const std::string kGate0 = R"({"id":0,"type":"INPUT","in1":0,"in2":0,"protected":false})";

// Wraps comma-separated gate texts as the netlist's gates array.
std::string netlist_of(const std::string& gates) { return "{\"gates\":[" + gates + "]}"; }

TEST(ArtefactReaderTest, Netlist) {
  // netlist must be an object member holding "gates"; a gates array at the top level does not
  // count. Each gate's members are checked before its id, so a gate lacking type fails on type
  // even with a wrong id. The id is rounded and must equal the gate's position, so 1.2 at position
  // 1 passes. Types are exact upper-case words, and in1 accepts -2147483648 but not one below it.
  run_cases({
      {"netlist an array", {{"netlist", "[]"}}, error_reply("the artefact has no \"netlist\" object")},
      {"gates at the top level",
       {{"netlist", ""}, {"gates", "[]"}},
       error_reply("the artefact has no \"netlist\" object")},
      {"no gates array", {{"netlist", "{}"}}, error_reply("the netlist has no \"gates\"")},
      {"gate not an object", {{"netlist", netlist_of("[]")}}, error_reply("gate 0 is not an object")},
      {"in2 as text",
       {{"netlist", netlist_of(kGate0 + R"(,{"id":1,"type":"AND","in1":0,"in2":"a","protected":false})")}},
       error_reply("gate 1: \"in2\" is not a number")},
      {"in1 beyond 32 bits",
       {{"netlist", netlist_of(R"({"id":0,"type":"AND","in1":-2147483649,"in2":0,"protected":false})")}},
       error_reply("gate 0: \"in1\" is outside the 32-bit integer range")},
      {"in1 at the 32-bit minimum",
       {{"netlist", netlist_of(R"({"id":0,"type":"AND","in1":-2147483648,"in2":0,"protected":false})")}},
       kEmptyColang},
      {"protected missing",
       {{"netlist", netlist_of(R"({"id":0,"type":"AND","in1":0,"in2":0})")}},
       error_reply("gate 0 has no \"protected\"")},
      {"members checked before the id",
       {{"netlist", netlist_of(R"({"id":5,"in1":0})")}},
       error_reply("gate 0 has no \"type\"")},
      {"id 1.2 rounds to its position",
       {{"netlist", netlist_of(kGate0 + R"(,{"id":1.2,"type":"XOR","in1":0,"in2":0,"protected":false})")},
        {"sites", "[]"}},
       kEmptyColang},
      {"id not its position",
       {{"netlist", netlist_of(kGate0 + R"(,{"id":2,"type":"XOR","in1":0,"in2":0,"protected":false})")}},
       error_reply("gate 1 declares id 2, which is not its position")},
      {"negative id",
       {{"netlist", netlist_of(R"({"id":-1,"type":"XOR","in1":0,"in2":0,"protected":false})")}},
       error_reply("gate 0 declares id -1, which is not its position")},
      {"unknown type",
       {{"netlist", netlist_of(R"({"id":0,"type":"NAND","in1":0,"in2":0,"protected":false})")}},
       error_reply("gate 0 has unknown type \"NAND\"")},
      {"type in lower case",
       {{"netlist", netlist_of(R"({"id":0,"type":"inv","in1":0,"in2":0,"protected":false})")}},
       error_reply("gate 0 has unknown type \"inv\"")},
  });
}

TEST(ArtefactReaderTest, SymbolsSitesAndTriggers) {
  // A wire must lie in [0, gate count). The default netlist has two gates, so wire 1 passes and
  // wire 2 fails. A symbol's kind is checked before its wire. An empty netlist fails at site 0,
  // because the default sites name wire 0. A non-array inapplicable is ignored, but each element
  // of an array must have an obligation, and its other members may be of any type.
  run_cases({
      {"symbol on the last wire",
       {{"symbols", R"([{"wire":1,"kind":"context","name":"x","executable":false}])"}},
       kEmptyColang},
      {"symbol wire equal to the gate count",
       {{"symbols", R"([{"wire":2,"kind":"intent","name":"x","executable":false}])"}},
       error_reply("symbol 0 names wire 2, which the netlist does not have")},
      {"symbol wire negative",
       {{"symbols", R"([{"wire":-1,"kind":"intent","name":"x","executable":false}])"}},
       error_reply("symbol 0 names wire -1, which the netlist does not have")},
      {"symbol with no gates at all",
       {{"netlist", R"({"gates":[]})"}, {"symbols", R"([{"wire":0,"kind":"intent","name":"x","executable":false}])"}},
       error_reply("symbol 0 names wire 0, which the netlist does not have")},
      {"symbol kind before wire range",
       {{"symbols", R"([{"wire":9,"kind":"Action","name":"x","executable":false}])"}},
       error_reply("symbol 0 has unknown kind \"Action\"")},
      {"symbol not an object", {{"symbols", "[null]"}}, error_reply("symbol 0 is not an object")},
      {"symbol without executable",
       {{"symbols", R"([{"wire":0,"kind":"action","name":"x"}])"}},
       error_reply("symbol 0 has no \"executable\"")},
      {"symbols missing", {{"symbols", ""}}, error_reply("the artefact has no \"symbols\"")},
      {"site with no gates at all",
       {{"netlist", R"({"gates":[]})"}},
       error_reply("site 0 names wire 0, which the netlist does not have")},
      {"site line as text",
       {{"sites", R"([{"wire":0,"file":"f","line":"3","flow":"g"}])"}},
       error_reply("site 0: \"line\" is not a number")},
      {"site not an object", {{"sites", "[[]]"}}, error_reply("site 0 is not an object")},
      {"trigger not an object", {{"triggers", "[1]"}}, error_reply("trigger 0 is not an object")},
      {"trigger without intent",
       {{"triggers", R"([{"flow":"greet","intent":"hello"},{"flow":"greet"}])"}},
       error_reply("trigger 1 has no \"intent\"")},
      {"triggers missing", {{"triggers", ""}}, error_reply("the artefact has no \"triggers\"")},
      {"inapplicable a string is ignored", {{"inapplicable", R"("none")"}}, kEmptyColang},
      {"inapplicable element a number",
       {{"inapplicable", "[5]"}},
       error_reply("an inapplicable entry has no \"obligation\"")},
      {"inapplicable optional members of any type",
       {{"inapplicable", R"([{"obligation":"o","over":3,"condition":"c"}])"}},
       kEmptyColang},
  });
}

// The rest of a well-formed path after its flow and line, so a case can vary only the site count
// or the line.
const std::string kPathTail = R"("exact":true,"enclosing":[],"escapes":[])";

// A routes array holding the one given route.
std::string one_route(const std::string& body) { return "[" + body + "]"; }

TEST(ArtefactReaderTest, Routes) {
  // Each error names its place by index at every level: route, path, enclosing or escape, term,
  // literal. An escape is itself a list of terms, hence "escape 0, term 0". Routes 0 and 1, with
  // no sites and no paths, pass every check, so the fault is found in route 2. Every path is
  // checked before the site and path counts are compared.
  run_cases({
      {"routes missing", {{"routes", ""}}, error_reply("the artefact has no \"routes\"")},
      {"routes an object", {{"routes", "{}"}}, error_reply("the artefact: \"routes\" is not an array")},
      {"route not an object", {{"routes", "[1]"}}, error_reply("route 0 is not an object")},
      {"route without action",
       {{"routes", one_route(R"({"flows":[]})")}},
       error_reply("route 0 has no \"action\"")},
      {"flow element not a string",
       {{"routes", one_route(R"({"action":"a","flows":["f",1]})")}},
       error_reply("route 0, flow 1 is not a string")},
      {"site not an object",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[3]})")}},
       error_reply("route 0, site 0 is not an object")},
      {"site without indent",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[{"flow":"f","line":1}]})")}},
       error_reply("route 0, site 0 has no \"indent\"")},
      {"site indent beyond 32 bits",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[{"flow":"f","line":1,"indent":1e10}]})")}},
       error_reply("route 0, site 0: \"indent\" is outside the 32-bit integer range")},
      {"paths missing",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[]})")}},
       error_reply("route 0 has no \"paths\"")},
      {"path without enclosing",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true}]})")}},
       error_reply("route 0, path 0 has no \"enclosing\"")},
      {"enclosing not an array",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":{}}]})")}},
       error_reply("route 0, path 0, enclosing is not an array")},
      {"term not an object",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":[[]]}]})")}},
       error_reply("route 0, path 0, enclosing, term 0 is not an object")},
      {"term without literals",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":[{}]}]})")}},
       error_reply("route 0, path 0, enclosing, term 0 has no \"literals\"")},
      {"literal not an object",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":[{"literals":[{"name":"x","positive":true},"y"]}]}]})")}},
       error_reply("route 0, path 0, enclosing, term 0, literal 1 is not an object")},
      {"escapes missing",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":[]}]})")}},
       error_reply("route 0, path 0 has no \"escapes\"")},
      {"literal without positive in an escape of route 2",
       {{"routes", "[" + std::string(R"({"action":"a","flows":[],"sites":[],"paths":[]},)") +
                       R"({"action":"a","flows":[],"sites":[],"paths":[]},)" +
                       R"({"action":"a","flows":[],"sites":[],"paths":[{"flow":"f","line":1,"exact":true,"enclosing":[],"escapes":[[{"literals":[{"name":"x"}]}]]}]}])"}},
       error_reply("route 2, path 0, escape 0, term 0, literal 0 has no \"positive\"")},
      {"two sites and one path",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[{"flow":"f","line":1,"indent":0},{"flow":"f","line":2,"indent":0}],"paths":[{"flow":"f","line":1,)" + kPathTail + "}]}")}},
       error_reply("route 0 has 2 site(s) and 1 path(s); one route is one of each")},
      {"path faults come before the count",
       {{"routes", one_route(R"({"action":"a","flows":[],"sites":[{"flow":"f","line":1,"indent":0},{"flow":"f","line":2,"indent":0}],"paths":[{"flow":"f","line":"1",)" + kPathTail + "}]}")}},
       error_reply("route 0, path 0: \"line\" is not a number")},
  });
}

TEST(ArtefactReaderTest, RulebookMemberNotAnObject) {
  // A missing rulebook, null, an array and a string all give one error. A string holding JSON text
  // is not parsed a second time.
  const std::string not_object = error_reply("the artefact is not a JSON object");
  EXPECT_EQ(call("rulebook_read", "{}"), not_object);
  EXPECT_EQ(call("rulebook_read", R"({"rulebook":null})"), not_object);
  EXPECT_EQ(call("rulebook_read", R"({"rulebook":[1]})"), not_object);
  EXPECT_EQ(call("rulebook_read", R"({"rulebook":"{}"})"), not_object);
}

TEST(ArtefactReaderTest, OtherRequestMembersAreIgnored) {
  // Request members other than "rulebook" are ignored, whatever their type.
  EXPECT_EQ(call("rulebook_read", "{\"catalogue\":7,\"rulebook\":" + artefact_members().text() +
                                      ",\"context\":{\"a\":true}}"),
            kEmptyColang);
}

TEST(ArtefactReaderTest, TextThatIsNotJson) {
  artefact kept;
  kept.policy_file = "kept";
  std::string message;
  // The text stops after the colon. It is 14 characters long, so the end is reported at column 15,
  // and the parser's message is carried inside the reader's prefix.
  EXPECT_FALSE(read_artefact("{\"ir_version\":", kept, message));
  EXPECT_EQ(message,
            "the artefact is not readable JSON: line 1, column 15: expected a value, found the "
            "end of the document");
  // A failed parse leaves the record's existing fields as they were.
  EXPECT_EQ(kept.policy_file, "kept");
}

TEST(ArtefactReaderTest, FailedReadLeavesTheRecord) {
  artefact kept;
  kept.policy_file = "kept";
  std::string message;
  artefact_members members;
  members.set("routes", "[1]");
  // Here the text parses but the routes check fails. The record still keeps its old policy_file
  // and gets no gates, so a failed read writes nothing into it.
  EXPECT_FALSE(read_artefact(members.text(), kept, message));
  EXPECT_EQ(message, "route 0 is not an object");
  EXPECT_EQ(kept.policy_file, "kept");
  EXPECT_TRUE(kept.gates.empty());
}

// Each field is read through to the record. Rounding is half away from zero again: session_steps
// 2.5 gives 3 and unroll depth -1.5 gives -2. A non-string inapplicable condition leaves
// condition_text empty.
TEST(ArtefactReaderTest, KeepsEveryField) {
  artefact_members members;
  members.set("source_kind", R"("model")")
      .set("source_digests", R"([{"name":"a.co","sha256":"01"},{"name":"b.co","sha256":"02"}])")
      .set("session_steps", "2.5")
      .set("unroll_depth", "[-1.5,4]")
      .set("symbols", R"([{"wire":1,"kind":"action","name":"pay","executable":true}])")
      .set("triggers", R"([{"flow":"f","intent":"i"}])")
      .set("inapplicable", R"([{"obligation":"o","over":"x","condition":7}])")
      .set("routes", "[" + testing::route_json("pay", {"f", 9, "a&!b", {"c"}, true}) + "]");
  artefact read;
  std::string message = "stale";
  // A successful read clears the message, replacing the "stale" it held.
  ASSERT_TRUE(read_artefact(members.text(), read, message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(read.ir_version, "1.0.0");
  EXPECT_EQ(read.translator_version, "1.0.3");
  EXPECT_EQ(read.source_kind, source_kind::model);
  ASSERT_EQ(read.sources.size(), 2u);
  EXPECT_EQ(read.sources[1].name, "b.co");
  EXPECT_EQ(read.sources[1].sha256, "02");
  EXPECT_EQ(read.session_steps, 3);
  EXPECT_EQ(read.unroll_depth, (std::vector<std::int32_t>{-2, 4}));
  ASSERT_EQ(read.gates.size(), 2u);
  // The second default gate is a protected input, and is_protected follows its "protected" member.
  EXPECT_EQ(read.gates[1].type, gate_type::PROTECTED_INPUT);
  EXPECT_TRUE(read.gates[1].is_protected);
  ASSERT_EQ(read.symbols.size(), 1u);
  EXPECT_EQ(read.symbols[0].kind, symbol_kind::action);
  EXPECT_TRUE(read.symbols[0].executable);
  ASSERT_EQ(read.sites.size(), 1u);
  EXPECT_EQ(read.sites[0].file, "bank.co");
  ASSERT_EQ(read.inapplicable.size(), 1u);
  EXPECT_EQ(read.inapplicable[0].over, "x");
  EXPECT_EQ(read.inapplicable[0].condition_text, "");
  ASSERT_EQ(read.routes.size(), 1u);
  // route_json turns "a&!b" into one enclosing term of two literals, the second being b with
  // positive false.
  const route_path& path = read.routes[0].paths[0];
  EXPECT_EQ(path.line, 9);
  ASSERT_EQ(path.enclosing.size(), 1u);
  ASSERT_EQ(path.enclosing[0].size(), 2u);
  EXPECT_EQ(path.enclosing[0][1].name, "b");
  EXPECT_FALSE(path.enclosing[0][1].positive);
  ASSERT_EQ(path.escapes.size(), 1u);
  EXPECT_EQ(read.routes[0].sites[0].indent, 4);
}

TEST(ArtefactReaderTest, AbsentDigestsNameThePolicy) {
  artefact read;
  std::string message;
  // The success check comes first so that a failed read prints its message before the source count
  // is checked.
  ASSERT_TRUE(read_artefact(artefact_members().text(), read, message)) << message;
  // With the default members the reader yields exactly one source, taking its name and digest from
  // the default artefact.
  ASSERT_EQ(read.sources.size(), 1u);
  EXPECT_EQ(read.sources[0].name, "bank_flows");
  EXPECT_EQ(read.sources[0].sha256, "0f3a");
}

TEST(ArtefactReaderTest, EnumerationWords) {
  source_kind kind{};
  // Parsing takes the exact word, so "Graph" fails where "graph" would pass, and the empty word is
  // not a symbol kind.
  EXPECT_TRUE(parse_source_kind("colang2", kind));
  EXPECT_EQ(source_kind_name(kind), "colang2");
  EXPECT_FALSE(parse_source_kind("Graph", kind));
  // An out-of-range source kind value is named "colang" instead of failing.
  EXPECT_EQ(source_kind_name(static_cast<source_kind>(9)), "colang");
  gate_type type{};
  EXPECT_TRUE(parse_gate_type("PROTECTED_INPUT", type));
  EXPECT_EQ(type, gate_type::PROTECTED_INPUT);
  symbol_kind symbol{};
  EXPECT_FALSE(parse_symbol_kind("", symbol));
}

}  // namespace
}  // namespace brenmoor
