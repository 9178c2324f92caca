/*
 * Builds the intent library from tool and agent records. It derives a catalogue, computes the term
 * table at the given rung, and indexes the table's rows and the catalogue's declarations by tool
 * name. It collects name collisions into a map that records each pair both ways, then emits one
 * intent per tool record, ordered by name. Each word list taken from a record's required
 * parameters or from the term table is sorted first, so the output does not depend on input order.
 */
#include "plan/catalogue/router/intent_builder.h"

#include <algorithm>

#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/route.h"
#include "plan/selection/ladder_search.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace Extractor {

namespace {

template <typename Words>
std::vector<std::string> Sorted(const Words& words) {
  // Copies any iterable of strings into a vector and sorts it ordinally.
  std::vector<std::string> sorted(words.begin(), words.end());
  SortOrdinal(sorted);
  return sorted;
}

}  // namespace

std::string RungOf(const OrdinalMap<Rung>* rungs, std::string_view term) { return Router::RungOf(rungs, term); }

IntentLibrary BuildIntents(const OptionalList<ToolRecord>& tools, const OptionalList<AgentRecord>& agents,
                           const OptionalTexts& commonTools, Rung rung, const Lexicon* lexicon,
                           std::optional<std::string_view> lexiconSha256, const HostVocabulary* vocabulary) {
  const Catalogue catalogue = CatalogueOf(tools, agents, commonTools);
  // A null lexicon falls back to Lexicon::Empty() and a null vocabulary to
  // HostVocabulary::Shared().
  const Lexicon& words = lexicon != nullptr ? *lexicon : Lexicon::Empty();
  const HostVocabulary& host = vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
  const TermTable table = Vocabulary::TermsAt(&catalogue, rung, &words, &host);

  // Indexes by tool name, so the records below cost one lookup each.
  OrdinalMap<const ToolTerms*> rows;
  // These pointers point into table and catalogue, which live until the function returns. For a
  // duplicated name, emplace keeps the first row.
  for (const ToolTerms& row : table) rows.emplace(row.Name, &row);
  OrdinalMap<const ToolDeclaration*> declarations;
  for (const ToolDeclaration& tool : catalogue.Tools) declarations.emplace(tool.Name, &tool);

  // The sort below holds pointers into this local copy, so the copy must outlive the loop.
  const std::vector<ToolRecord> records = tools.value_or(std::vector<ToolRecord>());
  OrdinalMap<OrdinalSet> collidesWith;
  // Creates an empty set for every record name, "" for a record without one, so the lookup after
  // the loop always finds an entry.
  for (const ToolRecord& record : records) collidesWith[record.Name.value_or("")];
  for (const Collision& collision : Vocabulary::CollisionsIn(catalogue, table)) {
    // Each collision is recorded both ways, so each of the two tools lists the other as ambiguous.
    collidesWith[collision.First].insert(collision.Second);
    collidesWith[collision.Second].insert(collision.First);
  }

  IntentLibrary library;
  library.Version = "2";
  library.Rung = std::string(NameOf(rung));
  library.LexiconSha256 = std::string(lexiconSha256.value_or(""));
  // When the table has no verbs, Verbs and NotSlipVerbs keep their defaults.
  if (!table.Verbs().empty()) {
    library.Verbs = table.Verbs();
    library.NotSlipVerbs = std::vector<std::string>(table.VerbNotSlips().begin(), table.VerbNotSlips().end());
  }
  if (!table.VerbLemmas().empty()) {
    library.VerbLemmas = std::vector<std::string>(table.VerbLemmas().begin(), table.VerbLemmas().end());
  }

  std::vector<const ToolRecord*> ordered;
  ordered.reserve(records.size());
  for (const ToolRecord& record : records) ordered.push_back(&record);
  // A stable sort, so records with the same name, or with no name (sorted as ""), keep their input
  // order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const ToolRecord* a, const ToolRecord* b) {
    return OrdinalLess{}(a->Name.value_or(""), b->Name.value_or(""));
  });
  std::vector<IntentRecord> intents;
  intents.reserve(ordered.size());
  for (const ToolRecord* record : ordered) {
    const std::string name = record->Name.value_or("");
    IntentRecord intent;
    intent.Tool = name;
    intent.RequiredEntities = Sorted(record->RequiredParams.value_or(std::vector<std::string>()));
    const auto declared = declarations.find(name);
    if (declared != declarations.end()) {
      // A record with no declaration keeps the default action, object and object words.
      intent.Action = declared->second->Action;
      intent.Object = declared->second->Object;
      intent.ObjectSegments = Vocabulary::ObjectWordsOf(declared->second);
    }
    const auto found = rows.find(name);
    if (found != rows.end()) {
      const ToolTerms& row = *found->second;
      const std::vector<std::string> does = Sorted(row.Does);
      const std::vector<std::string> to = Sorted(row.To);
      std::vector<std::string> doesAt;
      // Built from the sorted terms, so entry i gives the rung of does[i], and likewise for to
      // below.
      for (const std::string& term : does) doesAt.push_back(RungOf(&row.DoesAt, term));
      std::vector<std::string> toAt;
      for (const std::string& term : to) toAt.push_back(RungOf(&row.ToAt, term));
      std::vector<std::vector<std::string>> parts;
      for (const std::vector<std::string>& part : row.ToParts) parts.push_back(Sorted(part));
      intent.Does = does;
      intent.To = to;
      intent.DoesAt = std::move(doesAt);
      intent.ToAt = std::move(toAt);
      intent.ToParts = std::move(parts);
      intent.Describes = Sorted(row.Describes);
      intent.NotSlips = Sorted(row.NotSlips);
    }
    // Every record name was entered earlier, so this subscript inserts nothing.
    const OrdinalSet& others = collidesWith[name];
    intent.AmbiguousWith = std::vector<std::string>(others.begin(), others.end());
    intents.push_back(std::move(intent));
  }
  library.Intents = std::move(intents);
  return library;
}

}  // namespace Extractor
}  // namespace kiv
