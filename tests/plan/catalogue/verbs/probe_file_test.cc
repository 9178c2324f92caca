/*
 * Tests the file readers Verbs::ReadProbes and Verbs::ReadModelAt against JSON written to a
 * per-test temp file. The Files fixture writes text through Write and deletes the file in
 * TearDown. The tests show how null is kept apart from absent, which inputs give an empty result
 * and which throw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "tests/plan/catalogue/extract_fixtures.h"

namespace kiv {
namespace {

class Files : public ::testing::Test {
 protected:
  // Truncates the fixture's file, writes the text and returns its path for the reader under test.
  std::string Write(const std::string& text) {
    std::ofstream(path_) << text;
    return path_.string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // One file per test: ctest runs the tests of this fixture at once.
  std::filesystem::path path_ = testing::TempPath(
      std::string("kiv_probe_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Unknown fields ("other", "extra") are ignored. A null id sets IdNull and leaves Id empty, while
// an absent agent leaves AgentNull false. An empty query string is not null.
TEST_F(Files, ProbesKeepNullApartFromAbsent) {
  const std::vector<Verbs::ProbeEntry> probes = Verbs::ReadProbes(Write(
      R"({"other": 1, "probes": [{"id": "p1", "agent": "ops", "query": "find my order",
          "expected_tool": "search", "extra": [1]}, {"id": null, "query": ""}]})"));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].Id, "p1");
  EXPECT_EQ(probes[0].Agent, "ops");
  EXPECT_EQ(probes[0].Query, "find my order");
  EXPECT_EQ(probes[0].ExpectedTool, "search");
  EXPECT_TRUE(probes[1].IdNull);
  EXPECT_EQ(probes[1].Id, "");
  EXPECT_FALSE(probes[1].AgentNull);
  EXPECT_EQ(probes[1].Agent, "");
  EXPECT_FALSE(probes[1].QueryNull);
}

// An empty path, a missing file or a file with no "probes" key all give an empty list rather than
// an error. Any malformed shape, including a trailing comma, throws kJsonReading.
TEST_F(Files, ProbeFileEdgeCases) {
  EXPECT_TRUE(Verbs::ReadProbes("").empty());
  EXPECT_TRUE(Verbs::ReadProbes("/nonexistent/probes.json").empty());
  EXPECT_TRUE(Verbs::ReadProbes(Write(R"({"cases": []})")).empty());
  for (const char* bad :
       {"{", "[]", R"({"probes": {}})", R"({"probes": [1]})", R"({"probes": [{"id": 7}]})",
        R"({"probes": [{"query": {}}]})", R"({"probes": [],})"}) {
    SCOPED_TRACE(bad);
    try {
      Verbs::ReadProbes(Write(bad));
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
    }
  }
}

// A repeated name is refused with kInvalidOperation. The message starts with the file path and
// lists each repeated name once, sorted: names b,a,b,a,c give "a, b".
TEST_F(Files, ReadModelAtRefusesRepeatedNames) {
  ExtractedModel model;
  std::vector<ToolRecord> tools(5);
  const char* names[] = {"b", "a", "b", "a", "c"};
  for (int i = 0; i < 5; ++i) tools[i].Name = names[i];
  model.Tools = tools;
  const std::string path = Write(Extractor::Serialise(model));
  try {
    Verbs::ReadModelAt(path);
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation);
    EXPECT_EQ(std::string(error.what()),
              path +
                  ": duplicate tool name(s): a, b. The catalogue would not be a key, so the "
                  "gate's tool key would not be one either.");
  }
  // Cut to "b" and "a", the names are unique and the file reads back. A missing model file throws,
  // unlike a missing probe file.
  tools.resize(2);
  model.Tools = tools;
  EXPECT_EQ(Verbs::ReadModelAt(Write(Extractor::Serialise(model))).Tools->size(), 2u);
  EXPECT_THROW(Verbs::ReadModelAt("/nonexistent/model.json"), Error);
}

}  // namespace
}  // namespace kiv
