// Which object the turn names before a value, and whether a parameter holds
// values of that object, is a scope, or names one of a list of words.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/turn_facts.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::In;

namespace {

// The object terms among the forms of the word at `position`.
OrdinalSet NounsAt(const Selector::Reader& reader, const std::vector<std::string>& turn, int position,
                   const OrdinalSet& objectTerms) {
  // Returns the object terms among the forms of the token at `position`; an out-of-range position
  // gives an empty set.
  OrdinalSet nouns;
  if (position < 0 || position >= static_cast<int>(turn.size())) return nouns;
  reading::FormsMemo memo(reader);
  for (const auto& form : memo.Of(Selector::Reader::Word(turn[static_cast<std::size_t>(position)]))) {
    if (In(objectTerms, form)) nouns.emplace(form);
  }
  return nouns;
}

// Lets Holds test each ToParts group with the same membership check In gives.
template <typename Group>
bool GroupHolds(const Group& group, std::string_view word) {
  return In(group, word);
}

}  // namespace

// When the word before `position` is a label and `position` > 1, the word two back is tried first;
// if that gives no nouns, the word just before is used. Position 0 has no word before it and gives
// an empty set.
OrdinalSet Selector::Reader::NounBefore(const std::vector<std::string>& turn, int position,
                                        const OrdinalSet& objectTerms) const {
  if (position > 1 && position - 1 < static_cast<int>(turn.size()) &&
      IsLabel(turn[static_cast<std::size_t>(position) - 1])) {
    // In "ticket ¶id §0" the noun of the reference is the ticket.
    OrdinalSet nouns = NounsAt(*this, turn, position - 2, objectTerms);
    if (!nouns.empty()) return nouns;
  }
  if (position > 0) return NounsAt(*this, turn, position - 1, objectTerms);
  return {};
}

bool Selector::Reader::Abbreviates(std::string_view shortWord, std::string_view word) {
  // Two ASCII words are their own UTF-16 units: compared as they stand.
  if (IsAsciiText(shortWord) && IsAsciiText(word)) {
    // The short word needs at least 2 units, must be strictly shorter, and must share the first
    // unit.
    if (shortWord.size() < 2 || shortWord.size() >= word.size() || shortWord[0] != word[0]) return false;
    // Greedy subsequence test: each later unit of the short word must appear in order in the full
    // word. For "repo" against "repository", r, e, p and o are found at 0, 1, 2 and 3, so k
    // reaches 4 and the result is true.
    std::size_t k = 1;
    for (std::size_t i = 1; i < word.size() && k < shortWord.size(); ++i) {
      if (word[i] == shortWord[k]) ++k;
    }
    return k == shortWord.size();
  }
  // For non-ASCII text, lengths and units count UTF-16 code units rather than bytes.
  const std::u16string abbreviation = ToUtf16(shortWord);
  const std::u16string full = ToUtf16(word);
  if (abbreviation.size() < 2 || abbreviation.size() >= full.size() || abbreviation[0] != full[0]) return false;
  std::size_t k = 1;
  for (std::size_t i = 1; i < full.size() && k < abbreviation.size(); ++i) {
    if (full[i] == abbreviation[k]) ++k;
  }
  return k == abbreviation.size();
}

// Whether the parameter, by its segments, holds values of one of the nouns. A last segment naming
// a noun is enough. Otherwise the last segment must be an identity word, and the segments before
// it decide: a naming segment, a two-segment abbreviation or short prefix, or a lone bare identity
// of a noun in the tool's parts.
bool Selector::Reader::Holds(const ToolTerms& tool, const OrdinalSet& nouns, std::string_view parameter) const {
  std::vector<std::string> scratch;
  const std::vector<std::string>& segments = reading::SegmentsOf(*this, parameter, scratch);
  auto names_noun = [&](std::string_view segment) { return reading::NamesTerm(*this, segment, nouns); };
  auto parts_hold = [&](std::string_view noun) {
    for (const auto& group : tool.ToParts) {
      if (GroupHolds(group, noun)) return true;
    }
    return false;
  };
  if (segments.empty()) return false;
  const std::string& last = segments.back();
  if (names_noun(last)) return true;  // ticket, parentTicket
  if (!In(Identities, last)) return false;
  if (segments.size() >= 2 && names_noun(segments[segments.size() - 2])) return true;  // ticketId
  // Here the first segment must abbreviate a noun, or be at most four units long, shorter than the
  // noun, share its first unit, name none of the tool's To terms, and belong to a noun held by a
  // ToParts group.
  if (segments.size() == 2) {
    // repoId for the noun repository.
    const std::string& first = segments.front();
    const std::size_t first_length = Utf16Length(first);
    for (const auto& noun : nouns) {
      if (Abbreviates(first, noun)) return true;
      if (first_length <= 4 && first_length < Utf16Length(noun) &&
          reading::UnitAt(first, 0) == reading::UnitAt(noun, 0) && !reading::NamesTerm(*this, first, tool.To) &&
          parts_hold(noun)) {
        return true;
      }
    }
    return false;
  }
  if (segments.size() > 2) return false;
  // A bare "id" of the tool's own object.
  if (!In(BareIdentities, last)) return false;
  for (const auto& noun : nouns) {
    if (parts_hold(noun)) return true;
  }
  return false;
}

// True at the first need one of whose segments names a form of the noun, or which Holds values of
// those forms.
bool Selector::Reader::CanTake(const ToolTerms& tool, std::string_view noun) const {
  reading::FormsMemo memo(*this);
  OrdinalSet forms;
  for (const auto& form : memo.Of(noun)) forms.emplace(form);
  for (const auto& need : tool.Needs) {
    for (const auto& segment : WordForms::Segments(need)) {
      if (reading::NamesTerm(*this, segment, forms)) return true;
    }
    if (Holds(tool, forms, need)) return true;
  }
  return false;
}

bool Selector::Reader::IsScope(std::string_view parameter) const {
  std::vector<std::string> scratch;
  return IsScopeSegments(reading::SegmentsOf(*this, parameter, scratch));
}

bool Selector::Reader::IsScopeSegments(const std::vector<std::string>& segments) const {
  return !segments.empty() && In(ScopeWords, segments.back());
}

bool Selector::Reader::HasSegment(std::string_view parameter, const std::vector<std::string>& words) const {
  std::vector<std::string> scratch;
  for (const auto& segment : reading::SegmentsOf(*this, parameter, scratch)) {
    if (In(words, segment)) return true;
  }
  return false;
}

// Returns the UTF-16 offset of the pair's slash, or -1 when the literal is no pair: "main/dev"
// gives 4.
int Selector::Reader::PairAt(std::string_view literal) {
  const std::size_t slash = reading::PairCut(literal);
  return slash == std::string_view::npos ? -1 : static_cast<int>(Utf16Length(literal.substr(0, slash)));
}

namespace reading {

std::size_t PairCut(std::string_view literal) {
  constexpr std::size_t kNone = std::string_view::npos;
  const std::size_t slash = literal.find('/');
  // The literal needs exactly one slash, neither first nor last, with a letter or digit on each
  // side. "a/b" cuts at 1; "/a", "a/", "a/b/c" and "a /b" give npos.
  if (slash == kNone || slash == 0) return kNone;
  if (slash + 1 >= literal.size() || literal.find('/', slash + 1) != kNone) return kNone;
  if (!IsLetterOrDigit(UnitBefore(literal, slash)) || !IsLetterOrDigit(UnitAt(literal, slash + 1))) return kNone;
  return slash;
}

}  // namespace reading

// Counts distinct token texts among the in-range positions, so the same token at two positions
// counts once and out-of-range positions are ignored.
int Selector::Reader::Distinct(const std::vector<std::string>& turn, const std::vector<int>& positions) {
  OrdinalSet tokens;
  for (int p : positions) {
    if (p >= 0 && p < static_cast<int>(turn.size())) tokens.insert(turn[static_cast<std::size_t>(p)]);
  }
  return static_cast<int>(tokens.size());
}

int Selector::Reader::References(reading::TurnFacts& facts) const {
  std::vector<int> positions;
  // Starts at 1 because a reference needs a noun before it. References placed in a scope are not
  // counted.
  for (int p = 1; p < facts.count(); ++p) {
    if (!facts.ReferenceAt(p) || !facts.NounBeforeAt(p) || PlacedInScope(facts, p)) continue;
    positions.push_back(p);
  }
  return Distinct(facts.turn(), positions);
}

}  // namespace kiv
