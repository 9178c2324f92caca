// Tests on a reference's neighbours that the tie-break on references uses:
// whether it stands in a scope ("in project X"), whether a tool is named only
// by that scope word, and whether it qualifies an earlier noun.
#include <set>
#include <string>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/turn_facts.h"
#include "plan/selection/word_tests.h"

namespace kiv {

using reading::In;
using reading::NamesTerm;

namespace {

int Size(const std::vector<std::string>& tokens) { return static_cast<int>(tokens.size()); }

// The position before a reference, past a label word that stands between.
int BeforeReference(const std::vector<std::string>& turn, int at) {
  if (at >= 2 && at - 1 < static_cast<int>(turn.size()) &&
      Selector::Reader::IsLabel(turn[static_cast<std::size_t>(at) - 1])) {
    return at - 2;
  }
  return at - 1;
}

}  // namespace

bool Selector::Reader::PlacedInScope(reading::TurnFacts& facts, int at) const {
  const std::vector<std::string>& turn = facts.turn();
  auto scope = [&](int k) { return k >= 0 && k < Size(turn) && facts.ScopeWordAt(k); };
  auto placed = [&](int k) {
    while (k >= 0 && k < Size(turn) && In(Selector::Determiners, turn[static_cast<std::size_t>(k)])) --k;
    // A placing word at the very start does not count.
    return k >= 1 && k < Size(turn) && In(Selector::Placing, turn[static_cast<std::size_t>(k)]);
  };
  const int d = BeforeReference(turn, at);
  if (scope(d) && placed(d - 1)) return true;
  if (scope(at + 1)) return placed(at - 1);
  return false;
}

bool Selector::Reader::OnlyByItsScope(const ToolTerms& tool, const std::vector<std::string>& turn, int at) const {
  auto scope = [&](int k) {
    return k >= 0 && k < Size(turn) && NamesTerm(*this, Word(turn[static_cast<std::size_t>(k)]), ScopeWords);
  };
  auto names = [&](int k) {
    if (k < 0 || k >= Size(turn)) return false;
    const std::string& token = turn[static_cast<std::size_t>(k)];
    return !IsClosedClass(token) && !IsMarked(token) && NamesTerm(*this, Word(token), tool.To);
  };
  std::set<int> scopes;
  for (int k : {at - 2, at - 1, at + 1}) {
    if (scope(k)) scopes.insert(k);
  }
  bool named_by_scope = false;
  for (int k : scopes) named_by_scope = named_by_scope || names(k);
  if (!named_by_scope) return false;
  for (int k = 0; k < Size(turn); ++k) {
    if (!scopes.contains(k) && names(k)) return false;
  }
  return true;
}

bool Selector::Reader::Qualifies(reading::TurnFacts& facts, int at) const {
  const std::vector<std::string>& turn = facts.turn();
  if (at < 0 || at > Size(turn)) return false;
  int c = BeforeReference(turn, at) - 1;
  if (c < 0) return false;
  while (true) {
    if (c >= Size(turn)) return false;
    // The lists below hold function words only: any other word is told at once.
    if (!facts.ClosedAt(c)) return false;
    const std::string& token = turn[static_cast<std::size_t>(c)];
    if (In(Selector::Prepositions, token)) break;
    if (!In(Selector::Determiners, token) && !In(Selector::Pronouns, token)) return false;
    if (--c < 0) return false;
  }
  if (c == 0) return false;
  return !facts.ClosedAt(c - 1) || facts.MarkedAt(c - 1);
}

}  // namespace kiv
