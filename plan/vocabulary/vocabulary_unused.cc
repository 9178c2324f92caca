// The rows of a vocabulary that can never apply to a catalogue.
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/vocabulary_file.h"
#include "plan/vocabulary/word_reading.h"

namespace kiv {

namespace {

// The agent value of a row that holds for every agent; such a row is judged against every tool in
// the term table instead of one agent's visible tools.
constexpr std::string_view kEveryAgent = "*";

// Judges each row on its own: it indexes the term table's rows by tool name and caches each
// agent's set of declared terms, so many rows for one agent build that set once.
class RowJudge {
 public:
  RowJudge(const HostVocabulary& vocabulary, const Catalogue& catalogue, const TermTable& table)
      : reader_(vocabulary.Reading()), catalogue_(catalogue) {
    for (const ToolTerms& row : table) rows_.emplace(row.Name, &row);
  }

  // Adds one warning when the row can never apply, and nothing otherwise. A named agent absent
  // from the catalogue's visible map is warned about at once. Otherwise `writes` is cut at single
  // spaces and each piece is expanded through the reader's Forms; the first form found among the
  // declared terms ends the check. Example: "open ticket" with "ticket" declared returns on the
  // second piece.
  void Look(const std::string& name, const std::string& agent, const std::string& writes,
            std::vector<std::string>& warnings) {
    if (agent != kEveryAgent && !catalogue_.Visible.contains(agent)) {
      warnings.push_back("  warning: " + name + ": agent '" + agent + "' is not in the catalogue; the row never applies");
      return;
    }
    const OrdinalSet& declared = DeclaredFor(agent);
    std::size_t start = 0;
    // The bound is <= so the piece after the last space, or an empty `writes` as one empty piece,
    // is still read.
    while (start <= writes.size()) {
      // find gives npos when no space is left; min clamps it to the string's end.
      const std::size_t end = std::min(writes.find(' ', start), writes.size());
      for (const std::string& form : reader_->Forms(std::string_view(writes).substr(start, end - start))) {
        if (declared.contains(form)) return;
      }
      start = end + 1;
    }
    warnings.push_back("  warning: " + name + ": writes '" + writes + "', which no tool " +
                       (agent == kEveryAgent ? std::string("in the catalogue") : "visible to " + agent) +
                       " declares; the row never applies");
  }

 private:
  // The action and object terms of the tools the agent sees ("*": every
  // tool of the table), made once per agent.
  const OrdinalSet& DeclaredFor(const std::string& agent) {
    const auto known = declared_.find(agent);
    if (known != declared_.end()) return known->second;
    // The set is created in the map before it is filled, so the returned reference points into the
    // cache; an agent with no visible tools gets an empty set, cached the same way.
    OrdinalSet& terms = declared_[agent];
    auto add = [&](const ToolTerms& row) {
      terms.insert(row.Does.begin(), row.Does.end());
      terms.insert(row.To.begin(), row.To.end());
    };
    if (agent == kEveryAgent) {
      for (const auto& [name, row] : rows_) add(*row);
    } else if (const auto visible = catalogue_.Visible.find(agent); visible != catalogue_.Visible.end()) {
      for (const std::string& name : visible->second) {
        // A visible tool with no row in the term table adds no terms.
        if (const auto row = rows_.find(name); row != rows_.end()) add(*row->second);
      }
    }
    return terms;
  }

  std::shared_ptr<const Vocabulary::WordReading> reader_;
  const Catalogue& catalogue_;
  // Pointers into the caller's table, which must outlive the judge.
  OrdinalMap<const ToolTerms*> rows_;
  OrdinalMap<OrdinalSet> declared_;
};

}  // namespace

std::vector<std::string> VocabularyFile::Unused(const HostVocabulary* vocabulary, const Catalogue* catalogue) {
  if (vocabulary == nullptr) throw Error(ErrorKind::kArgument, "vocabulary: a vocabulary is required");
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  // The table is built here at Rung::L1 with the empty lexicon; UnusedIn takes a caller's table
  // instead.
  const TermTable table = Vocabulary::TermsAt(catalogue, Rung::L1, &Lexicon::Empty(), vocabulary);
  return UnusedIn(*vocabulary, *catalogue, table);
}

// Warnings come in row order, terms as "/terms/<index>" and then phrases as "/phrases/<index>".
// Terms are judged by what they read as, phrases by their canonical form; "framing" phrases are
// skipped but keep their index.
std::vector<std::string> VocabularyFile::UnusedIn(const HostVocabulary& vocabulary, const Catalogue& catalogue,
                                                  const TermTable& table) {
  RowJudge judge(vocabulary, catalogue, table);
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < vocabulary.Terms().size(); ++i) {
    const HostTerm& row = vocabulary.Terms()[i];
    judge.Look("/terms/" + std::to_string(i), row.Agent(), row.To(), warnings);
  }
  for (std::size_t i = 0; i < vocabulary.Phrases().size(); ++i) {
    const HostPhrase& row = vocabulary.Phrases()[i];
    if (row.Kind() == "framing") continue;
    judge.Look("/phrases/" + std::to_string(i), row.Agent(), row.Canonical(), warnings);
  }
  return warnings;
}

}  // namespace kiv
