/*
 * Checks the corpus file reader and writer in Quality. The golden corpus files must survive a read
 * and a write byte for byte, and their recomputed digest must equal the stored CorpusSha256. Seeds
 * and shares must keep every bit whatever their JSON spelling. Each wrongly typed member is
 * refused with a message that begins with its JSON pointer, and absent members keep their
 * defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "plan/evaluation/quality.h"
#include "plan/evaluation/quality_corpus_file.h"
#include "plan/support/errors.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
// Corpus files in this directory are shared with quality_corpus_test.cc, whose golden builds must
// produce these same bytes.
const fs::path kData = evaluation_test::kData / "quality";

using evaluation_test::Slurp;

// Reading and writing again must reproduce the file exactly, so member order, indentation and
// number spelling are all fixed by the writer. The digest check shows that CorpusSha256 can be
// recomputed from the probes read back.
TEST(QualityCorpusFile, WriteReadWriteKeepsTheBytes) {
  for (const char* name : {"corpus.json", "title_corpus.json"}) {
    SCOPED_TRACE(name);
    const std::string text = Slurp(kData / name);
    const ProbeCorpus corpus = Quality::ReadCorpus(text);
    EXPECT_EQ(Quality::WriteCorpus(corpus), text);
    EXPECT_EQ(Quality::Digest(&corpus), corpus.CorpusSha256);
  }
}

// The extreme seeds must be read as 64-bit integers, not through a double, or INT64_MAX would
// round. Shares are written in a shortest round-trip form: "0.1000" comes back as 0.1, and 1e-7 as
// "1e-07". The final check shows that the written text is a fixed point of read then write.
TEST(QualityCorpusFile, NumbersKeepEveryBitWhateverTheirText) {
  struct Row {
    const char* name;
    const char* json;
    std::int64_t seed;
    double share;
    const char* written;  // the two members as written back
  };
  const Row rows[] = {
      {"the largest seed", R"({"seed":9223372036854775807,"ambiguous_share":0.25})", INT64_MAX, 0.25,
       "  \"seed\": 9223372036854775807,\n  \"ambiguous_share\": 0.25,\n"},
      {"the smallest seed", R"({"seed":-9223372036854775808,"ambiguous_share":1})", INT64_MIN, 1,
       "  \"seed\": -9223372036854775808,\n  \"ambiguous_share\": 1,\n"},
      {"a share in its shortest form", R"({"seed":0,"ambiguous_share":0.1000})", 0, 0.1,
       "  \"seed\": 0,\n  \"ambiguous_share\": 0.1,\n"},
      {"a share in exponent form", R"({"seed":0,"ambiguous_share":1e-7})", 0, 1e-7,
       "  \"seed\": 0,\n  \"ambiguous_share\": 1e-07,\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProbeCorpus corpus = Quality::ReadCorpus(row.json);
    EXPECT_EQ(corpus.Seed, row.seed);
    EXPECT_EQ(corpus.AmbiguousShare, row.share);
    const std::string written = Quality::WriteCorpus(corpus);
    EXPECT_NE(written.find(row.written), std::string::npos) << written;
    EXPECT_EQ(Quality::WriteCorpus(Quality::ReadCorpus(written)), written);
  }
}

// Only a message prefix is compared. The not-JSON row has an empty prefix, so any Error passes it.
// Keys containing "/" appear escaped as "~1" (a/b becomes a~1b). The seed 9223372036854775808 is
// one above INT64_MAX and is refused rather than wrapped.
TEST(QualityCorpusFile, Refusals) {
  struct Row {
    const char* name;
    const char* json;
    const char* message;  // the beginning of the message
  };
  const Row rows[] = {
      {"not JSON", R"({"version":)", ""},
      {"not an object", R"([])", "the corpus: expected an object, not array"},
      {"version other than 2", R"({"version":"1"})",
       "/version: this reader reads corpus version \"2\", and the file is version \"1\""},
      {"version as a number", R"({"version":2})", "/version: expected a string, not number"},
      {"seed with a fraction", R"({"seed":1.5})", "/seed: expected a 64-bit integer, not 1.5"},
      {"seed beyond 64 bits", R"({"seed":9223372036854775808})",
       "/seed: expected a 64-bit integer, not 9223372036854775808"},
      {"seed as text", R"({"seed":"7"})", "/seed: expected an integer, not string"},
      {"share as text", R"({"ambiguous_share":"0.5"})", "/ambiguous_share: expected a number, not string"},
      {"source null", R"({"source":null})", "/source: expected a string, not null"},
      {"probes not an array", R"({"probes":{}})", "/probes: expected an array of probes, not object"},
      {"probe not an object", R"({"probes":[1]})", "/probes/0: expected a probe object, not number"},
      {"unknown verdict", R"({"probes":[{"verdict":"Maybe"}]})",
       "/probes/0/verdict: unknown verdict 'Maybe'; a verdict is \"Resolves\" or \"Clarifies\""},
      {"verdict by number", R"({"probes":[{"verdict":1}]})", "/probes/0/verdict: expected a string, not number"},
      {"consistent tool not a string", R"({"probes":[{},{"consistent_with":["a",2]}]})",
       "/probes/1/consistent_with/1: expected a string, not number"},
      {"supplies_inputs as text", R"({"probes":[{"supplies_inputs":"true"}]})",
       "/probes/0/supplies_inputs: expected true or false, not string"},
      {"fold value not a string", R"({"fold":{"a/b":1}})", "/fold/a~1b: expected a string, not number"},
      {"table entry part not a list", R"({"table":[{"to_parts":["x"]}]})",
       "/table/0/to_parts/0: expected an array of strings, not string"},
      {"visible agent not a list", R"({"visible":{"desk":"x"}})",
       "/visible/desk: expected an array of strings, not string"},
      {"unprobeable not a list", R"({"unprobeable":"x"})", "/unprobeable: expected an array of strings, not string"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      (void)Quality::ReadCorpus(row.json);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_TRUE(std::string_view(error.what()).starts_with(row.message)) << error.what();
    }
  }
}

// An unknown member ("extra") is ignored, and every member left out keeps the default that
// ProbeCorpus and its probes start with.
TEST(QualityCorpusFile, AbsentMembersKeepTheirDefaults) {
  const ProbeCorpus corpus = Quality::ReadCorpus(R"({"probes":[{"id":"P-00001"}],"extra":true})");
  EXPECT_EQ(corpus.Version, "2");
  EXPECT_EQ(corpus.ScoredBy, "oracle");
  ASSERT_EQ(corpus.Probes.size(), 1u);
  EXPECT_EQ(corpus.Probes[0].Verdict, ProbeVerdict::Resolves);
  EXPECT_TRUE(corpus.Probes[0].SuppliesInputs);
}

}  // namespace
}  // namespace kiv
