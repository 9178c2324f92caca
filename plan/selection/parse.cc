// Turn parsing: the marks and clauses of a turn against a view of the rows
// read, and the reader's small public word functions.
#include "plan/selection/parsed.h"

#include "plan/selection/table_view.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

using reading::In;

Reader::Parsed Reader::Parse(const Rows& reading, std::string_view utterance, bool english, bool slips,
                             const TermTable* verbs) const {
  return Parse(std::make_shared<const TableView>(*this, reading, verbs), utterance, english, slips);
}

Reader::Parsed Reader::Parse(std::shared_ptr<const TableView> view, std::string_view utterance, bool english,
                             bool slips) const {
  Parsed parsed;
  parsed.View = std::move(view);
  const TableView& terms = *parsed.View;
  // A long text marked against the same word sets while the host's
  // readings are kept is marked once.
  HostReadings* kept = utterance.size() >= HostReadings::kKeptFrom ? HostReadings::For(*this) : nullptr;
  if (kept == nullptr || !kept->Remarked(utterance, parsed)) {
    const std::uint64_t start_searches = Marks::StartSearches(), space_reads = Marks::SpaceReads();
    parsed.Marks = MarkReferences(utterance, terms.ObjectTerms, terms.DeclaredTerms, terms.Names,
                                  terms.ParameterWords, terms.Heads);
    parsed.Clauses = Clauses(parsed.Marks.Text, &terms.ActionTerms, &terms.ObjectTerms);
    if (kept != nullptr)
      kept->KeepMarked(utterance, parsed, Marks::StartSearches() - start_searches, Marks::SpaceReads() - space_reads);
  }
  if (!english) return parsed;

  // The English reading. Its two costly word sets, the view's not-slip
  // words and compounds, are gathered only when a rewrite first asks for
  // them, so a turn that needs no slip reading never builds them.
  const Kinship kinship = Kindred(parsed.Clauses, terms.DeclaredTerms, terms.ActionTerms, parsed.Rewrites,
                                  terms.ValueHeads, terms.NotSlips, slips, terms.Verbs, terms.Compounds, parsed.View);
  parsed.Relating = kinship.Relating;
  parsed.Slips = kinship.Slips;
  parsed.UnreadSlip = kinship.UnreadSlip;
  Filed(parsed.Clauses, parsed.Marks, terms.DeclaredTerms, parsed.Rewrites);
  return parsed;
}

bool Reader::IsOpener(std::string_view word) const { return In(Openers, word); }
bool Reader::IsScopeWord(std::string_view word) const { return In(ScopeWords, word); }
bool Reader::IsTypeWord(std::string_view word) const { return In(TypeWords, word); }
bool Reader::IdentityWord(std::string_view word) const { return In(Identities, word); }
bool Reader::IsAuxiliary(std::string_view word) { return In(Selector::Auxiliaries, word); }
std::string Reader::SingularOf(std::string_view word) { return WordForms::Singular(word); }
std::string Reader::PluralOf(std::string_view word) { return WordForms::Plural(word); }
std::string Reader::Spoken(std::string_view name) { return WordForms::Spoken(name); }
std::string Reader::HeadOf(const ToolTerms& tool) { return WordForms::Singular(NamedHead(tool)); }

}  // namespace kiv::Selector
