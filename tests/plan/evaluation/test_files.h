// The evaluation tests' data folder and the whole text of a file in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kiv::evaluation_test {

inline const std::filesystem::path kData(KIV_TEST_DATA);

// The file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kiv::evaluation_test
