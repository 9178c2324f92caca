// Where the tests find the source tree, their data and the build. The
// folders are compiled into test_paths.cc alone, so that no other test
// file's compile line carries an absolute path and a compiler cache can
// share its object between checkouts.
#pragma once

namespace kiv::test_paths {

extern const char* const kSourceDir;
extern const char* const kTestData;
extern const char* const kBinaryDir;
// The extractor's compiled host assemblies and the folder of the core
// library they reference; null in a build without Mono's mcs.
extern const char* const kExtractFixtures;
extern const char* const kMonoLib;

}  // namespace kiv::test_paths

#define KIV_SOURCE_DIR ::kiv::test_paths::kSourceDir
#define KIV_TEST_DATA ::kiv::test_paths::kTestData
#define KIV_BINARY_DIR ::kiv::test_paths::kBinaryDir
