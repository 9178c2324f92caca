// The builder's text operations: XML entity references and Unicode default
// lower-casing. Categories and simple case mappings come from utf8proc, the
// library's one source of Unicode data.
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace kiv {
namespace {

struct Entity {
  std::string_view reference;
  char character;
};

constexpr std::array<Entity, 5> kEntities = {{
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

utf8proc_category_t CategoryOf(char32_t cp) {
  return static_cast<utf8proc_category_t>(utf8proc_category(static_cast<utf8proc_int32_t>(cp)));
}

bool IsCased(char32_t cp) {
  const utf8proc_category_t category = CategoryOf(cp);
  return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL ||
         category == UTF8PROC_CATEGORY_LT;
}

// The punctuation that Unicode's Word_Break rules let sit inside a word
// (MidLetter, MidNumLet, Single_Quote), which case mapping looks through.
constexpr std::array<char32_t, 16> kIgnorablePunctuation = {
    0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x05F4, 0x2018, 0x2019,
    0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};

bool IsCaseIgnorable(char32_t cp) {
  switch (CategoryOf(cp)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return std::find(kIgnorablePunctuation.begin(), kIgnorablePunctuation.end(), cp) !=
             kIgnorablePunctuation.end();
  }
}

// Whether a capital sigma at `at` ends a word: a cased letter before it and
// none after it, looking through case-ignorable characters both ways.
bool FinalSigma(const std::vector<char32_t>& text, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && IsCaseIgnorable(text[before - 1])) --before;
  if (before == 0 || !IsCased(text[before - 1])) return false;
  std::size_t after = at + 1;
  while (after < text.size() && IsCaseIgnorable(text[after])) ++after;
  return after == text.size() || !IsCased(text[after]);
}

}  // namespace

std::string LexiconBuilder::Unescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const auto entity = std::find_if(kEntities.begin(), kEntities.end(), [&](const Entity& e) {
        return text.substr(i, e.reference.size()) == e.reference;
      });
      if (entity != kEntities.end()) {
        out.push_back(entity->character);
        i += entity->reference.size();
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string LexiconBuilder::Lower(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || IsAsciiUpper(c);
      }))
    return std::string(text);
  std::vector<char32_t> code_points;
  code_points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) code_points.push_back(DecodeUtf8(text, i));
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t cp = code_points[i];
    if (cp < 0x80) {
      out.push_back(AsciiLower(static_cast<char>(cp)));
    } else if (cp == 0x0130) {  // capital I with dot above: i and a combining dot
      AppendUtf8(out, 0x0069);
      AppendUtf8(out, 0x0307);
    } else if (cp == 0x03A3) {
      AppendUtf8(out, FinalSigma(code_points, i) ? 0x03C2 : 0x03C3);
    } else {
      AppendUtf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
  }
  return out;
}

}  // namespace kiv
