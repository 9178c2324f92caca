/*
 * Defines the folder paths from build-time macros; the two Mono paths stay null unless the build
 * defines KIV_EXTRACT_FIXTURES_PATH.
 */
#include "test_paths.h"

namespace kiv::test_paths {

const char* const kSourceDir = KIV_SOURCE_DIR_PATH;
const char* const kTestData = KIV_TEST_DATA_PATH;
const char* const kBinaryDir = KIV_BINARY_DIR_PATH;
#ifdef KIV_EXTRACT_FIXTURES_PATH
const char* const kExtractFixtures = KIV_EXTRACT_FIXTURES_PATH;
const char* const kMonoLib = KIV_MONO_LIB_PATH;
#else
const char* const kExtractFixtures = nullptr;
const char* const kMonoLib = nullptr;
#endif

}  // namespace kiv::test_paths
