// Crafted schemas and arguments that must not slow the checks to a crawl.
// Each takes well under a second at -O2 (10 to 250 ms on a busy machine);
// the limits are generous and hold the thread's processor time, not the wall
// clock a loaded machine stretches, so that they never flake, and the faults
// they catch cost many seconds to hours.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/schema/checker.h"
#include "runtime/schema/destinations.h"
#include "runtime/schema/lint.h"
#include "thread_cpu_time.h"

namespace brenmoor {
namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
// Unoptimised and sanitizer builds run these some ten times slower.
constexpr std::chrono::milliseconds kGenerousLimit{10000};
#else
constexpr std::chrono::milliseconds kGenerousLimit{2000};
#endif

using test_support::CpuTimeOf;

json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error;
  return std::move(result.value);
}

std::string nested_arrays(int depth, std::string_view core) {
  return std::string(depth, '[') + std::string(core) + std::string(depth, ']');
}

TEST(HostileInput, SelfReferenceThatFansOutEndsQuickly) {
  // Each node refers to itself and to itself again for every element: the
  // number of paths to the innermost value grows as a binomial coefficient.
  const json_value schema = parsed(
      R"({"$ref": "#", "items": {"$ref": "#"}, "properties": {"a": {"$ref": "#"}}, "type": ["array", "object", "string"]})");
  const json_value arguments = parsed(nested_arrays(30, R"({"a": 1})"));
  std::vector<argument_finding> found;
  bool partial = false;
  const auto took = CpuTimeOf([&] { check_arguments(schema, arguments, found, partial); });
  EXPECT_LT(took, kGenerousLimit);
  // The budget runs out before every path is walked: partial, so the
  // schema never reads as a clean pass.
  EXPECT_TRUE(partial);
}

TEST(HostileInput, FindingsMadeBeforeTheBudgetRunsOutAreKept) {
  // "type" comes before "$ref", so the root's finding is made before the
  // references fan out; running out of budget must not lose it.
  const json_value schema = parsed(
      R"({"type": "object", "$ref": "#/$defs/fan", "$defs": {"fan": {"$ref": "#/$defs/fan", "items": {"$ref": "#/$defs/fan"}}}})");
  const json_value arguments = parsed(nested_arrays(25, "1"));
  std::vector<argument_finding> found;
  bool partial = false;
  const auto took = CpuTimeOf([&] { EXPECT_FALSE(check_arguments(schema, arguments, found, partial)); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_TRUE(partial);
  // The budget's own finding follows, so the check fails closed.
  EXPECT_EQ(found, (std::vector<argument_finding>{
                       {"", "type", "the value is not of the declared type"},
                       {"", "budget", "the arguments could not be checked within the work limit"}}));
}

TEST(HostileInput, AcyclicReferenceChainThatFansOutEndsQuickly) {
  std::string defs;
  for (int i = 0; i < 40; ++i) {
    const std::string next = "\"#/$defs/d" + std::to_string(i + 1) + "\"";
    if (i > 0) defs += ", ";
    defs += "\"d" + std::to_string(i) + "\": {\"$ref\": " + next + ", \"items\": {\"$ref\": " +
            next + "}, \"minItems\": 1}";
  }
  const json_value schema =
      parsed(R"({"$ref": "#/$defs/d0", "$defs": {)" + defs + R"(, "d40": {"type": "array"}}})");
  const json_value arguments = parsed(nested_arrays(20, "[]"));
  std::vector<argument_finding> found;
  bool partial = false;
  const auto took = CpuTimeOf([&] { check_arguments(schema, arguments, found, partial); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_TRUE(partial);
}

TEST(HostileInput, LongArrayAgainstAPatternCompilesItOnce) {
  // A pattern that is slow to compile: compiled per element, 10,000 elements
  // would take seconds.
  std::string alternation;
  for (int i = 0; i < 300; ++i) {
    if (i > 0) alternation += "|";
    alternation += "word" + std::to_string(i) + "[a-z]{1,8}";
  }
  const json_value schema =
      parsed(R"({"type": "array", "items": {"type": "string", "pattern": "^()" + alternation +
             R"()$"}})");
  std::string elements;
  for (int i = 0; i < 10000; ++i) {
    if (i > 0) elements += ",";
    elements += i == 9999 ? "\"nomatch\"" : "\"word" + std::to_string(i % 300) + "abc\"";
  }
  const json_value arguments = parsed("[" + elements + "]");
  std::vector<argument_finding> found;
  bool partial = false;
  const auto took = CpuTimeOf([&] { check_arguments(schema, arguments, found, partial); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(found, (std::vector<argument_finding>{
                       {"/9999", "pattern", "the value does not match the pattern"}}));
  EXPECT_FALSE(partial);
}

TEST(HostileInput, LargeArgumentsAreCheckedInFull) {
  // The work budget grows with the arguments: a plain schema over a large
  // argument still reaches its last element.
  const json_value schema = parsed(
      R"({"type": "object", "properties": {"rows": {"type": "array", "items": {"type": "object", "properties": {"id": {"type": "integer", "minimum": 0}, "tag": {"enum": ["a", "b", "c"]}}, "required": ["id"]}}}})");
  std::string rows;
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) rows += ",";
    rows += i == 99999 ? R"({"tag": "z"})"
                       : R"({"id": )" + std::to_string(i) + R"(, "tag": "b"})";
  }
  const json_value arguments = parsed(R"({"rows": [)" + rows + "]}");
  std::vector<argument_finding> found;
  bool partial = false;
  const auto took = CpuTimeOf([&] { check_arguments(schema, arguments, found, partial); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_FALSE(partial);
  EXPECT_EQ(found, (std::vector<argument_finding>{
                       {"/rows/99999/tag", "enum", "the value is not one the schema enumerates"},
                       {"/rows/99999/id", "required", "a required argument is missing"}}));
}

TEST(HostileInput, HundredThousandHostNamesAreFoundInLinearTime) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += "h" + std::to_string(i) + ".example.test ";
  }
  json_value arguments = make_object();
  set_member(arguments, "body", make_string(text));
  std::vector<std::string> found;
  const auto took = CpuTimeOf([&] { found = destinations_in(arguments); });
  EXPECT_LT(took, kGenerousLimit);
  ASSERT_EQ(found.size(), 100000u);
  EXPECT_EQ(found.front(), "h0.example.test");
  EXPECT_EQ(found.back(), "h99999.example.test");
}

TEST(HostileInput, RepeatedHostNamesCollapseInLinearTime) {
  json_value arguments = make_array();
  for (int i = 0; i < 100000; ++i) {
    arguments.elements.push_back(make_string(i % 2 == 0 ? "a.example.test" : "b.example.test"));
  }
  std::vector<std::string> found;
  const auto took = CpuTimeOf([&] { found = destinations_in(arguments); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(found, (std::vector<std::string>{"a.example.test", "b.example.test"}));
}

TEST(HostileInput, LongTokensAreScannedInLinearTime) {
  // One token of a million points and labels, and one of a million slashes.
  json_value arguments = make_array();
  std::string labels;
  for (int i = 0; i < 500000; ++i) labels += "a.";
  arguments.elements.push_back(make_string(labels + "test/x"));
  arguments.elements.push_back(make_string(std::string(1000000, '/') + "x.pdf"));
  arguments.elements.push_back(make_string(std::string(1000000, ':')));
  std::vector<std::string> found;
  const auto took = CpuTimeOf([&] { found = destinations_in(arguments); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(found.size(), 3u);
}

TEST(HostileInput, LintOfManyRepeatedPatternsCompilesEachOnce) {
  std::string alternation;
  for (int i = 0; i < 300; ++i) alternation += (i > 0 ? "|w" : "w") + std::to_string(i) + "[a-z]+";
  std::string properties;
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) properties += ",";
    properties += "\"p" + std::to_string(i) + "\": {\"pattern\": \"" + alternation + "\"}";
  }
  const json_value schema = parsed(R"({"properties": {)" + properties + "}}");
  std::vector<schema_lint_finding> found;
  const auto took = CpuTimeOf([&] { found = schema_findings(schema); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace brenmoor
