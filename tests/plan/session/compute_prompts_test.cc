/*
 * Checks the path from an instruction to a compute prompt. ComputeRequest trims and validates its
 * instruction and result type, and when no type is given it infers one from the instruction's
 * words. Compute::Build wraps a request in system and user prompts around a schema, and
 * Compute::SchemaOf derives that schema from each source's JSON. Compute::RequestFor assembles a
 * request from a plan's compute step and the results of the steps it reads. Refusals are compared
 * through MessageOf by their exact "field: reason" text.
 */
#include "plan/session/compute_prompts.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/session/turn_plan.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

// Runs the action and returns the message of a thrown kiv::Error, so each expectation compares the
// whole text; an exception of any other type escapes and fails the test instead.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return std::string(error.message());
  }
  return "";
}

TEST(ComputeRequestTest, ValidatesAndFills) {
  EXPECT_EQ(MessageOf([] { ComputeRequest("   ", {}, "", ""); }),
            "instruction: a compute request needs an instruction");
  const ComputeRequest request(" total sales ", {}, "", "");
  EXPECT_EQ(request.Instruction(), "total sales");
  // With an empty result type the request infers one: "total sales" gives "number", and "rank the
  // stores" below gives "table".
  EXPECT_EQ(request.ResultType(), "number");
  EXPECT_EQ(request.PromptPackDigest(), PromptPack::Default().Digest);
  EXPECT_EQ(ComputeRequest("rank the stores", {}, "", "").ResultType(), "table");
  EXPECT_EQ(MessageOf([] { ComputeRequest("x", {}, "date", ""); }),
            "resultType: result type 'date' is not one of number, number[], table, text");
}

TEST(ComputeRequestTest, BuildsThePromptEndToEnd) {
  // The source is {tool, JSON text, name}; its name is empty, so its schema key is the positional
  // "source_1", not the tool "sales".
  const ComputeRequest request("average total per region",
                               {{"sales", R"([{"region":"north","total":12.5}])", ""}}, "", "");
  EXPECT_EQ(request.ResultType(), "number[]");
  const ComputePrompt prompt = Compute::Build(request);
  const std::string schema = R"({"source_1":[{"region":"string","total":"number"}]})";
  EXPECT_EQ(prompt.Schema, schema);
  EXPECT_EQ(prompt.System, PromptPack::Default().System);
  // The user prompt has a fixed layout: the instruction line, the result type line, then "Schema:"
  // with the schema on its own line and a closing newline.
  EXPECT_EQ(prompt.User, "Instruction: average total per region\nResult type: number[]\nSchema:\n" +
                             schema + "\n");
  EXPECT_EQ(prompt.ResultType, "number[]");
  EXPECT_EQ(prompt.PromptPackDigest, PromptPack::Default().Digest);

  // One added space makes a pack whose digest differs from the default's, so a request made
  // against the default pack is refused and both digests are named.
  std::string other = PromptPack::ReadResource();
  other.insert(1, " ");
  const PromptPack pack = PromptPack::Read(other);
  EXPECT_EQ(MessageOf([&] { Compute::Build(request, &pack); }),
            "request: the request was made against pack " + PromptPack::Default().Digest +
                ", and this pack is " + pack.Digest);
}

TEST(ComputeSchemaTest, Shapes) {
  struct Row {
    const char* name;
    std::vector<ComputeSource> sources;
    std::string schema;
  };
  const std::array<Row, 9> rows = {{
      {"merged records", {{"", R"([{"region":"north","total":12.5},{"region":"south","total":null}])", ""}},
       R"({"source_1":[{"region":"string","total":"null|number"}]})"},
      {"one of", {{"", R"([1,[2],{"x":true}])", ""}},
       R"({"source_1":[{"one_of":["number",{"x":"boolean"},["number"]]}]})"},
      {"empty array and object", {{"", "[]", "b"}, {"", "{}", "a"}}, R"({"a":{},"b":[]})"},
      {"scalars", {{"", R"("s")", ""}, {"", "1", ""}, {"", "true", ""}, {"", "null", ""}},
       R"({"source_1":"string","source_2":"number","source_3":"boolean","source_4":"null"})"},
      {"control character key", {{"", "1", "a\x01"}}, R"({"a\u0001":"number"})"},
      {"non-ASCII key as it is", {{"", "1", "\xC3\xA9t\xC3\xA9"}}, "{\"\xC3\xA9t\xC3\xA9\":\"number\"}"},
      {"quote and backslash", {{"", "1", "a\"\\"}}, R"({"a\"\\":"number"})"},
      {"ordinal key order", {{"", "1", "b"}, {"", "2", "B"}, {"", "3", "a"}},
       R"({"B":"number","a":"number","b":"number"})"},
      {"no sources", {}, "{}"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Compute::SchemaOf(row.sources), row.schema);
  }
  // The explicit name "source_2" collides with the second source's positional key; that key
  // follows the source's position, not the count of unnamed sources.
  EXPECT_EQ(MessageOf([] { Compute::SchemaOf({{"", "1", "source_2"}, {"", "2", ""}}); }),
            "sources: two sources are keyed 'source_2'");
  EXPECT_EQ(MessageOf([] { Compute::SchemaOf({{"", "", ""}}); }),
            "sources: source 1 ('source_1') is not a JSON result");
}

TEST(ComputeWordsTest, FillWordsHoldsAndResultTypes) {
  const std::map<std::string, std::string, OrdinalLess> fields = {{"instruction", "I"}};
  // Only a known name in single braces is filled: "{{instruction}}" keeps its outer braces around
  // "I", while an unknown name and an unclosed brace stay as written.
  EXPECT_EQ(Compute::Fill("{{instruction}} {unknown} { x", fields), "{I} {unknown} { x");
  EXPECT_EQ(Compute::Words("Top-5 regions\xE2\x80\xA6"),
            (std::vector<std::string>{"top", "5", "regions", "\xE2\x80\xA6"}));
  // Letters beyond ASCII lowered in place; a character above U+FFFF, an
  // invalid byte and a mark between letters part words.
  EXPECT_EQ(Compute::Words("\xC3\x89T\xC3\x89 na\xC3\xAFve\xF0\x9F\x98\x80X2\xFFy_z\xE2\x80\xA6\xE2\x80\xA6"),
            (std::vector<std::string>{"\xC3\xA9t\xC3\xA9", "na\xC3\xAFve", "x2", "y", "z", "\xE2\x80\xA6",
                                      "\xE2\x80\xA6"}));

  struct Row {
    const char* text;
    const char* phrase;
    bool holds;
  };
  // A phrase's words must appear in the text in the same order and as whole words, so "listed"
  // misses "list" and "summary" misses "sum". The ellipsis lets other words stand between "list"
  // and "more than". A phrase that is only an ellipsis, or is empty, never holds.
  const std::array<Row, 8> rows = {{
      {"list the stores with more than 3 returns", "list \xE2\x80\xA6 more than", true},
      {"more than 3 stores, list them", "list \xE2\x80\xA6 more than", false},
      {"stores listed with more than 3 returns", "list \xE2\x80\xA6 more than", false},
      {"how many orders", "how many", true},
      {"many how", "how many", false},
      {"the summary", "sum", false},
      {"anything", "\xE2\x80\xA6", false},
      {"anything", "", false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + row.phrase);
    EXPECT_EQ(Compute::Holds(Compute::Words(row.text), row.phrase), row.holds);
  }

  EXPECT_EQ(Compute::ResultTypeOf("show the regions with sales above 100"), "table");
  EXPECT_EQ(Compute::ResultTypeOf("average total per region"), "number[]");
  EXPECT_EQ(Compute::ResultTypeOf("how many orders shipped"), "number");
  EXPECT_EQ(Compute::ResultTypeOf("describe the trend"), "text");
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ComputeRequestForTest, RequestOfACalculationStep) {
  TurnPlan plan;
  plan.Steps.resize(3);
  plan.Steps[0].Kind = "tool";
  plan.Steps[0].Selection->Tool = "list_sales";
  plan.Steps[1].Kind = "tool";
  plan.Steps[1].Selection->Tool = "list_regions";
  plan.Steps[2].Kind = "compute";
  plan.Steps[2].Compute = PlanCompute{"average total per region", {0, 1}, "", ""};
  const std::map<int, std::string> results = {{0, "[1]"}, {1, "[\"north\"]"}};
  const std::map<int, std::string> names = {{1, "regions"}};

  const ComputeRequest request = Compute::RequestFor(&plan, &plan.Steps[2], &results, &names);
  EXPECT_EQ(request.Instruction(), "average total per region");
  EXPECT_EQ(request.ResultType(), "number[]");
  EXPECT_EQ(request.PromptPackDigest(), PromptPack::Default().Digest);
  ASSERT_EQ(request.Sources().size(), 2u);
  // Each source's tool comes from the read step's selection and its name from the names map. Step
  // 0 has no name, so its key is "source_1", which sorts after "regions".
  EXPECT_EQ(request.Sources()[0].Tool, "list_sales");
  EXPECT_EQ(request.Sources()[0].Name, "");
  EXPECT_EQ(request.Sources()[1].Tool, "list_regions");
  EXPECT_EQ(request.Sources()[1].Name, "regions");
  EXPECT_EQ(Compute::SchemaOf(request.Sources()), R"({"regions":["string"],"source_1":["number"]})");

  const std::map<int, std::string> partial = {{0, "[1]"}};
  EXPECT_EQ(MessageOf([&] { Compute::RequestFor(&plan, &plan.Steps[0], &results); }),
            "step: the step is no computation");
  EXPECT_EQ(MessageOf([&] { Compute::RequestFor(&plan, &plan.Steps[2], &partial); }),
            "results: source step 1 has no result");
  EXPECT_EQ(MessageOf([&] { Compute::RequestFor(nullptr, &plan.Steps[2], &results); }), "plan: no plan was given");
  EXPECT_EQ(MessageOf([&] { Compute::RequestFor(&plan, &plan.Steps[2], nullptr); }),
            "results: no results were given");
  // Index 7 in a three-step plan is refused even though a result exists for 7. This edit comes
  // last because it changes the plan that the earlier checks use.
  plan.Steps[2].Compute->Sources = {7};
  const std::map<int, std::string> far = {{7, "1"}};
  EXPECT_EQ(MessageOf([&] { Compute::RequestFor(&plan, &plan.Steps[2], &far); }),
            "plan: source step 7 is no step of the plan");
}

}  // namespace
}  // namespace kiv
