#include "plan/vocabulary/stemmer.h"

#include <array>
#include <utility>

#include "plan/vocabulary/text.h"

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

  static void Step0(Text& word) {
    for (std::string_view suffix :
         {std::string_view("'s'"), std::string_view("'s"), std::string_view("'")}) {
      if (EndsWith(word, suffix)) {
        Drop(word, suffix.size());
        return;
      }
    }
  }

  static void Step1a(Text& word) {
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
    if (word.empty()) return;
    const Unit last = word.back();
    for (const auto& [suffix, replacement] : kStep2Suffixes) {
      if (static_cast<Unit>(suffix.back()) != last || !EndsWith(word, suffix)) continue;
      if (!InRegion(word, suffix.size(), r1)) return;
      const std::size_t before = word.size() - suffix.size();
      if (suffix == "ogi") {
        if (before > 0 && word[before - 1] == 'l') Replace(word, suffix.size(), replacement);
      } else if (suffix == "li") {
        if (before > 0 && In(kLiEndings, word[before - 1])) Replace(word, suffix.size(), "");
      } else {
        Replace(word, suffix.size(), replacement);
      }
      return;
    }
  }

  static void Step3(Text& word, std::size_t r1, std::size_t r2) {
    if (word.empty()) return;
    const Unit last = word.back();
    for (const auto& [suffix, replacement] : kStep3Suffixes) {
      if (static_cast<Unit>(suffix.back()) != last || !EndsWith(word, suffix)) continue;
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
    if (word.empty()) return;
    const Unit last = word.back();
    for (std::string_view suffix : kStep4Suffixes) {
      if (static_cast<Unit>(suffix.back()) != last || !EndsWith(word, suffix)) continue;
      if (InRegion(word, suffix.size(), r2)) Drop(word, suffix.size());
      return;
    }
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
      for (const auto& [exception, stem] : kExceptions) {
        if (Equals(word, exception)) {
          word.assign(stem.begin(), stem.end());
          return;
        }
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
    for (std::string_view stop : kStopAfterStep1a) {
      if (Equals(word, stop)) {
        Restore(word);
        return;
      }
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
  if (word.empty()) return std::string();
  bool ascii = true;
  for (char c : word)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) {
    std::string stem = AsciiLower(word);
    if (stem.size() >= 3) Porter2<std::string>::Stem(stem);
    return stem;
  }
  std::u16string stem = ToUtf16(word);
  for (char16_t& unit : stem) unit = ToLowerInvariant(unit);
  if (stem.size() >= 3) Porter2<std::u16string>::Stem(stem);
  return FromUtf16(stem);
}

}  // namespace kiv
