#include "runtime/rulebook/gate_text.h"

#include "runtime/schema/gate_identifier.h"

namespace brenmoor {
namespace {

// Joins the parts with the separator, bracketing the whole when `wrap` is set
// and there are at least two parts.
std::string joined(const std::vector<std::string>& parts, std::string_view separator,
                   bool wrap) {
  std::string text;
  const bool bracket = wrap && parts.size() >= 2;
  if (bracket) text += '(';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  if (bracket) text += ')';
  return text;
}

bool is_ascii_alphanumeric(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string render_term(const condition_term& term) {
  if (term.empty()) return "true";
  std::vector<std::string> parts;
  parts.reserve(term.size());
  for (const condition_literal& literal : term) {
    std::string text = literal.positive ? "" : "!";
    text += "ctx.Require(GateVar.";
    text += pascal_case(literal.name);
    text += ')';
    parts.push_back(std::move(text));
  }
  return joined(parts, " && ", true);
}

std::string render_condition(const condition& condition_value) {
  if (condition_value.empty()) return "false";
  std::vector<std::string> parts;
  parts.reserve(condition_value.size());
  for (const condition_term& term : condition_value) parts.push_back(render_term(term));
  return joined(parts, " || ", true);
}

std::string render_guard(const condition& enclosing, const std::vector<condition>& escapes) {
  std::vector<std::string> parts;
  std::string enclosing_text = render_condition(enclosing);
  if (enclosing_text != "true") parts.push_back(std::move(enclosing_text));
  for (const condition& escape : escapes) parts.push_back("!(" + render_condition(escape) + ")");
  if (parts.empty()) return "true";
  return joined(parts, " && ", false);
}

std::string method_name_of(std::string_view flow) {
  std::string name;
  bool word_start = true;
  for (const char c : flow) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_ascii_alphanumeric(byte)) {
      word_start = true;
      continue;
    }
    name += (word_start && byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : c;
    word_start = false;
  }
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(0, "Flow");
  return name;
}

}  // namespace brenmoor
