// Properties the argument-schema fuzz target checks on every input. Shared
// with the unit tests, which replay the seed corpus through the same checks
// under the normal compiler (tests/runtime/schema/schema_fuzz_corpus_test.cc).
//
// An input is a schema, a NUL byte and an arguments document. Each check
// returns the empty text when the properties hold, else a short description
// of the violation.
#ifndef KIV_FUZZ_SCHEMA_FUZZ_CHECKS_H
#define KIV_FUZZ_SCHEMA_FUZZ_CHECKS_H

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/schema/checker.h"
#include "runtime/schema/destinations.h"
#include "runtime/schema/formats.h"
#include "runtime/schema/lint.h"
#include "runtime/schema/normalisation.h"

namespace brenmoor::fuzz_checks {

// Inputs above this are skipped: the properties do not depend on size, and a
// bound keeps every run fast enough that a timeout means a bug.
inline constexpr std::size_t kMaxSchemaInputBytes = 4 * 1024;

// The longest one check may take, sanitizers and fuzzer instrumentation
// included. The work budget ends a fanning-out schema well within it.
inline constexpr std::chrono::milliseconds kCheckTimeBudget{2000};

// The value that a JSON Pointer names in `document`, or nullptr.
inline const json_value* resolve_pointer(const json_value& document, std::string_view pointer) {
  const json_value* node = &document;
  while (!pointer.empty()) {
    if (pointer.front() != '/') return nullptr;
    pointer.remove_prefix(1);
    const std::size_t end = pointer.find('/');
    const std::string_view raw = pointer.substr(0, end);
    pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
    std::string token;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token.push_back(raw[i + 1] == '1' ? '/' : '~');
        ++i;
      } else {
        token.push_back(raw[i]);
      }
    }
    if (node->is_array()) {
      if (token.empty() || token.size() > 9 || (token.size() > 1 && token[0] == '0')) return nullptr;
      std::size_t index = 0;
      for (const char c : token) {
        if (c < '0' || c > '9') return nullptr;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (index >= node->elements.size()) return nullptr;
      node = &node->elements[index];
    } else {
      node = find_member(*node, token);
      if (node == nullptr) return nullptr;
    }
  }
  return node;
}

// The pointer without its last token, and that token unescaped.
inline std::pair<std::string_view, std::string> split_last_token(std::string_view pointer) {
  const std::size_t slash = pointer.rfind('/');
  if (slash == std::string_view::npos) return {pointer, {}};
  std::string token;
  const std::string_view raw = pointer.substr(slash + 1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
      token.push_back(raw[i + 1] == '1' ? '/' : '~');
      ++i;
    } else {
      token.push_back(raw[i]);
    }
  }
  return {pointer.substr(0, slash), token};
}

// The finding's rule is a known one, with its message.
inline std::string check_rule_and_message(const argument_finding& finding) {
  static const std::vector<std::pair<std::string_view, std::string_view>> kMessages = {
      {"false", "the schema admits no value here"},
      {"type", "the value is not of the declared type"},
      {"enum", "the value is not one the schema enumerates"},
      {"const", "the value is not the schema's constant"},
      {"minimum", "below the minimum"},
      {"maximum", "above the maximum"},
      {"exclusiveMinimum", "not above the bound"},
      {"exclusiveMaximum", "not below the bound"},
      {"multipleOf", "not a multiple of the step"},
      {"minLength", "too short"},
      {"maxLength", "too long"},
      {"pattern", "the value does not match the pattern"},
      {"minItems", "too few items"},
      {"maxItems", "too many items"},
      {"required", "a required argument is missing"},
      {"additionalProperties", "the schema does not declare this argument"},
      {kBudgetRule, kBudgetMessage},
  };
  if (finding.rule == "format") {
    constexpr std::string_view kPrefix = "the value is not a ";
    if (!finding.message.starts_with(kPrefix) ||
        !known_formats().contains(finding.message.substr(kPrefix.size()))) {
      return "format finding with message " + finding.message;
    }
    return {};
  }
  for (const auto& [rule, message] : kMessages) {
    if (finding.rule == rule) {
      return finding.message == message ? std::string() : "wrong message for " + finding.rule;
    }
  }
  return "unknown rule " + finding.rule;
}

// Every finding's pointer names a value of the arguments, except that a
// "required" finding names a member its object lacks.
inline std::string check_finding_pointer(const json_value& arguments,
                                         const argument_finding& finding) {
  if (finding.rule == "required") {
    const auto [parent, name] = split_last_token(finding.pointer);
    const json_value* object = resolve_pointer(arguments, parent);
    if (object == nullptr || !object->is_object()) return "required finding outside an object";
    if (find_member(*object, name) != nullptr) return "required finding for a present member";
    return {};
  }
  if (resolve_pointer(arguments, finding.pointer) == nullptr) {
    return "pointer " + finding.pointer + " of a " + finding.rule + " finding does not resolve";
  }
  if (finding.rule == "additionalProperties") {
    const json_value* object = resolve_pointer(arguments, split_last_token(finding.pointer).first);
    if (object == nullptr || !object->is_object()) return "undeclared member outside an object";
  }
  return {};
}

inline std::string check_arguments_properties(const json_value& schema,
                                              const json_value& arguments) {
  std::vector<argument_finding> findings;
  bool partial = false;
  const auto start = std::chrono::steady_clock::now();
  const bool passes = check_arguments(schema, arguments, findings, partial);
  if (std::chrono::steady_clock::now() - start > kCheckTimeBudget) return "check took too long";
  if (passes != findings.empty()) return "result disagrees with the findings";
  for (const argument_finding& finding : findings) {
    if (std::string fault = check_rule_and_message(finding); !fault.empty()) return fault;
    if (std::string fault = check_finding_pointer(arguments, finding); !fault.empty()) return fault;
  }
  std::vector<argument_finding> again;
  bool partial_again = false;
  check_arguments(schema, arguments, again, partial_again);
  if (again != findings || partial_again != partial) return "a second check differs";
  return {};
}

inline std::string check_lint_properties(const json_value& schema) {
  for (const schema_lint_finding& finding : schema_findings(schema)) {
    if (finding.rule != "schema_keyword_unsupported" && finding.rule != "schema_pattern_rejected") {
      return "unknown lint rule " + finding.rule;
    }
    if (!finding.pointer.starts_with("/")) return "lint pointer without a leading slash";
    if (resolve_pointer(schema, finding.pointer) == nullptr) return "lint pointer does not resolve";
    if (split_last_token(finding.pointer).second != finding.keyword) {
      return "lint pointer does not end in its keyword";
    }
  }
  return {};
}

inline std::string check_destination_properties(const json_value& arguments) {
  std::unordered_set<std::string> seen;
  for (const std::string& destination : destinations_in(arguments)) {
    if (destination.empty()) return "empty destination";
    if (destination.find_first_of(std::string_view(" \t\n\r", 4)) != std::string::npos) {
      return "destination holds a separator";
    }
    if (trim_token(destination) != destination) return "destination is not trimmed";
    if (!seen.insert(destination).second) return "destination listed twice";
  }
  return {};
}

// A schema built from "params" is one the checker fully understands.
inline std::string check_normalised_properties(const json_value& tool) {
  const json_value schema = input_schema_of(tool);
  if (!schema.is_object()) return "normalised schema is not an object";
  if (!member_of(tool, "input_schema").is_object() && !schema_findings(schema).empty()) {
    return "schema built from params has lint findings";
  }
  return {};
}

inline std::string check_schema_input(std::string_view input) {
  const std::size_t separator = input.find('\0');
  if (separator == std::string_view::npos) return {};
  json_parse_result schema = parse_json(input.substr(0, separator));
  json_parse_result arguments = parse_json(input.substr(separator + 1));
  if (!schema.ok() || !arguments.ok()) return {};
  for (std::string fault : {check_arguments_properties(schema.value, arguments.value),
                            check_lint_properties(schema.value),
                            check_destination_properties(arguments.value),
                            check_normalised_properties(schema.value)}) {
    if (!fault.empty()) return fault;
  }
  return {};
}

}  // namespace brenmoor::fuzz_checks

#endif  // KIV_FUZZ_SCHEMA_FUZZ_CHECKS_H
