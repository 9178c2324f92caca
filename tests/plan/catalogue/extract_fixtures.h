// Where the extractor's compiled host assemblies are, and the skip for a
// build without Mono's mcs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "plan/catalogue/extracted_model.h"

namespace kiv::testing {

#ifdef KIV_EXTRACT_FIXTURES
inline constexpr bool kHaveExtractFixtures = true;
inline std::string Fixture(const std::string& relative) {
  return std::string(KIV_EXTRACT_FIXTURES) + "/" + relative;
}
// The folder of the core library the fixtures reference.
inline std::string MonoLib() { return KIV_MONO_LIB; }
#else
inline constexpr bool kHaveExtractFixtures = false;
inline std::string Fixture(const std::string& relative) { return relative; }
inline std::string MonoLib() { return ""; }
#endif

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
    if (!::kiv::testing::kHaveExtractFixtures) GTEST_SKIP() << "mcs not found"; \
  } while (0)
