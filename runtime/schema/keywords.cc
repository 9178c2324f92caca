/*
 * Keeps the nineteen checked keyword spellings and their enum values in one constexpr table.
 * checked_keyword scans that table, and checked_keywords builds a set view of it once.
 * annotation_keywords is a separate fixed set, and no name appears in both. Both sets are
 * function-local statics, built on first call.
 */
#include "runtime/schema/keywords.h"

#include <array>
#include <utility>

namespace brenmoor {
namespace {

using keyword_row = std::pair<std::string_view, schema_keyword>;

// The size written here must equal the number of rows. With more, the spare rows would be
// value-initialised and still scanned by checked_keyword.
constexpr std::array<keyword_row, 19> kCheckedKeywords = {{
    {"type", schema_keyword::type},
    {"properties", schema_keyword::properties},
    {"required", schema_keyword::required},
    {"additionalProperties", schema_keyword::additional_properties},
    {"enum", schema_keyword::enumeration},
    {"const", schema_keyword::constant},
    {"minimum", schema_keyword::minimum},
    {"maximum", schema_keyword::maximum},
    {"exclusiveMinimum", schema_keyword::exclusive_minimum},
    {"exclusiveMaximum", schema_keyword::exclusive_maximum},
    {"multipleOf", schema_keyword::multiple_of},
    {"minLength", schema_keyword::min_length},
    {"maxLength", schema_keyword::max_length},
    {"pattern", schema_keyword::pattern},
    {"format", schema_keyword::format},
    {"items", schema_keyword::items},
    {"minItems", schema_keyword::min_items},
    {"maxItems", schema_keyword::max_items},
    {"$ref", schema_keyword::ref},
}};

}  // namespace

std::optional<schema_keyword> checked_keyword(std::string_view name) {
  // Nineteen short names: a linear scan beats hashing, and a length mismatch
  // rejects most rows at once.
  for (const auto& [spelling, keyword] : kCheckedKeywords) {
    if (spelling == name) return keyword;
  }
  return std::nullopt;
}

const std::set<std::string, std::less<>>& checked_keywords() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> set;
    // Built from the table, so the set and checked_keyword always agree.
    for (const auto& row : kCheckedKeywords) set.emplace(row.first);
    return set;
  }();
  return names;
}

const std::set<std::string, std::less<>>& annotation_keywords() {
  static const std::set<std::string, std::less<>> names = {
      "$schema",     "$id",     "$defs",    "definitions", "$comment",  "title",
      "description", "default", "examples", "readOnly",    "writeOnly", "deprecated"};
  return names;
}

}  // namespace brenmoor
