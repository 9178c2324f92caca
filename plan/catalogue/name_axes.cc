/*
 * Splits a name into lower-case words and derives the action, the object and the spellings from
 * them. Segments converts the name to UTF-16 and walks it one code unit at a time, closing a word
 * at each separator and at each capital that StartsWord accepts; each closed word is lower-cased
 * and converted back to UTF-8. The derived forms each pass words through FoldNumber. The *Of
 * functions split the name first, while the *OfWords functions take words that are already split.
 */
#include "plan/catalogue/name_axes.h"

namespace kiv {
namespace Extractor {
namespace {

// Separators are dropped. A run of several closes one word only, because end_word ignores an empty
// word.
bool IsSeparator(char16_t unit) { return unit == u' ' || unit == u'-' || unit == u'.' || unit == u'_'; }

// Tool names are mostly ASCII; these skip the Unicode tables for it.
bool UnitIsUpper(char16_t unit) {
  // ASCII units take the cheap test; only units at 0x80 and above reach the Unicode tables.
  return unit < 0x80 ? IsAsciiUpper(static_cast<char>(unit)) : IsUpper(unit);
}
bool UnitIsLower(char16_t unit) {
  return unit < 0x80 ? IsAsciiLower(static_cast<char>(unit)) : IsLower(unit);
}
char16_t UnitToLower(char16_t unit) {
  return unit < 0x80 ? static_cast<char16_t>(AsciiLower(static_cast<char>(unit)))
                     : ToLowerInvariant(unit);
}

// Whether the unit at `next` is an "s" that ends a capitals run as its
// plural: the last unit of the name, or one not followed by a lower-case
// letter.
bool IsPluralS(std::u16string_view name, std::size_t next) {
  if (name[next] != u's') return false;
  return next + 1 == name.size() || !UnitIsLower(name[next + 1]);
}

// Whether an upper-case letter at `at` ends the current word, whose last
// unit is `previous`.
bool StartsWord(std::u16string_view name, std::size_t at, char16_t previous) {
  // A capital after a lower-case letter or a digit always starts a word; this is how SendEmail2FA
  // splits at 'F'.
  if (!UnitIsUpper(previous)) return true;
  const std::size_t next = at + 1;
  // In HTMLParser, 'P' follows 'L' and comes before the lower-case 'a', so it starts "Parser". In
  // getURLs, 'L' comes before a final 's', which counts as a plural, so "URLs" stays one word.
  return next < name.size() && UnitIsLower(name[next]) && !IsPluralS(name, next);
}

}  // namespace

std::vector<std::string> Segments(std::string_view name) {
  const std::u16string units = ToUtf16(name);
  std::vector<std::string> words;
  std::u16string word;
  const auto end_word = [&] {
    // Skips empty words, such as the one before a leading separator or before the first unit.
    if (word.empty()) return;
    for (char16_t& unit : word) unit = UnitToLower(unit);
    words.push_back(FromUtf16(word));
    word.clear();
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (IsSeparator(unit)) {
      end_word();
      continue;
    }
    // The first unit of a word never splits it, because the word is still empty then.
    if (UnitIsUpper(unit) && !word.empty() && StartsWord(units, i, word.back())) end_word();
    word.push_back(unit);
  }
  end_word();
  return words;
}

std::string FoldNumber(std::string_view word) {
  const std::size_t length = Utf16Length(word);
  // Lengths count UTF-16 units. "policies" (8) becomes "policy". "ties" (4) fails this rule and
  // falls to the next, becoming "tie".
  if (length > 4 && word.ends_with("ies"))
    return std::string(word.substr(0, word.size() - 3)) + "y";
  // "bus" (3 units) stays as it is, and "class" is kept by the "ss" test.
  if (length > 3 && word.ends_with('s') && !word.ends_with("ss"))
    return std::string(word.substr(0, word.size() - 1));
  return std::string(word);
}

std::pair<std::string, std::string> AxesOfWords(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  std::string object;
  // The object words are joined with no separator: {get, user, names} gives action "get" and
  // object "username".
  for (std::size_t i = 1; i < words.size(); ++i) object += FoldNumber(words[i]);
  return {FoldNumber(words.front()), std::move(object)};
}

std::vector<std::string> ObjectSegmentsOfWords(const std::vector<std::string>& words) {
  std::vector<std::string> segments;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string folded = FoldNumber(words[i]);
    if (!folded.empty()) segments.push_back(std::move(folded));
  }
  return segments;
}

OrdinalMap<std::string> SpellingsOfWords(const std::vector<std::string>& words) {
  OrdinalMap<std::string> spellings;
  for (const std::string& word : words) {
    std::string folded = FoldNumber(word);
    // Only words that folding changes are recorded, and try_emplace keeps the first word for each
    // form. For example, "users" records user → users.
    if (!folded.empty() && folded != word) spellings.try_emplace(std::move(folded), word);
  }
  return spellings;
}

std::pair<std::string, std::string> Axes(std::string_view name) {
  return AxesOfWords(Segments(name));
}

std::vector<std::string> ObjectSegmentsOf(std::string_view name) {
  return ObjectSegmentsOfWords(Segments(name));
}

OrdinalMap<std::string> SpellingsOf(std::string_view name) {
  return SpellingsOfWords(Segments(name));
}

}  // namespace Extractor
}  // namespace kiv
