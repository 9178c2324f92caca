/*
 * Decides, for each argument of a write, whether the origin the host names for it can be vouched
 * for. failed_origins indexes the origins by argument name and sorts each argument in a first
 * pass. Typed values become needles in one substring_search. The words "reply", "context" and
 * "computed" pass outright. Every other word goes through the result-origin test against the
 * history and the catalogue, with each tool's declared output fields cached. Only after every
 * needle is added are the turns scanned, because the first scan freezes the automaton; a last pass
 * then reads which needles were found.
 */
#include "runtime/check/origins.h"
#include "runtime/json/keyed_hash.h"

#include <unordered_set>

#include "runtime/check/history_entry.h"
#include "runtime/check/leading_integer.h"
#include "runtime/check/substring_search.h"

namespace brenmoor {
namespace {

constexpr std::string_view result_prefix = "result:";

// The six ASCII white-space bytes, tested directly so the result never depends on the locale.
bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

// Whether the tool's "output_schema" declares a field, with each tool's
// declared names indexed on first use: one lookup per argument.
class declared_fields {
 public:
  // Keyed by the tool's address and holding views into its property names, so the cache is only
  // good while those catalogue values live. A missing or non-object schema or "properties" caches
  // an empty set, so every field counts as undeclared.
  bool declares(const json_value& tool, std::string_view field) {
    auto found = by_tool_.find(&tool);
    if (found == by_tool_.end()) {
      std::unordered_set<std::string_view, keyed_text_hash> names;
      const json_value& schema = member_of(tool, "output_schema");
      const json_value& properties = member_of(schema, "properties");
      if (schema.is_object() && properties.is_object()) {
        names.reserve(properties.members.size());
        for (const json_member& property : properties.members) names.insert(property.name);
      }
      found = by_tool_.emplace(&tool, std::move(names)).first;
    }
    return found->second.contains(field);
  }

 private:
  std::unordered_map<const json_value*, std::unordered_set<std::string_view, keyed_text_hash>> by_tool_;
};

// Fails when the origin does not parse, when the named entry did not take effect, or when that
// entry's tool is not in the catalogue.
bool result_origin_passes(const tool_index& tools, const json_value& history,
                          declared_fields& fields, std::string_view origin,
                          std::string_view argument) {
  const auto parsed = parse_result_origin(origin);
  if (!parsed) return false;
  const json_value& entry = history_entry_at(history, parsed->step);
  if (!took_effect(entry)) return false;
  const json_value* tool = tools.find(string_member(entry, "tool"));
  if (tool == nullptr) return false;
  // With no field in the origin the argument's own name is looked up: "result:3" on argument
  // "order_id" passes only if step 3's tool declares "order_id".
  return fields.declares(*tool, parsed->field.empty() ? argument : parsed->field);
}

}  // namespace

// "result:12.id" gives step 12 and field "id". "result:12" and "result:12." both give an empty
// field. The step text runs up to the first '.', so any later dots stay in the field.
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

// Spaces are only emitted before a following non-space byte, so leading and trailing runs vanish:
// "  Hello\t\nWORLD " becomes "hello world".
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

// A typed number 42 is therefore searched for as its canonical JSON text rather than failing as a
// non-string.
std::string value_text(const json_value& value) {
  return value.is_string() ? std::string(value.string) : canonical_text(value);
}

// The same test declared_fields makes, without caching, for a single lookup.
bool output_declares(const json_value& tool, std::string_view name) {
  const json_value& schema = member_of(tool, "output_schema");
  if (!schema.is_object()) return false;
  const json_value& properties = member_of(schema, "properties");
  return properties.is_object() && find_member(properties, name) != nullptr;
}

// A non-object "origins" leaves the index empty, so every find returns its fallback. The map holds
// views and pointers into `origins`, which must outlive the index.
origin_index::origin_index(const json_value& origins) {
  if (!origins.is_object()) return;
  by_argument_.reserve(origins.members.size());
  // emplace keeps the first member of a name, as member_of does.
  for (const json_member& member : origins.members) by_argument_.emplace(member.name, &member.value);
}

// A non-string origin such as {"x": 5} also yields the fallback, so it counts as "model" in
// failed_origins.
std::string_view origin_index::find(std::string_view argument, std::string_view fallback) const {
  const auto found = by_argument_.find(argument);
  if (found == by_argument_.end() || !found->second->is_string()) return fallback;
  return found->second->string;
}

std::string origin_of(const json_value& origins, std::string_view argument) {
  return string_member(origins, argument, "model");
}

// A non-object "arguments" yields an empty list, meaning no argument fails.
std::vector<std::string> failed_origins(const tool_index& tools, const json_value& history,
                                        const json_value& origins, const json_value& evidence,
                                        const json_value& arguments) {
  std::vector<std::string> failed;
  if (!arguments.is_object()) return failed;
  const origin_index origin_of_argument(origins);
  declared_fields fields;

  // First pass: every test but "typed"; typed values become needles.
  constexpr std::size_t no_needle = static_cast<std::size_t>(-1);
  std::vector<std::size_t> needle_of(arguments.members.size(), no_needle);
  std::vector<bool> passes(arguments.members.size(), false);
  substring_search typed_values;
  bool any_typed = false;
  for (std::size_t i = 0; i < arguments.members.size(); ++i) {
    const json_member& argument = arguments.members[i];
    // An argument absent from "origins" gets "model", which reaches the result-origin test below
    // and fails there, as do "args:..." and unknown words.
    const std::string_view origin = origin_of_argument.find(argument.name, "model");
    if (origin == "typed") {
      const std::string needle = normalise_text(value_text(argument.value));
      // An empty typed value always fails.
      if (!needle.empty()) {
        // Two arguments with the same normalised value get different numbers but share one trie
        // node, so they always get the same answer.
        needle_of[i] = typed_values.add(needle);
        any_typed = true;
      }
    } else if (origin == "reply" || origin == "context" || origin == "computed") {
      passes[i] = true;
    } else {
      passes[i] = result_origin_passes(tools, history, fields, origin, argument.name);
    }
  }
  // Each turn is normalised and read once for all typed values together.
  if (any_typed) {
    const json_value& turns = member_of(evidence, "turns");
    if (turns.is_array())
      for (const json_value& turn : turns.elements)
        if (turn.is_string()) typed_values.scan(normalise_text(turn.string));
  }
  for (std::size_t i = 0; i < arguments.members.size(); ++i) {
    // Only typed arguments with a needle take their result here; others keep the first pass's
    // verdict.
    if (needle_of[i] != no_needle) passes[i] = typed_values.found(needle_of[i]);
    if (!passes[i]) failed.emplace_back(arguments.members[i].name);
  }
  return failed;
}

}  // namespace brenmoor
