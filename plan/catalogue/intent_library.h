// The intent library document: per tool, the terms of a term table at one
// rung, as the toolkit's intents verb writes them. Written, in member order,
// by Extractor::Serialise (catalogue_document.h); this library never reads
// it back. Plain mutable records; the defaults are those of a new library.
#pragma once

#include <string>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv {

// One tool of the term table.
struct IntentRecord {
  OptionalText Tool;
  // The tool record's required parameters, ordinal order.
  OptionalTexts RequiredEntities = std::vector<std::string>();
  OptionalText Action = std::string();
  OptionalText Object = std::string();
  OptionalTexts ObjectSegments = std::vector<std::string>();
  // Action and object terms, ordinal order.
  OptionalTexts Does = std::vector<std::string>();
  OptionalTexts To = std::vector<std::string>();
  // Per entry of Does / To, at the same position, the lowest rung's name.
  OptionalTexts DoesAt = std::vector<std::string>();
  OptionalTexts ToAt = std::vector<std::string>();
  // The object terms grouped by object part, in part order.
  OptionalList<std::vector<std::string>> ToParts = std::vector<std::vector<std::string>>();
  OptionalTexts AmbiguousWith = std::vector<std::string>();
  OptionalTexts Describes = std::vector<std::string>();
  OptionalTexts NotSlips = std::vector<std::string>();
};

struct IntentLibrary {
  OptionalText Version = std::string("2");
  // The rung's name, "L0" to "L5".
  OptionalText Rung = std::string("L0");
  OptionalText LexiconSha256 = std::string();
  // One record per tool, ordinal order of the tool names.
  OptionalList<IntentRecord> Intents = std::vector<IntentRecord>();
  // Null while the table has none.
  OptionalTexts Verbs;
  OptionalTexts NotSlipVerbs;
  OptionalTexts VerbLemmas;
};

}  // namespace kiv
