#include "plan/session/compute_prompts.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/support/errors.h"

namespace kiv {
namespace {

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
  EXPECT_EQ(request.ResultType(), "number");
  EXPECT_EQ(request.PromptPackDigest(), PromptPack::Default().Digest);
  EXPECT_EQ(ComputeRequest("rank the stores", {}, "", "").ResultType(), "table");
  EXPECT_EQ(MessageOf([] { ComputeRequest("x", {}, "date", ""); }),
            "resultType: result type 'date' is not one of number, number[], table, text");
}

TEST(ComputeRequestTest, BuildsThePromptEndToEnd) {
  const ComputeRequest request("average total per region",
                               {{"sales", R"([{"region":"north","total":12.5}])", ""}}, "", "");
  EXPECT_EQ(request.ResultType(), "number[]");
  const ComputePrompt prompt = Compute::Build(request);
  const std::string schema = R"({"source_1":[{"region":"string","total":"number"}]})";
  EXPECT_EQ(prompt.Schema, schema);
  EXPECT_EQ(prompt.System, PromptPack::Default().System);
  EXPECT_EQ(prompt.User, "Instruction: average total per region\nResult type: number[]\nSchema:\n" +
                             schema + "\n");
  EXPECT_EQ(prompt.ResultType, "number[]");
  EXPECT_EQ(prompt.PromptPackDigest, PromptPack::Default().Digest);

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
  EXPECT_EQ(MessageOf([] { Compute::SchemaOf({{"", "1", "source_2"}, {"", "2", ""}}); }),
            "sources: two sources are keyed 'source_2'");
  EXPECT_EQ(MessageOf([] { Compute::SchemaOf({{"", "", ""}}); }),
            "sources: source 1 ('source_1') is not a JSON result");
}

TEST(ComputeWordsTest, FillWordsHoldsAndResultTypes) {
  const std::map<std::string, std::string, OrdinalLess> fields = {{"instruction", "I"}};
  EXPECT_EQ(Compute::Fill("{{instruction}} {unknown} { x", fields), "{I} {unknown} { x");
  EXPECT_EQ(Compute::Words("Top-5 regions\xE2\x80\xA6"),
            (std::vector<std::string>{"top", "5", "regions", "\xE2\x80\xA6"}));

  struct Row {
    const char* text;
    const char* phrase;
    bool holds;
  };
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
