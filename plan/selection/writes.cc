// Whether a tool writes, whether the turn asks it to, how many of its
// identifying nouns the turn names, and the value tests that rest on a
// tool's parameters.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::At;
using reading::EndsWith;
using reading::In;
using reading::NamesTerm;
using reading::ShareForm;

// True at the first declared verb in a sense group that Reads marks as not reading. A verb in no
// group adds nothing, so a tool with no declared verbs is not a writer here, unlike in Writes.
bool Selector::Reader::WritesByName(const ToolTerms& tool) const {
  for (const auto& declared : DeclaredVerbs(tool)) {
    for (int g : SenseGroupsOf(declared)) {
      if (!Reads[static_cast<std::size_t>(g)]) return true;
    }
  }
  return false;
}

// No declared verbs counts as writing. Otherwise every verb must name some reading sense. Example:
// with verbs get and remove, where only get names a reading sense, the answer is true at remove.
bool Selector::Reader::Writes(const ToolTerms& tool) const {
  const std::vector<std::string> declared = DeclaredVerbs(tool);
  if (declared.empty()) return true;
  for (const auto& verb : declared) {
    bool reads = false;
    for (std::size_t g = 0; g < Senses.size() && !reads; ++g) {
      reads = Reads[g] && NamesTerm(*this, verb, Senses[g]);
    }
    if (!reads) return true;
  }
  return false;
}

// Unlike Writes, a verb that names no sense at all does not count; only a verb naming a sense that
// Reads marks as not reading does.
bool Selector::Reader::Changes(const ToolTerms& tool) const {
  for (const auto& verb : DeclaredVerbs(tool)) {
    for (std::size_t g = 0; g < Senses.size(); ++g) {
      if (!Reads[g] && NamesTerm(*this, verb, Senses[g])) return true;
    }
  }
  return false;
}

bool Selector::Reader::SharesWrite(const ToolTerms& tool, const std::set<int>& senses) const {
  for (const auto& term : tool.Does) {
    for (int g : senses) {
      // Indices outside Senses are skipped, which keeps indexing into Senses and Reads in range.
      if (g < 0 || g >= static_cast<int>(Senses.size())) continue;
      const auto ug = static_cast<std::size_t>(g);
      if (!Reads[ug] && In(Senses[ug], term)) return true;
    }
  }
  return false;
}

// Two tests in order. Unless saidWrite is set, some clause's spine must speak the tool's action;
// then some turn token must point at its object, by it, them or a word naming a To term. Failing
// either gives false.
bool Selector::Reader::AskedToWrite(const ToolTerms& tool, const std::vector<Selector::Clause>& clauses,
                                    const std::vector<std::string>& turn, bool saidWrite) const {
  if (!saidWrite) {
    auto past = [&](std::string_view word) {
      // A word of more than one UTF-16 unit ending in ed, or one with an irregular base, reads as
      // past. Such a word counts only when it is itself a Does term.
      return (Utf16Length(word) > 1 && EndsWith(word, "ed")) || !IrregularBase(word).empty();
    };
    bool said = false;
    for (const auto& clause : clauses) {
      for (const auto& token : WordForms::Spine(clause.Tokens)) {
        const std::string_view word = Word(token);
        if (In(tool.Does, word) || (!past(word) && NamesTerm(*this, word, tool.Does))) {
          said = true;
          break;
        }
      }
      if (said) break;
    }
    if (!said) return false;
  }
  for (const auto& token : turn) {
    if (token == "it" || token == "them" || NamesTerm(*this, Word(token), tool.To)) return true;
  }
  return false;
}

int Selector::Reader::WriteCoverage(const ToolTerms& tool, const std::vector<std::string>& turn) const {
  reading::FormsMemo memo(*this);
  OrdinalSet nouns;
  // 1. The head the name names, unless spoken only as a destination.
  const std::string head = WordForms::Singular(NamedHead(tool));
  if (!head.empty()) {
    const auto& head_forms = memo.Of(head);
    for (int i = 0; i < static_cast<int>(turn.size()); ++i) {
      // The head counts only through a token where Destination does not hold; the first such token
      // is enough.
      if (ShareForm(memo.Of(Word(turn[static_cast<std::size_t>(i)])), head_forms) && !Destination(turn, i)) {
        nouns.insert(head);
        break;
      }
    }
  }
  // 2. The longest run of the name's tail words spoken in a row.
  std::vector<std::string> tail;
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  // The first segment is skipped, closed-class words are dropped, and the rest are made singular.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (!IsClosedClass(segments[i])) tail.push_back(WordForms::Singular(segments[i]));
  }
  const int tail_count = static_cast<int>(tail.size());
  bool found = false;
  // Runs are tried longest first, from the whole tail down to two words, and always end at the
  // tail's last word. Example: a tail of order, line, item tries order line item, then line item;
  // single words never count.
  for (int n = tail_count; n >= 2 && !found; --n) {
    for (int start = 0; start + n <= static_cast<int>(turn.size()) && !found; ++start) {
      bool run = true;
      for (int k = 0; k < n && run; ++k) {
        run = ShareForm(memo.Of(Word(turn[static_cast<std::size_t>(start + k)])),
                        memo.Of(tail[static_cast<std::size_t>(tail_count - n + k)]));
      }
      if (run) {
        found = true;
        // The tilde marks words already matched in the turn, so step 4 counts them without looking
        // again. They stay distinct from plain nouns in the set.
        for (int k = 0; k < n; ++k) nouns.insert("~" + tail[static_cast<std::size_t>(tail_count - n + k)]);
      }
    }
  }
  // 3. Every content segment of every required parameter.
  for (const auto& need : tool.Needs) {
    for (const auto& segment : WordForms::Segments(need)) {
      if (!IsClosedClass(segment)) nouns.insert(WordForms::Singular(segment));
    }
  }
  // 4. Count the marked ones and those the turn speaks.
  OrdinalSet spoken;
  for (const auto& token : turn) {
    for (const auto& form : memo.Of(Word(token))) spoken.insert(std::string(form));
  }
  int coverage = 0;
  for (const auto& noun : nouns) {
    if (!noun.empty() && noun.front() == '~') {
      ++coverage;
      continue;
    }
    for (const auto& form : memo.Of(noun)) {
      if (spoken.contains(std::string_view(form))) {
        ++coverage;
        break;
      }
    }
  }
  return coverage;
}

bool Selector::Reader::NamesParameter(const ToolTerms& tool, const std::vector<std::string>& tokens,
                                      const OrdinalSet& spokenObjects, int firstObject) const {
  // A parameter is named only when the token after the first object is marked. The object's form
  // must also be spoken and equal a form of the last segment of a required parameter.
  if (firstObject < 0 || !IsMarked(At(tokens, firstObject + 1))) return false;
  reading::FormsMemo memo(*this);
  for (const auto& form : memo.Of(Word(At(tokens, firstObject)))) {
    if (!In(spokenObjects, form)) continue;
    for (const auto& need : tool.Needs) {
      const std::vector<std::string> segments = WordForms::Segments(need);
      if (segments.empty()) continue;
      for (const auto& last_form : memo.Of(segments.back())) {
        if (std::string_view(last_form) == std::string_view(form)) return true;
      }
    }
  }
  return false;
}

bool Selector::Reader::IsCurrencyUnit(const std::vector<std::string>& turn, int position, const std::set<int>& claimed,
                                      const OrdinalSet& actionTerms, const OrdinalSet& objectTerms) const {
  if (position < 0 || position >= static_cast<int>(turn.size()) || claimed.contains(position)) return false;
  const std::string& token = turn[static_cast<std::size_t>(position)];
  if (IsMarked(token) || IsLabel(token) || !In(CurrencyUnits, token)) return false;
  // A listed unit that also names an action or object term is not taken as currency.
  return !NamesTerm(*this, token, actionTerms) && !NamesTerm(*this, token, objectTerms);
}

}  // namespace kiv
