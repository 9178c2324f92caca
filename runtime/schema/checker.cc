/*
 * Checks a JSON argument value against a JSON Schema tree by recursive descent, with every piece
 * of work charged to a step budget. check_arguments sizes the budget from the sizes of the
 * arguments and the schema, then calls check_schema_node. That function walks the node's keywords
 * in order and passes each one to check_keyword, which handles "$ref", "type", "enum" and "const"
 * itself and routes the rest by the kind of the value. All calls share one schema_check: the
 * findings, the partial flag, the remaining steps, the depth and caches that last for one call.
 * The pointer string is extended before each descent and cut back to its old length afterwards, so
 * every finding records the location being checked when it was made.
 */
#include "runtime/json/keyed_hash.h"
#include "runtime/schema/checker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory_resource>

#include "runtime/schema/formats.h"
#include "runtime/schema/keywords.h"
#include "runtime/schema/pointer_token.h"

namespace brenmoor {
namespace {

// Bytes of text that count as one step of work when scanned or compared.
constexpr std::size_t kBytesPerStep = 16;
// A "multipleOf" quotient closer than this to an integer is a multiple.
constexpr double kMultipleTolerance = 1e-9;

// The fixed message texts of findings. kNotFormat is completed with the format's name.
constexpr std::string_view kNoValueAdmitted = "the schema admits no value here";
constexpr std::string_view kWrongType = "the value is not of the declared type";
constexpr std::string_view kNotEnumerated = "the value is not one the schema enumerates";
constexpr std::string_view kNotConstant = "the value is not the schema's constant";
constexpr std::string_view kBelowMinimum = "below the minimum";
constexpr std::string_view kAboveMaximum = "above the maximum";
constexpr std::string_view kNotAboveBound = "not above the bound";
constexpr std::string_view kNotBelowBound = "not below the bound";
constexpr std::string_view kNotMultiple = "not a multiple of the step";
constexpr std::string_view kTooShort = "too short";
constexpr std::string_view kTooLong = "too long";
constexpr std::string_view kNoMatch = "the value does not match the pattern";
constexpr std::string_view kNotFormat = "the value is not a ";
constexpr std::string_view kTooFewItems = "too few items";
constexpr std::string_view kTooManyItems = "too many items";
constexpr std::string_view kMissingRequired = "a required argument is missing";
constexpr std::string_view kUndeclared = "the schema does not declare this argument";

// Any text costs at least one step: 0 bytes is 1 step, and 40 bytes is 1 + 40/16 = 3 steps.
std::size_t scan_steps(std::size_t bytes) { return 1 + bytes / kBytesPerStep; }

// Takes `steps` from the budget; once it runs dry the check is exhausted and
// every later request fails, so the recursion unwinds without more work.
bool spend(schema_check& check, std::size_t steps) {
  // The budget is zeroed as well as flagged, so every later request of one step or more also
  // fails. A zero-step request still succeeds.
  if (check.steps_left < steps) {
    check.steps_left = 0;
    check.exhausted = true;
    check.partial = true;
    return false;
  }
  check.steps_left -= steps;
  return true;
}

// A finding is always kept, even past the budget: dropping one could turn a
// refusal into a pass. Its cost still counts against later work.
void add_finding(schema_check& check, const std::string& pointer, std::string_view rule,
                 std::string_view message) {
  check.findings.push_back({pointer, std::string(rule), std::string(message)});
  // The subtraction is clamped so steps_left cannot wrap below zero. It does not set exhausted;
  // that is noticed only at the next failing spend.
  check.steps_left -= std::min(check.steps_left, scan_steps(pointer.size()));
}

// The size of a value in budget units: one per value, one per sixteen bytes
// of strings and member names. Iterative, as the value may nest deeper than
// the checker descends.
std::size_t value_units(const json_value& arguments) {
  std::size_t units = 0;
  // The pending values of a shallow document fit on the stack.
  std::array<std::byte, 1024> stack_bytes;
  std::pmr::monotonic_buffer_resource stack_memory(stack_bytes.data(), stack_bytes.size());
  // Popping from the back makes the walk depth-first. Once the 1024 stack bytes are used up, the
  // monotonic resource draws further memory from its upstream resource.
  std::pmr::vector<const json_value*> pending({&arguments}, &stack_memory);
  while (!pending.empty()) {
    const json_value& value = *pending.back();
    pending.pop_back();
    // Every value, number or null included, costs at least one unit; a 40-byte string costs 3.
    units += scan_steps(value.string.size());
    for (const json_value& element : value.elements) pending.push_back(&element);
    for (const json_member& member : value.members) {
      // A name adds only its bytes/16 without the extra one, as its value is counted on its own: a
      // 20-byte name adds 1.
      units += member.name.size() / kBytesPerStep;
      pending.push_back(&member.value);
    }
  }
  return units;
}

// The depth rises only for the span of this descent, so siblings are checked at the same depth and
// check_schema_node can cut off nesting past kMaxSchemaDepth.
void descend(const json_value& node, const json_value& value, std::string& pointer,
             schema_check& check) {
  ++check.depth;
  check_schema_node(node, value, pointer, check);
  --check.depth;
}

// Checks a member's value with the pointer extended by the member's name.
void descend_into_member(const json_value& node, const json_member& member, std::string& pointer,
                         schema_check& check) {
  const std::size_t length = pointer.size();
  append_pointer_token(pointer, member.name);
  descend(node, member.value, pointer, check);
  pointer.resize(length);
}

void add_member_finding(schema_check& check, std::string& pointer, std::string_view name,
                        std::string_view rule, std::string_view message) {
  // The finding's pointer names the member, for example the place where a missing required member
  // would stand. The pointer is then cut back for the caller.
  const std::size_t length = pointer.size();
  append_pointer_token(pointer, name);
  add_finding(check, pointer, rule, message);
  pointer.resize(length);
}

// The keyword value may be one type name or an array of names. Non-string entries are skipped, and
// a keyword of any other kind matches nothing, which yields a "type" finding.
bool type_keyword_holds(const json_value& types, const json_value& value) {
  if (types.is_string()) return type_matches(value, types.string);
  if (!types.is_array()) return false;
  for (const json_value& type : types.elements) {
    if (type.is_string() && type_matches(value, type.string)) return true;
  }
  return false;
}

void check_enum(const json_value& choices, const json_value& value, const std::string& pointer,
                schema_check& check) {
  // An "enum" that is not an array admits no value, so every value gets a finding.
  if (!choices.is_array()) {
    add_finding(check, pointer, "enum", kNotEnumerated);
    return;
  }
  // The index is keyed by the address of the choices node, so an "enum" reached repeatedly,
  // through "items" or a "$ref", is indexed only once per call.
  auto cached = check.enum_texts.find(&choices);
  if (cached == check.enum_texts.end()) {
    std::unordered_set<std::string, keyed_text_hash, std::equal_to<>> texts;
    for (const json_value& choice : choices.elements) {
      std::string text = canonical_text(choice);
      // If the budget runs out while indexing, the partial set is dropped and nothing is cached;
      // the exhausted check fails anyway.
      if (!spend(check, scan_steps(text.size()))) return;
      texts.insert(std::move(text));
    }
    cached = check.enum_texts.emplace(&choices, std::move(texts)).first;
  }
  // Membership is decided by comparing canonical texts, so value and choice must produce the same
  // text.
  const std::string text = canonical_text(value);
  if (!spend(check, scan_steps(text.size()))) return;
  if (!cached->second.contains(text)) add_finding(check, pointer, "enum", kNotEnumerated);
}

void check_const(const json_value& constant, const json_value& value, const std::string& pointer,
                 schema_check& check) {
  const std::string expected = canonical_text(constant);
  const std::string actual = canonical_text(value);
  // Both texts are charged as one scan of their combined length.
  if (!spend(check, scan_steps(expected.size() + actual.size()))) return;
  if (expected != actual) add_finding(check, pointer, "const", kNotConstant);
}

void check_number(schema_keyword keyword, double bound, double number, const std::string& pointer,
                  schema_check& check) {
  // A bound equal to the number passes "minimum" and "maximum" but fails the exclusive forms: with
  // minimum 5, the value 4 is a finding and 5 is not.
  switch (keyword) {
    case schema_keyword::minimum:
      if (bound > number) add_finding(check, pointer, "minimum", kBelowMinimum);
      break;
    case schema_keyword::maximum:
      if (number > bound) add_finding(check, pointer, "maximum", kAboveMaximum);
      break;
    case schema_keyword::exclusive_minimum:
      if (bound >= number) add_finding(check, pointer, "exclusiveMinimum", kNotAboveBound);
      break;
    case schema_keyword::exclusive_maximum:
      if (number >= bound) add_finding(check, pointer, "exclusiveMaximum", kNotBelowBound);
      break;
    case schema_keyword::multiple_of:
      // A zero or negative step is skipped. The tolerance absorbs rounding: 0.3/0.1 gives
      // 2.9999999999999996, about 4e-16 from 3, so 0.3 counts as a multiple of 0.1.
      if (bound > 0) {
        const double quotient = number / bound;
        if (std::fabs(quotient - std::round(quotient)) > kMultipleTolerance) {
          add_finding(check, pointer, "multipleOf", kNotMultiple);
        }
      }
      break;
    default:
      break;
  }
}

void check_string(schema_keyword keyword, const json_value& w, std::string_view text,
                  const std::string& pointer, schema_check& check) {
  switch (keyword) {
    case schema_keyword::min_length:
    case schema_keyword::max_length: {
      // Lengths count code points, not bytes: "é" is two bytes but length 1. So minLength 3
      // against "ab" is a finding because 3 > 2.
      if (!w.is_number() || !spend(check, scan_steps(text.size()))) return;
      const double count = static_cast<double>(code_point_count(text));
      if (keyword == schema_keyword::min_length && w.number > count) {
        add_finding(check, pointer, "minLength", kTooShort);
      } else if (keyword == schema_keyword::max_length && w.number < count) {
        add_finding(check, pointer, "maxLength", kTooLong);
      }
      return;
    }
    case schema_keyword::pattern: {
      if (!w.is_string() || !spend(check, scan_steps(text.size()))) return;
      // Compiling costs what RE2 builds for the pattern, once per call.
      const pattern_cache::lookup found = check.patterns.find_charged(w.string);
      // A newly compiled pattern charges its reported cost. If that cost exceeds the budget, the
      // check ends exhausted and the match is never tried.
      if (found.new_cost != 0 && !spend(check, found.new_cost)) return;
      const RE2* pattern = found.pattern;
      // A pattern that cannot be used makes the check partial rather than producing a finding.
      if (pattern == nullptr) {
        check.partial = true;
        return;
      }
      if (!pattern_cache::matches_anywhere(*pattern, text)) {
        add_finding(check, pointer, "pattern", kNoMatch);
      }
      return;
    }
    case schema_keyword::format: {
      if (!w.is_string() || !spend(check, scan_steps(text.size()))) return;
      bool known = false;
      const bool holds = format_holds(w.string, text, known);
      // An unknown format marks the check partial; a known one that fails yields the prefix
      // message followed by the format's name.
      if (!known) {
        check.partial = true;
      } else if (!holds) {
        add_finding(check, pointer, "format", std::string(kNotFormat) + std::string(w.string));
      }
      return;
    }
    default:
      return;
  }
}

void check_array(schema_keyword keyword, const json_value& w, const json_value& array,
                 std::string& pointer, schema_check& check) {
  // The count is a double so it compares directly with a numeric bound: minItems 2.5 against two
  // elements is a finding.
  const double count = static_cast<double>(array.elements.size());
  switch (keyword) {
    case schema_keyword::min_items:
      if (w.is_number() && w.number > count) add_finding(check, pointer, "minItems", kTooFewItems);
      return;
    case schema_keyword::max_items:
      if (w.is_number() && w.number < count) add_finding(check, pointer, "maxItems", kTooManyItems);
      return;
    case schema_keyword::items: {
      // Only a single schema, boolean or object, is applied to the elements. An "items" of any
      // other kind is passed over.
      if (!w.is_bool() && !w.is_object()) return;
      const std::size_t length = pointer.size();
      for (std::size_t i = 0; i < array.elements.size(); ++i) {
        // Each element costs one step before its descent, and its pointer gains "/" and its index.
        if (!spend(check, 1)) return;
        pointer.push_back('/');
        pointer += std::to_string(i);
        descend(w, array.elements[i], pointer, check);
        pointer.resize(length);
      }
      return;
    }
    default:
      return;
  }
}

void check_object(schema_keyword keyword, const json_value& w, const json_value& object,
                  std::string& pointer, schema_check& check) {
  // Member lookups are linear, so each costs in proportion to the object searched.
  switch (keyword) {
    case schema_keyword::required:
      if (!w.is_array()) return;
      // Each name costs a scan of the object's members, as the lookup is linear. Non-string
      // entries are skipped.
      for (const json_value& item : w.elements) {
        if (!item.is_string()) continue;
        const std::string_view name = item.string;
        if (!spend(check, scan_steps(object.members.size()))) return;
        if (find_member(object, name) == nullptr) {
          add_member_finding(check, pointer, name, "required", kMissingRequired);
        }
      }
      return;
    case schema_keyword::properties:
      // The loop runs over the value's members, so declared properties that are absent cost
      // nothing. Members the schema does not declare are left to check_undeclared.
      for (const json_member& member : object.members) {
        if (!spend(check, scan_steps(w.members.size()))) return;
        if (const json_value* declared = find_member(w, member.name)) {
          descend_into_member(*declared, member, pointer, check);
        }
      }
      return;
    default:
      return;
  }
}

void check_keyword(schema_keyword keyword, const json_value& w, const json_value& value,
                   std::string& pointer, schema_check& check) {
  switch (keyword) {
    case schema_keyword::ref: {
      // Each reference is resolved again from the root. A cycle of references stops at the depth
      // limit, which also makes the check partial.
      const json_value* target = w.is_string() ? resolve_ref(check.root, w.string) : nullptr;
      if (target == nullptr) {
        check.partial = true;
      } else {
        descend(*target, value, pointer, check);
      }
      return;
    }
    case schema_keyword::type:
      if (!type_keyword_holds(w, value)) add_finding(check, pointer, "type", kWrongType);
      return;
    case schema_keyword::enumeration:
      check_enum(w, value, pointer, check);
      return;
    case schema_keyword::constant:
      check_const(w, value, pointer, check);
      return;
    default:
      break;
  }
  // The remaining keywords apply to one kind of value each; a value of another
  // kind, or a keyword value of the wrong kind, is passed over silently.
  if (value.is_number() && w.is_number()) {
    check_number(keyword, w.number, value.number, pointer, check);
  } else if (value.is_string()) {
    check_string(keyword, w, value.string, pointer, check);
  } else if (value.is_array()) {
    check_array(keyword, w, value, pointer, check);
  } else if (value.is_object()) {
    check_object(keyword, w, value, pointer, check);
  }
}

// Members of an object that "properties" does not declare, judged by
// "additionalProperties"; runs only when the node has either keyword.
void check_undeclared(const json_value& node, const json_value& object, std::string& pointer,
                      schema_check& check) {
  const json_value* declared = find_member(node, "properties");
  const json_value* additional = find_member(node, "additionalProperties");
  if (declared == nullptr && additional == nullptr) return;
  // The number of declared properties sets the cost of each member's lookup.
  const std::size_t declared_count = declared != nullptr ? declared->members.size() : 0;
  for (const json_member& member : object.members) {
    if (!spend(check, scan_steps(declared_count))) return;
    if (declared != nullptr && find_member(*declared, member.name) != nullptr) continue;
    // An object schema checks the member. Only "additionalProperties": true accepts it unchecked;
    // absence or any other value is a finding. So with "properties" alone, an undeclared member is
    // a finding.
    if (additional != nullptr && additional->is_object()) {
      descend_into_member(*additional, member, pointer, check);
    } else if (additional == nullptr || !additional->is_bool() || !additional->boolean) {
      add_member_finding(check, pointer, member.name, "additionalProperties", kUndeclared);
    }
  }
}

}  // namespace

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" (C3 A9) counts
    // once.
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
  }
  return count;
}

bool type_matches(const json_value& value, std::string_view type) {
  if (type == "string") return value.is_string();
  if (type == "number") return value.is_number();
  if (type == "boolean") return value.is_bool();
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "null") return value.is_null();
  // 3.0 is an integer and 3.5 is not. Infinity equals its own floor, so the isfinite test is what
  // rules it out.
  if (type == "integer") {
    return value.is_number() && std::isfinite(value.number) &&
           std::floor(value.number) == value.number;
  }
  return false;
}

const json_value* resolve_ref(const json_value& root, std::string_view reference) {
  if (reference == "#") return &root;
  if (!reference.starts_with("#/")) return nullptr;
  const json_value* node = &root;
  // Segments are looked up as member names one after another: "#/defs/a~1b" looks up "defs", then
  // "a/b".
  std::string_view rest = reference.substr(2);
  std::string segment;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view raw = rest.substr(0, slash);
    segment.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A "~" as the last byte of a segment fails this test and is copied unchanged.
      if (raw[i] == '~' && i + 1 < raw.size()) {
        // "~1" is "/"; "~0", and "~" before any other byte, is "~".
        segment.push_back(raw[i + 1] == '1' ? '/' : '~');
        ++i;
      } else {
        segment.push_back(raw[i]);
      }
    }
    node = find_member(*node, segment);
    if (node == nullptr) return nullptr;
    if (slash == std::string_view::npos) return node;
    rest.remove_prefix(slash + 1);
  }
}

void check_schema_node(const json_value& node, const json_value& value, std::string& pointer,
                       schema_check& check) {
  // A node past the depth limit is skipped with no step spent, and the check is marked partial.
  if (check.depth > kMaxSchemaDepth) {
    check.partial = true;
    return;
  }
  if (!spend(check, 1)) return;
  // The schema true admits any value. The schema false adds a finding with rule "false".
  if (node.is_bool()) {
    if (!node.boolean) add_finding(check, pointer, "false", kNoValueAdmitted);
    return;
  }
  // A schema of any other kind, such as a number or string, admits every value without marking the
  // check partial.
  if (!node.is_object()) return;
  for (const json_member& member : node.members) {
    if (!spend(check, 1)) return;
    // Keywords run in the order of the schema's members, and findings follow that order. An
    // unknown keyword that is not an annotation makes the check partial.
    const std::optional<schema_keyword> keyword = checked_keyword(member.name);
    if (!keyword) {
      if (!is_annotation_keyword(member.name)) check.partial = true;
      continue;
    }
    check_keyword(*keyword, member.value, value, pointer, check);
  }
  // Undeclared members are judged after all the node's keywords.
  if (value.is_object()) check_undeclared(node, value, pointer, check);
}

bool check_arguments(const json_value& schema, const json_value& arguments,
                     std::vector<argument_finding>& findings, bool& partial) {
  findings.clear();
  partial = false;
  // For example, arguments of 10 units and a schema of 50 units give 262144 + 320 + 200 = 262664
  // steps.
  const std::size_t budget = kCheckBaseSteps +
                             kCheckStepsPerArgumentUnit * value_units(arguments) +
                             kCheckStepsPerSchemaUnit * value_units(schema);
  // The check holds references to the caller's findings and partial, so every report writes
  // straight to them.
  schema_check check(schema, findings, partial, budget);
  std::string pointer;
  check_schema_node(schema, arguments, pointer, check);
  // Unfinished work must never read as a pass, for a read as for a write.
  if (check.exhausted) {
    // The budget finding comes after any findings already made and has an empty pointer. Because
    // findings is then non-empty, the call returns false.
    findings.push_back({std::string(), std::string(kBudgetRule), std::string(kBudgetMessage)});
  }
  return findings.empty();
}

}  // namespace brenmoor
