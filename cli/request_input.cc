#include "cli/request_input.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kiv_cli {

std::optional<std::string> read_request(std::string_view source) {
  if (source == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream file{std::string(source), std::ios::binary};
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace kiv_cli
