// Where the extractor's compiled host assemblies are, and the skip for a
// build without Mono's mcs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "plan/catalogue/extracted_model.h"
#include "tests/test_paths.h"

namespace kiv::testing {

inline bool HaveExtractFixtures() { return test_paths::kExtractFixtures != nullptr; }
inline std::string Fixture(const std::string& relative) {
  return HaveExtractFixtures() ? std::string(test_paths::kExtractFixtures) + "/" + relative : relative;
}
// The folder of the core library the fixtures reference.
inline std::string MonoLib() { return HaveExtractFixtures() ? test_paths::kMonoLib : ""; }

// The search paths that resolve everything Host.dll references except Gone.
inline OptionalTexts HostSearchPaths() {
  return std::vector<std::string>{MonoLib(), Fixture("lib")};
}

// A temporary path of this process: test runs of several builds or
// worktrees at once must not share their files.
inline std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

}  // namespace kiv::testing

#define KIV_NEED_EXTRACT_FIXTURES()                                             \
  do {                                                                          \
    if (!::kiv::testing::HaveExtractFixtures()) GTEST_SKIP() << "mcs not found"; \
  } while (0)
