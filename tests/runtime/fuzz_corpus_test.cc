// Replays the runtime fuzzers' seed corpora through the fuzzers' own checks,
// so the properties also hold under the normal compiler and sanitizer builds.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fuzz/runtime_fuzz_checks.h"

namespace brenmoor {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void replay(const char* corpus, std::string (*check)(std::string_view)) {
  const std::filesystem::path folder = std::filesystem::path(KIV_SOURCE_DIR) / "fuzz/corpus" / corpus;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(check(read_file(entry.path())), "");
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

TEST(FuzzCorpusTest, ParseJsonSeeds) { replay("parse_json_fuzz", fuzz_checks::check_parse_json); }

TEST(FuzzCorpusTest, KivCallSeeds) { replay("kiv_call_fuzz", fuzz_checks::check_kiv_call); }

}  // namespace
}  // namespace brenmoor
