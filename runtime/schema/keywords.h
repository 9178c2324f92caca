// The JSON Schema keywords that the argument checker honours or ignores.
//
// One table holds the checked keywords; the set views of it and the
// annotation set are constants built once on first use and only read
// afterwards, so any number of threads may consult them. Names are compared
// byte-wise and case-sensitively.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace brenmoor {

// The 19 keywords the checker checks.
enum class schema_keyword {
  type,
  properties,
  required,
  additional_properties,
  enumeration,
  constant,
  minimum,
  maximum,
  exclusive_minimum,
  exclusive_maximum,
  multiple_of,
  min_length,
  max_length,
  pattern,
  format,
  items,
  min_items,
  max_items,
  ref,
};

// The checked keyword spelt `name`, or nothing for any other name.
std::optional<schema_keyword> checked_keyword(std::string_view name);

// The names of the 19 checked keywords, from "type" to "$ref".
const std::set<std::string, std::less<>>& checked_keywords();

// The 12 annotation keywords ("$schema", "title", "default", ...) that are
// accepted and ignored: they never make a check partial.
const std::set<std::string, std::less<>>& annotation_keywords();

inline bool is_checked_keyword(std::string_view name) { return checked_keyword(name).has_value(); }
inline bool is_annotation_keyword(std::string_view name) {
  return annotation_keywords().contains(name);
}

}  // namespace brenmoor
