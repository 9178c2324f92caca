// Mark tokens, the literals behind them, and the small word tests that the
// marker and every later stage use to recognise them.
#include "plan/selection/marks.h"

#include <limits>

#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::In;

namespace {

constexpr std::string_view kClauseEnds = ".?!;,:";
constexpr std::string_view kJoiners = "-_/";
constexpr std::size_t kFirstRoom = 8;  // literals a record makes room for at first

thread_local std::uint64_t start_searches = 0;
thread_local std::uint64_t space_reads = 0;

// Whether the text holds white space, or a part of a character, anywhere.
bool MeetsSpace(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
      if (lead == ' ' || (lead >= 0x09 && lead <= 0x0D)) return true;
      ++position;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || position + length > text.size()) return true;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[position + k]) & 0xC0) != 0x80) return true;
    }
    if (IsWhiteSpace(reading::UnitAt(text, position))) return true;
    position += length;
  }
  return false;
}

// Whether white space before the first word of a text could hold the start
// of a whole-word match of the token (see Marks::StartSearches).
bool MeetsStart(std::string_view token) {
  if (token.empty()) return true;
  const auto lead = static_cast<unsigned char>(token[0]);
  if (lead < 0x80) return lead == ' ' || (lead >= 0x09 && lead <= 0x0D);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return token.size() < length || IsWhiteSpace(reading::UnitAt(token, 0));
}

}  // namespace

int Selector::Reader::MarkIndex(std::string_view token) {
  // Only a mark token carries an index (x12 does not).
  if (!IsMarked(token)) return -1;
  std::size_t position = 0;
  DecodeUtf8(token, position);  // the first character, whatever it is
  if (position >= token.size()) return -1;
  long long value = 0;
  for (char c : token.substr(position)) {
    if (!IsAsciiDigit(c)) return -1;
    value = value * 10 + (c - '0');
    // No turn holds this many literals; a longer number names none.
    if (value > std::numeric_limits<int>::max()) return -1;
  }
  return static_cast<int>(value);
}

bool Selector::Reader::IsLabelWord(std::string_view word) const { return In(LabelWords, word); }

std::string Selector::Reader::Literal(std::string_view token, const Marks* marks) const {
  if (marks == nullptr) return std::string(Word(token));
  if (!IsMarked(token)) return marks->Recover(token);
  int index = MarkIndex(token);
  if (index < 0 || index >= static_cast<int>(marks->Literals.size())) return std::string(token);
  return marks->Literals[static_cast<std::size_t>(index)];
}

std::string Selector::Reader::Folded(std::string_view word) { return AsciiLower(word); }

std::vector<std::string> Selector::Reader::Pieces(std::string_view word) {
  std::vector<std::string> pieces;
  std::string current;
  for (char c : word) {
    if (kJoiners.find(c) != std::string_view::npos) {
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

bool Selector::Reader::Inner(std::string_view word, char mark) {
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] != mark) continue;
    if (IsLetterOrDigit(reading::UnitBefore(word, i)) && IsLetterOrDigit(reading::UnitAt(word, i + 1))) {
      return true;
    }
  }
  return false;
}

bool Selector::Reader::Ends(std::string_view trail) {
  return trail.find_first_of(kClauseEnds) != std::string_view::npos;
}

int Selector::Reader::QuotedEnd(std::span<const std::string_view> leads, std::span<const std::string_view> trails,
                                int at) {
  if (at < 0 || at >= static_cast<int>(leads.size())) return -1;
  for (char quote : {'"', '\'', '`'}) {
    if (leads[static_cast<std::size_t>(at)].find(quote) == std::string_view::npos) continue;
    for (int j = at; j < static_cast<int>(leads.size()); ++j) {
      if (j > at && leads[static_cast<std::size_t>(j)].find(quote) != std::string_view::npos) break;
      if (j < static_cast<int>(trails.size()) && trails[static_cast<std::size_t>(j)].find(quote) != std::string_view::npos) {
        return j;
      }
    }
  }
  return -1;
}

// ---- Marks ----

int Selector::Reader::Marks::Record(std::string literal, std::string role, HalfPair halves) {
  if (MeetsSpace(literal) || (halves && (MeetsSpace(halves->first) || MeetsSpace(halves->second)))) ++space_reads;
  // Room for the few values a turn holds at once, not grown one by one.
  if (Literals.empty()) {
    Literals.reserve(kFirstRoom);
    Roles.reserve(kFirstRoom);
    Halves.reserve(kFirstRoom);
  }
  Literals.push_back(std::move(literal));
  Roles.push_back(std::move(role));
  Halves.push_back(std::move(halves));
  return static_cast<int>(Literals.size()) - 1;
}

bool Selector::Reader::Marks::Bounds(char16_t unit) {
  if (IsWhiteSpace(unit)) return true;
  if (unit < 0x80) {
    const char c = static_cast<char>(unit);
    return Selector::Separators.find(c) != std::string_view::npos || kClauseEnds.find(c) != std::string_view::npos;
  }
  return false;
}

std::uint64_t Selector::Reader::Marks::StartSearches() { return start_searches; }
std::uint64_t Selector::Reader::Marks::SpaceReads() { return space_reads; }
void Selector::Reader::Marks::Recount(std::uint64_t start_searches_made, std::uint64_t space_reads_made) {
  start_searches += start_searches_made;
  space_reads += space_reads_made;
}

std::size_t Selector::Reader::Marks::Find(std::string_view token) const {
  if (MeetsStart(token)) ++start_searches;
  if (token.empty() || MeetsSpace(token)) ++space_reads;
  const std::string_view text = Text;
  auto whole_word_at = [&](std::size_t start) {
    if (start + token.size() > text.size()) return false;
    for (std::size_t k = 0; k < token.size(); ++k) {
      if (AsciiLower(text[start + k]) != token[k]) return false;
    }
    // Only a match at a character boundary can be a word.
    if (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) return false;
    const std::size_t end = start + token.size();
    const bool before_ok = start == 0 || Bounds(reading::UnitBefore(text, start));
    const bool after_ok = end >= text.size() || Bounds(reading::UnitAt(text, end));
    return before_ok && after_ok;
  };
  if (token.empty()) {
    for (std::size_t start = 0; start <= text.size(); ++start) {
      if (whole_word_at(start)) return start;
    }
    return std::string_view::npos;
  }
  // Candidates start with the token's first unit, or its capital.
  const char first = token[0];
  const char capital = AsciiUpper(first);
  for (std::size_t start = 0; start + token.size() <= text.size(); ++start) {
    if ((text[start] == first || text[start] == capital) && whole_word_at(start)) return start;
  }
  return std::string_view::npos;
}

std::string Selector::Reader::Marks::Recover(std::string_view token) const {
  const std::size_t at = Find(token);
  if (at == std::string_view::npos) return std::string(token);
  return Text.substr(at, token.size());
}

bool Selector::Reader::Marks::IsFragment(std::string_view token) const {
  const std::size_t at = Find(token);
  return at != std::string_view::npos && Joins(at, token.size());
}

bool Selector::Reader::Marks::Joins(std::size_t at, std::size_t length) const {
  const std::string_view text = Text;
  if (at > text.size() || length > text.size() - at) return false;
  const std::size_t end = at + length;
  // A joiner right before the word with a letter or digit before it, or one
  // right after it with a letter or digit after it.
  if (at >= 1 && kJoiners.find(text[at - 1]) != std::string_view::npos &&
      IsLetterOrDigit(reading::UnitBefore(text, at - 1))) {
    return true;
  }
  if (end < text.size() && kJoiners.find(text[end]) != std::string_view::npos &&
      IsLetterOrDigit(reading::UnitAt(text, end + 1))) {
    return true;
  }
  return false;
}

}  // namespace kiv
