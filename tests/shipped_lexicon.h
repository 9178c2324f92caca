// The lexicon the build makes from WordNet, for the tests that plan over it.
// Every test program that reads it depends on the target that makes it, so
// it is missing only from a build that failed or a test program built
// alone: there a test that needs it is skipped, but under continuous
// integration (CI set, and not to "false" or "0") it fails, so that no case
// passes unseen.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kiv::test_paths {

inline const std::string& ShippedLexicon() {
  static const std::string path = std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json";
  return path;
}

inline bool HaveShippedLexicon() {
  struct stat status {};
  return ::stat(ShippedLexicon().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return !value.empty() && value != "false" && value != "0";
}

}  // namespace kiv::test_paths

// In a test body or a fixture's SetUp: fails under CI, and skips elsewhere,
// when the build has no shipped lexicon.
#define KIV_NEED_SHIPPED_LEXICON()                                                             \
  do {                                                                                         \
    if (!::kiv::test_paths::HaveShippedLexicon()) {                                            \
      const std::string& kiv_lexicon_path = ::kiv::test_paths::ShippedLexicon();               \
      if (::kiv::test_paths::UnderCi()) FAIL() << "no shipped lexicon at " << kiv_lexicon_path; \
      GTEST_SKIP() << "no shipped lexicon at " << kiv_lexicon_path;                            \
    }                                                                                          \
  } while (false)
