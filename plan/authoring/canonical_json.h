// The one canonical form of the authoring documents (mined rows, the
// vocabulary ledger, grammar reports, triage files, the fleet report): the
// value with every object's members in ordinal order of name, written
// compactly with EscapeForAuthoring, numbers as their text. Equal content
// gives equal text and equal digests. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "plan/authoring/json_node.h"

namespace kiv::VocabularyMiner {

// The canonical text of `node`; JSON null gives "null". Never fails.
std::string Canonical(const JsonNode& node);

// A deep copy with every object's members in ordinal (UTF-16) order of name,
// arrays in their own order. `node` is not changed.
JsonNode Sorted(const JsonNode& node);

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
std::string Sha256(std::string_view text);

}  // namespace kiv::VocabularyMiner
