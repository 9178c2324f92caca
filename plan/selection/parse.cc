// Turn parsing: the terms and parameter words of the rows read, the marks,
// the clauses, and the reader's small public word functions.
#include "plan/selection/parsed.h"

#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

using reading::In;

// The function-word tests here skip the reading's memo: each parameter's
// segments are met once, and a memo entry would cost more than the test.
OrdinalSet Reader::ParameterWords(const Rows& reading) const {
  OrdinalSet words;
  for (const ToolTerms* row : reading) {
    for (const std::string& need : row->Needs) {
      for (std::string& segment : WordForms::Segments(need)) {
        if (!ClosedClassWord(segment)) words.insert(std::move(segment));
      }
      words.insert(Folded(need));
    }
  }
  return words;
}

OrdinalSet Reader::ValueHeads(const Rows& reading, const OrdinalSet& heads) {
  OrdinalSet values = heads;
  for (const ToolTerms* row : reading) {
    for (const std::string& need : row->Needs) values.insert(Folded(need));
  }
  return values;
}

Reader::Parsed Reader::Parse(const Rows& reading, std::string_view utterance, bool english, bool slips,
                             const TermTable* verbs) const {
  Parsed parsed;
  for (const ToolTerms* row : reading) {
    parsed.ActionTerms.insert(row->Does.begin(), row->Does.end());
    parsed.ObjectTerms.insert(row->To.begin(), row->To.end());
  }
  parsed.DeclaredTerms = parsed.ActionTerms;
  parsed.DeclaredTerms.insert(parsed.ObjectTerms.begin(), parsed.ObjectTerms.end());

  OrdinalSet names;
  for (const ToolTerms* row : reading) {
    names.insert(Folded(row->Name));
    for (const std::string& need : row->Needs) names.insert(Folded(need));
  }
  parsed.ParameterWords = ParameterWords(reading);

  // A parameter's head is the last segment of its name, unless that is a
  // function word (a name ending in a preposition has none).
  OrdinalSet heads;
  for (const ToolTerms* row : reading) {
    for (const std::string& need : row->Needs) {
      std::vector<std::string> segments = WordForms::Segments(need);
      if (!segments.empty() && !ClosedClassWord(segments.back())) heads.insert(std::move(segments.back()));
    }
  }

  parsed.Marks = MarkReferences(utterance, parsed.ObjectTerms, parsed.DeclaredTerms, names, parsed.ParameterWords,
                                heads);
  parsed.Clauses = Clauses(parsed.Marks.Text, &parsed.ActionTerms, &parsed.ObjectTerms);
  if (!english) return parsed;

  // The English reading. Its two costly word sets are gathered only when a
  // rewrite first asks for them, so a turn that needs no slip reading never
  // builds them.
  const Deferred notSlips([&reading, verbs] {
    std::vector<std::string> words;
    for (const ToolTerms* row : reading) words.insert(words.end(), row->NotSlips.begin(), row->NotSlips.end());
    if (verbs != nullptr) words.insert(words.end(), verbs->VerbNotSlips().begin(), verbs->VerbNotSlips().end());
    return words;
  });
  const Deferred compounds([&reading] {
    std::vector<ToolTerms> rows;
    rows.reserve(reading.size());
    for (const ToolTerms* row : reading) rows.push_back(*row);
    const OrdinalSet found = Compounds(rows);
    return std::vector<std::string>(found.begin(), found.end());
  });
  const OrdinalSet valueHeads = ValueHeads(reading, heads);
  static const std::vector<std::string> kNoVerbs;
  const Kinship kinship = Kindred(parsed.Clauses, parsed.DeclaredTerms, parsed.ActionTerms, parsed.Rewrites,
                                  valueHeads, notSlips, slips, verbs != nullptr ? verbs->Verbs() : kNoVerbs,
                                  compounds);
  parsed.Relating = kinship.Relating;
  parsed.Slips = kinship.Slips;
  parsed.UnreadSlip = kinship.UnreadSlip;
  Filed(parsed.Clauses, parsed.Marks, parsed.DeclaredTerms, parsed.Rewrites);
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
