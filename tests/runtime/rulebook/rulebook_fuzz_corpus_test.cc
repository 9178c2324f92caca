// Replays the rulebook_read fuzzer's seed corpus through the fuzzer's check.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fuzz/rulebook_fuzz_checks.h"

namespace brenmoor {
namespace {

// Reads every file in the rulebook_read fuzzer's seed corpus folder under KIV_SOURCE_DIR as raw
// bytes and requires check_rulebook_read to return an empty string for each one.
TEST(RulebookFuzzCorpusTest, Seeds) {
  const std::filesystem::path folder =
      std::filesystem::path(KIV_SOURCE_DIR) / "fuzz/corpus/rulebook_read_fuzz";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(fuzz_checks::check_rulebook_read(input), "");
    ++replayed;
  }
  // Fails when the folder held no entries, so an empty corpus cannot pass unnoticed.
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace brenmoor
