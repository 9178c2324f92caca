/*
 * Walks an argument schema recursively, building a JSON Pointer in one shared string. Each
 * member's escaped name is appended before the member is examined, and the string is cut back to
 * its saved length afterwards, so each finding carries the pointer of its own keyword. Schema maps
 * are entered one member at a time, with the member name as an extra token. The one-argument
 * schema_findings gives each call a cache of its own.
 */
#include "runtime/schema/lint.h"

#include "runtime/schema/formats.h"
#include "runtime/schema/keywords.h"
#include "runtime/schema/pointer_token.h"

namespace brenmoor {
namespace {

constexpr std::string_view kUnsupported = "schema_keyword_unsupported";
constexpr std::string_view kPatternRejected = "schema_pattern_rejected";

bool is_schema_map(std::string_view keyword) {
  return keyword == "properties" || keyword == "$defs" || keyword == "definitions";
}

}  // namespace

void lint_schema_node(const json_value& node, std::string& pointer,
                      std::vector<schema_lint_finding>& findings, pattern_cache& patterns) {
  if (!node.is_object()) return;
  for (const json_member& member : node.members) {
    const std::string_view keyword = member.name;
    const json_value& w = member.value;
    const std::size_t length = pointer.size();
    append_pointer_token(pointer, keyword);
    if (!is_checked_keyword(keyword) && !is_annotation_keyword(keyword)) {
      // An unsupported keyword's value is not entered: its meaning is unknown.
      findings.push_back({std::string(kUnsupported), pointer, std::string(member.name)});
    } else if (keyword == "pattern") {
      // A null result from the cache is reported as a rejected pattern. A pattern value that is
      // not a string draws no finding.
      if (w.is_string() && patterns.find(w.string) == nullptr) {
        findings.push_back({std::string(kPatternRejected), pointer, std::string(member.name)});
      }
    } else if (keyword == "format") {
      if (w.is_string() && !known_formats().contains(std::string_view(w.string))) {
        findings.push_back({std::string(kUnsupported), pointer, std::string(member.name)});
      }
    } else if (is_schema_map(keyword)) {
      // A map entry adds its own token, so a pattern under properties/user is reported at
      // "/properties/user/pattern".
      if (w.is_object()) {
        for (const json_member& entry : w.members) {
          const std::size_t entry_length = pointer.size();
          append_pointer_token(pointer, entry.name);
          lint_schema_node(entry.value, pointer, findings, patterns);
          pointer.resize(entry_length);
        }
      }
    } else if (keyword == "items" || keyword == "additionalProperties") {
      // A non-object value, such as additionalProperties false, returns at once from the check at
      // the top.
      lint_schema_node(w, pointer, findings, patterns);
    }
    pointer.resize(length);
  }
}

std::vector<schema_lint_finding> schema_findings(const json_value& schema,
                                                 pattern_cache& patterns) {
  std::vector<schema_lint_finding> findings;
  std::string pointer;
  lint_schema_node(schema, pointer, findings, patterns);
  return findings;
}

std::vector<schema_lint_finding> schema_findings(const json_value& schema) {
  pattern_cache patterns;
  return schema_findings(schema, patterns);
}

}  // namespace brenmoor
