// Replays the schema fuzzer's seed corpus through the fuzzer's own checks,
// so its properties also hold under the normal compiler and sanitizer builds.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fuzz/schema_fuzz_checks.h"

namespace brenmoor {
namespace {

// Binary mode keeps every byte with no newline translation, since seeds hold NUL bytes and are
// checked as raw input.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(SchemaFuzzCorpus, SeedsKeepTheFuzzerProperties) {
  const std::filesystem::path folder =
      std::filesystem::path(KIV_SOURCE_DIR) / "fuzz/corpus/schema_check_fuzz";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string input = read_file(entry.path());
    // Every seed must hold a NUL byte; ASSERT ends the test at the first seed without one.
    ASSERT_NE(input.find('\0'), std::string::npos);
    EXPECT_EQ(fuzz_checks::check_schema_input(input), "");
    ++replayed;
  }
  // Guards against an empty folder, where the loop would pass having checked nothing.
  EXPECT_GT(replayed, 0);
}

TEST(SchemaFuzzCorpus, ResolvesPointersAsTheCheckerWritesThem) {
  // Paths use JSON Pointer escapes, ~1 for a slash and ~0 for a tilde; the key "" holds 2 so that
  // "/" has something to find.
  const json_value document = parse_json(R"({"a/b": [0, {"c~": 1}], "": 2})").value;
  EXPECT_EQ(fuzz_checks::resolve_pointer(document, ""), &document);
  ASSERT_NE(fuzz_checks::resolve_pointer(document, "/a~1b/1/c~0"), nullptr);
  EXPECT_EQ(fuzz_checks::resolve_pointer(document, "/a~1b/1/c~0")->number, 1);
  EXPECT_NE(fuzz_checks::resolve_pointer(document, "/"), nullptr);
  EXPECT_EQ(fuzz_checks::resolve_pointer(document, "/a~1b/2"), nullptr);
  // Index 01 is refused for its leading zero, even though element 1 exists.
  EXPECT_EQ(fuzz_checks::resolve_pointer(document, "/a~1b/01"), nullptr);
  EXPECT_EQ(fuzz_checks::resolve_pointer(document, "/missing"), nullptr);
}

}  // namespace
}  // namespace brenmoor
