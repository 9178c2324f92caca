/*
 * Builds the identifier in one pass, keeping a flag that marks the next kept byte as a word start
 * so that only that byte is upper-cased.
 */
#include "runtime/schema/gate_identifier.h"

namespace brenmoor {
namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string pascal_case(std::string_view name) {
  std::string identifier;
  identifier.reserve(name.size() + 1);
  bool word_start = true;
  for (const char c : name) {
    if (!is_word_byte(c)) {
      word_start = true;
      continue;
    }
    if (word_start && c >= 'a' && c <= 'z') {
      identifier.push_back(static_cast<char>(c - 'a' + 'A'));
    } else {
      identifier.push_back(c);
    }
    word_start = false;
  }
  // Checked after the loop, so "_2fa" also gives "V2fa".
  if (!identifier.empty() && identifier.front() >= '0' && identifier.front() <= '9') {
    identifier.insert(identifier.begin(), 'V');
  }
  return identifier;
}

}  // namespace brenmoor
