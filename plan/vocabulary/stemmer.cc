#include "plan/vocabulary/stemmer.h"

#include <array>
#include <cstdint>
#include <utility>

#include "plan/support/text.h"

namespace kiv {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<Pair, 18> kExceptions = {{
    {"skis", "ski"},      {"skies", "sky"},    {"dying", "die"},     {"lying", "lie"},
    {"tying", "tie"},     {"idly", "idl"},     {"gently", "gentl"},  {"ugly", "ugli"},
    {"early", "earli"},   {"only", "onli"},    {"singly", "singl"},  {"sky", "sky"},
    {"news", "news"},     {"howe", "howe"},    {"atlas", "atlas"},   {"cosmos", "cosmos"},
    {"bias", "bias"},     {"andes", "andes"},
}};

constexpr std::array<std::string_view, 8> kStopAfterStep1a = {
    "inning", "outing", "canning", "herring", "earring", "proceed", "exceed", "succeed"};

// Longest first; entries of one length in the published order, so the first
// suffix a word ends with is its longest.
constexpr std::array<Pair, 24> kStep2Suffixes = {{
    {"ization", "ize"}, {"ational", "ate"}, {"fulness", "ful"}, {"ousness", "ous"},
    {"iveness", "ive"}, {"tional", "tion"}, {"biliti", "ble"},  {"lessli", "less"},
    {"entli", "ent"},   {"ation", "ate"},   {"alism", "al"},    {"aliti", "al"},
    {"ousli", "ous"},   {"iviti", "ive"},   {"fulli", "ful"},   {"enci", "ence"},
    {"anci", "ance"},   {"abli", "able"},   {"izer", "ize"},    {"ator", "ate"},
    {"alli", "al"},     {"bli", "ble"},     {"ogi", "og"},      {"li", ""},
}};

constexpr std::array<Pair, 8> kStep3Suffixes = {{
    {"ational", "ate"}, {"tional", "tion"}, {"alize", "al"}, {"icate", "ic"},
    {"iciti", "ic"},    {"ical", "ic"},     {"ful", ""},     {"ness", ""},
}};

constexpr std::array<std::string_view, 17> kStep4Suffixes = {
    "ement", "ance", "ence", "able", "ible", "ment", "ant", "ent", "ism",
    "ate",   "iti",  "ous",  "ive",  "ize",  "al",   "er",  "ic"};

constexpr std::string_view Key(const Pair& entry) { return entry.first; }
constexpr std::string_view Key(std::string_view entry) { return entry; }

// The entries of a table grouped by the last letter of their key, each group
// in table order, so a word is compared only with the entries that end in its
// own last letter (at most 5 of Step 2's 24). Built at compile time.
template <std::size_t N>
struct ByLastLetter {
  std::array<std::array<std::uint8_t, N>, 26> entries{};
  std::array<std::uint8_t, 26> count{};
};

template <typename Entry, std::size_t N>
constexpr ByLastLetter<N> IndexByLastLetter(const std::array<Entry, N>& table) {
  ByLastLetter<N> index;
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t letter = static_cast<std::size_t>(Key(table[i]).back() - 'a');
    index.entries[letter][index.count[letter]++] = static_cast<std::uint8_t>(i);
  }
  return index;
}

constexpr auto kExceptionsByLast = IndexByLastLetter(kExceptions);
constexpr auto kStopByLast = IndexByLastLetter(kStopAfterStep1a);
constexpr auto kStep2ByLast = IndexByLastLetter(kStep2Suffixes);
constexpr auto kStep3ByLast = IndexByLastLetter(kStep3Suffixes);
constexpr auto kStep4ByLast = IndexByLastLetter(kStep4Suffixes);

constexpr std::string_view kDoubles = "bdfgmnprt";
constexpr std::string_view kLiEndings = "cdeghkmnrt";

// The rules over a word held as `Text`: std::string for ASCII words (bytes
// are UTF-16 units there) and std::u16string otherwise, so that every length
// and position is counted in UTF-16 units.
template <typename Text>
class Porter2 {
 public:
  using Unit = typename Text::value_type;

  static bool IsVowel(Unit c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
  }

  static bool In(std::string_view letters, Unit c) {
    return c < 0x80 && letters.find(static_cast<char>(c)) != std::string_view::npos;
  }

  // Compares from the last letter back: most suffixes of a table already
  // differ there, so a table scan costs about one comparison per entry.
  static bool EndsWith(const Text& word, std::string_view suffix) {
    if (word.size() < suffix.size()) return false;
    const std::size_t start = word.size() - suffix.size();
    for (std::size_t i = suffix.size(); i-- > 0;)
      if (word[start + i] != static_cast<Unit>(suffix[i])) return false;
    return true;
  }

  static bool StartsWith(const Text& word, std::string_view prefix) {
    if (word.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (word[i] != static_cast<Unit>(prefix[i])) return false;
    return true;
  }

  // The index in `table` of the first entry whose key the word ends with
  // (equals, when `whole`), or -1.
  template <typename Entry, std::size_t N>
  static int Find(const Text& word, const std::array<Entry, N>& table,
                  const ByLastLetter<N>& index, bool whole) {
    if (word.empty() || word.back() < 'a' || word.back() > 'z') return -1;
    const std::size_t letter = static_cast<std::size_t>(word.back() - 'a');
    for (std::size_t k = 0; k < index.count[letter]; ++k) {
      const std::size_t i = index.entries[letter][k];
      const std::string_view key = Key(table[i]);
      if (whole ? Equals(word, key) : EndsWith(word, key)) return static_cast<int>(i);
    }
    return -1;
  }

  static bool Equals(const Text& word, std::string_view other) {
    return word.size() == other.size() && EndsWith(word, other);
  }

  // Removes the last `count` units (count is never more than the length).
  static void Drop(Text& word, std::size_t count) { word.erase(word.size() - count); }

  static void Replace(Text& word, std::size_t suffix_length, std::string_view replacement) {
    Drop(word, suffix_length);
    for (char c : replacement) word.push_back(static_cast<Unit>(c));
  }

  // The position after the first non-vowel that follows a vowel, looking
  // from `start`; the end of the word when there is none.
  static std::size_t Region(const Text& word, std::size_t start) {
    for (std::size_t i = start; i + 1 < word.size(); ++i)
      if (IsVowel(word[i]) && !IsVowel(word[i + 1])) return i + 2;
    return word.size();
  }

  static std::size_t RegionOne(const Text& word) {
    for (std::string_view prefix : {std::string_view("gener"), std::string_view("commun"),
                                    std::string_view("arsen")})
      if (StartsWith(word, prefix)) return prefix.size();
    return Region(word, 0);
  }

  static bool ContainsVowel(const Text& word, std::size_t end) {
    for (std::size_t i = 0; i < end; ++i)
      if (IsVowel(word[i])) return true;
    return false;
  }

  static bool EndsShortSyllable(const Text& word, std::size_t n) {
    if (n == 2) return IsVowel(word[0]) && !IsVowel(word[1]);
    if (n < 3) return false;
    const Unit last = word[n - 1];
    return !IsVowel(word[n - 3]) && IsVowel(word[n - 2]) && !IsVowel(last) && last != 'w' &&
           last != 'x' && last != 'Y';
  }

  static bool IsShort(const Text& word) {
    return RegionOne(word) >= word.size() && EndsShortSyllable(word, word.size());
  }

  static bool EndsDoubleConsonant(const Text& word) {
    const std::size_t n = word.size();
    return n >= 2 && word[n - 1] == word[n - 2] && In(kDoubles, word[n - 1]);
  }

  static bool InRegion(const Text& word, std::size_t suffix_length, std::size_t region) {
    return word.size() >= suffix_length && word.size() - suffix_length >= region;
  }

  // Each step first looks at the last letter, which rules out most words
  // before any suffix is compared.
  static bool LastIs(const Text& word, std::string_view letters) {
    return !word.empty() && In(letters, word.back());
  }

  static void Step0(Text& word) {
    if (!LastIs(word, "'s")) return;
    for (std::string_view suffix :
         {std::string_view("'s'"), std::string_view("'s"), std::string_view("'")}) {
      if (EndsWith(word, suffix)) {
        Drop(word, suffix.size());
        return;
      }
    }
  }

  static void Step1a(Text& word) {
    if (!LastIs(word, "sd")) return;
    if (EndsWith(word, "sses")) {
      Replace(word, 4, "ss");
    } else if (EndsWith(word, "ied") || EndsWith(word, "ies")) {
      Replace(word, 3, word.size() < 5 ? "ie" : "i");
    } else if (EndsWith(word, "us") || EndsWith(word, "ss")) {
      // left as it is
    } else if (EndsWith(word, "s") && word.size() >= 2 && ContainsVowel(word, word.size() - 2)) {
      word.pop_back();
    }
  }

  static void Step1b(Text& word, std::size_t r1) {
    if (!LastIs(word, "dgy")) return;
    for (std::string_view suffix : {std::string_view("eedly"), std::string_view("eed")}) {
      if (EndsWith(word, suffix)) {
        if (InRegion(word, suffix.size(), r1)) Replace(word, suffix.size(), "ee");
        return;
      }
    }
    for (std::string_view suffix : {std::string_view("ingly"), std::string_view("edly"),
                                    std::string_view("ing"), std::string_view("ed")}) {
      if (!EndsWith(word, suffix)) continue;
      if (!ContainsVowel(word, word.size() - suffix.size())) return;
      Drop(word, suffix.size());
      if (EndsWith(word, "at") || EndsWith(word, "bl") || EndsWith(word, "iz"))
        word.push_back('e');
      else if (EndsDoubleConsonant(word))
        word.pop_back();
      else if (IsShort(word))
        word.push_back('e');
      return;
    }
  }

  static void Step1c(Text& word) {
    const std::size_t n = word.size();
    if (n > 2 && (word[n - 1] == 'y' || word[n - 1] == 'Y') && !IsVowel(word[n - 2]))
      word[n - 1] = 'i';
  }

  static void Step2(Text& word, std::size_t r1) {
    const int found = Find(word, kStep2Suffixes, kStep2ByLast, false);
    if (found < 0) return;
    const auto& [suffix, replacement] = kStep2Suffixes[static_cast<std::size_t>(found)];
    if (!InRegion(word, suffix.size(), r1)) return;
    const std::size_t before = word.size() - suffix.size();
    if (suffix == "ogi") {
      if (before > 0 && word[before - 1] == 'l') Replace(word, suffix.size(), replacement);
    } else if (suffix == "li") {
      if (before > 0 && In(kLiEndings, word[before - 1])) Replace(word, suffix.size(), "");
    } else {
      Replace(word, suffix.size(), replacement);
    }
  }

  static void Step3(Text& word, std::size_t r1, std::size_t r2) {
    const int found = Find(word, kStep3Suffixes, kStep3ByLast, false);
    if (found >= 0) {
      const auto& [suffix, replacement] = kStep3Suffixes[static_cast<std::size_t>(found)];
      if (InRegion(word, suffix.size(), r1)) Replace(word, suffix.size(), replacement);
      return;
    }
    if (EndsWith(word, "ative") && InRegion(word, 5, r2)) Drop(word, 5);
  }

  static void Step4(Text& word, std::size_t r2) {
    if (EndsWith(word, "ion") && InRegion(word, 3, r2) && word.size() > 3) {
      const Unit before = word[word.size() - 4];
      if (before == 's' || before == 't') {
        Drop(word, 3);
        return;
      }
    }
    const int found = Find(word, kStep4Suffixes, kStep4ByLast, false);
    if (found < 0) return;
    const std::string_view suffix = kStep4Suffixes[static_cast<std::size_t>(found)];
    if (InRegion(word, suffix.size(), r2)) Drop(word, suffix.size());
  }

  static void Step5(Text& word, std::size_t r1, std::size_t r2) {
    const std::size_t n = word.size();
    if (n == 0) return;
    if (word[n - 1] == 'e') {
      if (InRegion(word, 1, r2) || (InRegion(word, 1, r1) && !EndsShortSyllable(word, n - 1)))
        word.pop_back();
    } else if (word[n - 1] == 'l') {
      if (InRegion(word, 1, r2) && n >= 2 && word[n - 2] == 'l') word.pop_back();
    }
  }

  static void Restore(Text& word) {
    for (Unit& c : word)
      if (c == 'Y') c = 'y';
  }

  // Stems `word`, the lower-cased word of three or more units, in place.
  static void Stem(Text& word) {
    if (word.size() <= 6) {  // the longest exception has six letters
      const int found = Find(word, kExceptions, kExceptionsByLast, true);
      if (found >= 0) {
        const std::string_view stem = kExceptions[static_cast<std::size_t>(found)].second;
        word.assign(stem.begin(), stem.end());
        return;
      }
    }

    std::size_t apostrophes = 0;
    while (apostrophes < word.size() && word[apostrophes] == '\'') ++apostrophes;
    if (apostrophes == word.size()) return;  // the lower-cased word unchanged
    word.erase(0, apostrophes);

    // Consonantal y: first letter, and any y after a vowel (as marked so far).
    if (word[0] == 'y') word[0] = 'Y';
    for (std::size_t i = 1; i < word.size(); ++i)
      if (word[i] == 'y' && IsVowel(word[i - 1])) word[i] = 'Y';

    const std::size_t r1 = RegionOne(word);
    const std::size_t r2 = Region(word, r1);

    Step0(word);
    Step1a(word);
    if (Find(word, kStopAfterStep1a, kStopByLast, true) >= 0) {
      Restore(word);
      return;
    }
    Step1b(word, r1);
    Step1c(word);
    Step2(word, r1);
    Step3(word, r1, r2);
    Step4(word, r2);
    Step5(word, r1, r2);
    Restore(word);
  }
};

}  // namespace

std::string Stemmer::Stem(std::string_view word) {
  // ASCII words (nearly all) are lower-cased in one pass and stemmed as bytes.
  // Every rule reads letters or apostrophes: a word of neither (a number, a
  // date, a mark) stems to itself.
  std::string lowered(word.size(), '\0');
  bool ascii = true;
  bool rules_apply = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    ascii &= static_cast<unsigned char>(word[i]) < 0x80;
    lowered[i] = AsciiLower(word[i]);
    rules_apply |= IsAsciiLower(lowered[i]) || lowered[i] == '\'';
  }
  if (ascii) {
    // Past the apostrophes it drops from the front, every rule reads the
    // word's end: one that ends in neither a letter nor an apostrophe (a
    // number, an identifier) is left as it is.
    const bool ends_in_rule = lowered.size() >= 3 && (IsAsciiLower(lowered.back()) || lowered.back() == '\'' ||
                                                      lowered.front() == '\'');
    if (rules_apply && ends_in_rule) Porter2<std::string>::Stem(lowered);
    return lowered;
  }
  // So does a word of other characters whose lowering leaves every one as
  // it is and gives no letter a to z (a mark with its number, a symbol):
  // told from its characters, without a copy in UTF-16.
  bool settled = true;
  for (std::size_t position = 0; settled && position < word.size();) {
    const auto byte = static_cast<unsigned char>(word[position]);
    if (byte < 0x80) {
      // Lowering changes no ASCII character but A to Z.
      settled = !IsAsciiLetter(static_cast<char>(byte)) && byte != '\'';
      ++position;
      continue;
    }
    const char32_t cp = DecodeUtf8(word, position);
    const bool letter = cp >= U'a' && cp <= U'z';
    settled = cp != kReplacementCharacter && cp <= 0xFFFF && !letter && cp != U'\'' &&
              ToLowerInvariant(static_cast<char16_t>(cp)) == static_cast<char16_t>(cp);
  }
  if (settled) return std::string(word);
  std::u16string stem = ToUtf16(word);
  for (char16_t& unit : stem) unit = ToLowerInvariant(unit);
  if (stem.size() >= 3) Porter2<std::u16string>::Stem(stem);
  return FromUtf16(stem);
}

}  // namespace kiv
