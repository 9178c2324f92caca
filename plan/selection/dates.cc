// Dates, date ranges, day numbers and years in a folded turn. A date is a
// value for a date parameter, so the marker replaces it by one mark token
// and remembers the role its preposition gives it.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::EndsWith;
using reading::In;

namespace {

// The word at `at`, or the empty word when `at` lies outside the list.
std::string_view At(std::span<const std::string_view> words, long at) {
  if (at < 0 || at >= static_cast<long>(words.size())) return {};
  return words[static_cast<std::size_t>(at)];
}

}  // namespace

bool Selector::Reader::IsNumber(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

bool Selector::Reader::IsYear(std::string_view word) {
  return word.size() == 4 && IsNumber(word) && (word.substr(0, 2) == "19" || word.substr(0, 2) == "20");
}

bool Selector::Reader::IsDay(std::string_view word) {
  // One ordinal suffix is cut, whether or not it suits the number (1th).
  for (const auto& suffix : Selector::OrdinalSuffixes) {
    if (EndsWith(word, suffix) && std::string_view(suffix).size() < word.size()) {
      word.remove_suffix(std::string_view(suffix).size());
      break;
    }
  }
  if (word.empty() || word.size() > 2 || !IsNumber(word)) return false;
  int value = 0;
  for (char c : word) value = value * 10 + (c - '0');
  return value >= 1 && value <= 31;
}

bool Selector::Reader::IsNumericDate(std::string_view word) {
  // Digit groups split by one kind of separator; "t" after an ISO date
  // starts its time part, which is not read.
  // A date has three groups: a word with a fourth is none, so three are
  // room enough.
  std::array<size_t, 3> groups{};
  size_t count = 0;  // the groups ended so far
  size_t current = 0;
  char separator = 0;
  for (char c : word) {
    if (IsAsciiDigit(c)) {
      ++current;
      continue;
    }
    if (c == 't' && count == 2 && separator == '-') break;
    if (c != '-' && c != '.' && c != '/') return false;
    if (separator == 0) separator = c;
    if (c != separator || count == 2) return false;
    groups[count++] = current;
    current = 0;
  }
  groups[count++] = current;
  if (separator == 0 || count != 3) return false;
  if (separator == '-') return groups[0] == 4 && groups[1] == 2 && groups[2] == 2;
  auto short_group = [](size_t n) { return n == 1 || n == 2; };
  return short_group(groups[0]) && short_group(groups[1]) && (groups[2] == 2 || groups[2] == 4);
}

bool Selector::Reader::HasMonth(std::span<const std::string_view> words, int at, int length) const {
  for (long i = at; i < static_cast<long>(at) + length; ++i) {
    if (i >= 0 && i < static_cast<long>(words.size()) && In(Months, words[static_cast<size_t>(i)])) {
      return true;
    }
  }
  return false;
}

int Selector::Reader::SingleDate(std::span<const std::string_view> words, int at) const {
  if (at < 0 || at >= static_cast<int>(words.size())) return 0;
  std::string_view w0 = At(words, at), w1 = At(words, at + 1), w2 = At(words, at + 2);
  // Whether the word is a month, a relative date or a period word, asked
  // once: a number is seldom any of them.
  const bool listed = date_words_.contains(w0);
  if (!listed && (w0.empty() || !IsAsciiDigit(w0.front()))) return 0;
  if (IsNumericDate(w0)) return 1;
  if (listed && In(Relative, w0)) return 1;
  const bool period = listed && In(Periods, w0);
  if (period && In(DateUnits, w1)) return 2;
  if (period && IsNumber(w1) && In(DateUnits, w2)) return 3;
  if (IsNumber(w0) && In(DateUnits, w1) && In(Selector::Postpositions, w2)) return 3;
  if (listed && In(Months, w0)) {
    int length = 1;
    if (IsDay(w1)) ++length;
    if (IsYear(At(words, at + length))) ++length;
    return length == 1 ? 0 : length;
  }
  if (!IsDay(w0)) return 0;
  int month = w1 == "of" ? at + 2 : at + 1;
  if (!In(Months, At(words, month))) return 0;
  int length = month - at + 1;
  if (IsYear(At(words, month + 1))) ++length;
  return length;
}

bool Selector::Reader::MayStartDate(std::string_view word) const {
  return (!word.empty() && IsAsciiDigit(word.front())) || date_words_.contains(word);
}

int Selector::Reader::DateAt(std::span<const std::string_view> words, std::span<const std::string_view> leads,
                             std::span<const std::string_view> trails, int at, int& firstEnd, int& secondStart,
                             bool& range) const {
  firstEnd = -1;
  secondStart = -1;
  range = false;
  const int count = static_cast<int>(words.size());
  // A date never spans punctuation: no inner lead, no trail before its end.
  auto clean = [&](int start, int length) {
    if (start < 0 || length <= 0 || start + length > count) return false;
    for (int k = start + 1; k < start + length; ++k) {
      if (!At(leads, k).empty()) return false;
    }
    for (int k = start; k < start + length - 1; ++k) {
      if (!At(trails, k).empty()) return false;
    }
    return true;
  };
  if (In(Selector::RangeOpens, At(words, at)) && at + 1 < count) {
    int first = SingleDate(words, at + 1);
    bool bare = false;
    if (first == 0 && IsDay(At(words, at + 1))) {
      first = 1;
      bare = true;
    }
    if (first > 0) {
      int joiner = at + 1 + first;
      int second_at = joiner + 1;
      if (In(Selector::RangeJoins, At(words, joiner)) && second_at < count) {
        int second = SingleDate(words, second_at);
        if (second > 0 && (!bare || HasMonth(words, second_at, second))) {
          int total = 1 + first + 1 + second;
          if (clean(at, total)) {
            range = true;
            if (!bare) {
              firstEnd = joiner;
              secondStart = second_at;
            }
            return total;
          }
        }
      }
    }
  }
  int single = SingleDate(words, at);
  if (single > 0 && clean(at, single)) return single;
  return 0;
}

std::string Selector::Reader::RoleBefore(std::span<const std::string_view> words, int at) {
  std::string_view p = At(words, at - 1), q = At(words, at - 2);
  if ((p == "of" || p == "at") && q == "as") return "as";
  if (p == "on") return "as";
  if (p == "since" || p == "from" || p == "after") return "from";
  if (p == "until" || p == "till" || p == "to" || p == "before" || p == "by") return "to";
  return "";
}

bool Selector::Reader::IsDateParameter(std::string_view parameter) const {
  std::vector<std::string> scratch;
  return IsDateSegments(reading::SegmentsOf(*this, parameter, scratch));
}

bool Selector::Reader::IsDateSegments(const std::vector<std::string>& segments) const {
  for (const auto& segment : segments) {
    if (In(DateSegments, segment)) return true;
  }
  return segments.size() >= 2 && segments.back() == "at";
}

}  // namespace kiv
