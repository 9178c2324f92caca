#include "runtime/check/origins.h"

#include "runtime/catalogue/catalogue.h"
#include "runtime/check/history_entry.h"
#include "runtime/check/leading_integer.h"

namespace brenmoor {
namespace {

constexpr std::string_view result_prefix = "result:";

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

bool typed_value_found(const std::vector<std::string>& turns, const json_value& value) {
  const std::string needle = normalise_text(value_text(value));
  if (needle.empty()) return false;
  for (const std::string& turn : turns)
    if (normalise_text(turn).find(needle) != std::string::npos) return true;
  return false;
}

bool result_origin_passes(const json_value& catalogue, const json_value& history,
                          std::string_view origin, std::string_view argument) {
  const auto parsed = parse_result_origin(origin);
  if (!parsed) return false;
  const json_value& entry = history_entry_at(history, parsed->step);
  if (!took_effect(entry)) return false;
  const json_value* tool = find_tool(catalogue, string_member(entry, "tool"));
  if (tool == nullptr) return false;
  return output_declares(*tool, parsed->field.empty() ? argument : parsed->field);
}

}  // namespace

std::optional<result_origin> parse_result_origin(std::string_view origin) {
  if (origin.size() <= 6 || origin.substr(0, result_prefix.size()) != result_prefix)
    return std::nullopt;
  const std::string_view rest = origin.substr(result_prefix.size());
  const std::size_t point = rest.find('.');
  const auto step = leading_int32(rest.substr(0, point));
  if (!step) return std::nullopt;
  result_origin parsed;
  parsed.step = *step;
  if (point != std::string_view::npos) parsed.field = std::string(rest.substr(point + 1));
  return parsed;
}

std::string normalise_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (const char byte : text) {
    if (is_space(byte)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte);
  }
  return out;
}

std::string value_text(const json_value& value) {
  return value.is_string() ? value.string : canonical_text(value);
}

bool output_declares(const json_value& tool, std::string_view name) {
  const json_value& schema = member_of(tool, "output_schema");
  if (!schema.is_object()) return false;
  const json_value& properties = member_of(schema, "properties");
  return properties.is_object() && find_member(properties, name) != nullptr;
}

std::string origin_of(const json_value& origins, std::string_view argument) {
  return string_member(origins, argument, "model");
}

bool origin_passes(const json_value& catalogue, const json_value& history,
                   const json_value& origins, const std::vector<std::string>& turns,
                   std::string_view argument, const json_value& value) {
  const std::string origin = origin_of(origins, argument);
  if (origin == "typed") return typed_value_found(turns, value);
  if (origin == "reply" || origin == "context" || origin == "computed") return true;
  return result_origin_passes(catalogue, history, origin, argument);
}

std::vector<std::string> failed_origins(const json_value& catalogue, const json_value& history,
                                        const json_value& origins, const json_value& evidence,
                                        const json_value& arguments) {
  std::vector<std::string> failed;
  if (!arguments.is_object()) return failed;
  const std::vector<std::string> turns = string_items(member_of(evidence, "turns"));
  for (const json_member& argument : arguments.members)
    if (!origin_passes(catalogue, history, origins, turns, argument.name, argument.value))
      failed.push_back(argument.name);
  return failed;
}

}  // namespace brenmoor
