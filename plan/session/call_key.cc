/*
 * Builds the key that call_key.h describes: each name and value is escaped character by character,
 * and the arguments follow in the map's iteration order.
 */
#include "plan/session/call_key.h"

namespace kiv {
namespace SessionWire {
namespace {

void AppendFramed(std::string& key, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == ',' || c == '=' || c == '(' || c == ')') key += '\\';
    key += c;
  }
}

}  // namespace

std::string Key(std::string_view tool, const OrdinalMap<std::string>& arguments) {
  std::string key;
  AppendFramed(key, tool);
  key += '(';
  bool first = true;
  for (const auto& [name, value] : arguments) {
    // A comma goes before every argument but the first, so a call with no arguments gives tool().
    if (!first) key += ',';
    first = false;
    AppendFramed(key, name);
    key += '=';
    AppendFramed(key, value);
  }
  key += ')';
  return key;
}

}  // namespace SessionWire
}  // namespace kiv
