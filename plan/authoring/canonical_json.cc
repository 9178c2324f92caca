/*
 * Builds the canonical authoring text of a JSON value. Sorted deep-copies the tree with each
 * object's members put in name order, Canonical writes that copy through a JsonWriter using
 * EscapeForAuthoring, and Sha256 passes text to Sha256Hex.
 */
#include "plan/authoring/canonical_json.h"

#include <algorithm>

#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"
#include "plan/support/text.h"

namespace kiv::VocabularyMiner {

JsonNode Sorted(const JsonNode& node) {
  if (node.is_array()) {
    JsonNode copy = JsonNode::Array();
    copy.items().reserve(node.items().size());
    for (const JsonNode& item : node.items()) copy.Add(Sorted(item));
    return copy;
  }
  if (!node.is_object()) return node;
  std::vector<const std::pair<std::string, JsonNode>*> members;
  members.reserve(node.members().size());
  for (const auto& member : node.members()) members.push_back(&member);
  // The sort is stable, so members that share a name keep their relative order and the same tree
  // always gives the same text.
  std::stable_sort(members.begin(), members.end(),
                   [](const auto* a, const auto* b) { return OrdinalLess{}(a->first, b->first); });
  JsonNode copy = JsonNode::Object();
  for (const auto* member : members) copy.Append(member->first, Sorted(member->second));
  return copy;
}

std::string Canonical(const JsonNode& node) {
  JsonWriter writer(&EscapeForAuthoring);
  Sorted(node).Write(writer);
  return writer.Take();
}

std::string Sha256(std::string_view text) { return Sha256Hex(text); }

}  // namespace kiv::VocabularyMiner
