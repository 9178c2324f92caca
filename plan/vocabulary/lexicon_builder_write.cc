// Writing the lexicon file and its digest.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace kiv {
namespace {

void WriteString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// A map's entries by key in code-point order (UTF-8 byte order), which the
// lexicon's own UTF-16 order matches except between characters above U+FFFF
// and those from U+E000 to U+FFFF.
void WriteMap(std::string& out, const Lexicon::WordTable& map) {
  std::vector<Lexicon::WordTable::Entry> entries(map.begin(), map.end());
  const auto by_code_point = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(entries.begin(), entries.end(), by_code_point))
    std::sort(entries.begin(), entries.end(), by_code_point);
  out.push_back('{');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out.push_back(',');
    WriteString(out, entries[i].first);
    out += ":[";
    const Lexicon::WordTable::List& words = entries[i].second;
    for (std::size_t j = 0; j < words.size(); ++j) {
      if (j > 0) out.push_back(',');
      WriteString(out, words[j]);
    }
    out.push_back(']');
  }
  out.push_back('}');
}

struct Member {
  std::string_view name;
  std::string_view text;                                 // a constant string, or
  const Lexicon::WordTable& (Lexicon::*map)() const;     // a map
};

// The ten members in code-point order of their names (the golden text of
// the empty lexicon shows the order).
constexpr std::array<Member, 10> kMembers = {{
    {"attribution", LexiconBuilder::kAttribution, nullptr},
    {"derivation", {}, &Lexicon::Derivation},
    {"kept", LexiconBuilder::kKept, nullptr},
    {"licence", LexiconBuilder::kLicence, nullptr},
    {"noun_synsets", {}, &Lexicon::NounSynsets},
    {"source", LexiconBuilder::kSource, nullptr},
    {"synset_nouns", {}, &Lexicon::SynsetNouns},
    {"synset_verbs", {}, &Lexicon::SynsetVerbs},
    {"verb_forms", {}, &Lexicon::VerbForms},
    {"verb_synsets", {}, &Lexicon::VerbSynsets},
}};

}  // namespace

std::string LexiconBuilder::Serialise(const Lexicon* lexicon) {
  if (lexicon == nullptr) throw Error(ErrorKind::kArgument, "lexicon: a lexicon is required");
  std::size_t estimate = 1024;
  for (const Member& member : kMembers)
    if (member.map != nullptr) estimate += (lexicon->*member.map)().size() * 48;
  std::string out;
  out.reserve(estimate);
  out.push_back('{');
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    if (i > 0) out.push_back(',');
    WriteString(out, kMembers[i].name);
    out.push_back(':');
    if (kMembers[i].map != nullptr) {
      WriteMap(out, (lexicon->*kMembers[i].map)());
    } else {
      WriteString(out, kMembers[i].text);
    }
  }
  out += "}\n";
  return out;
}

std::string LexiconBuilder::Sha256(std::string_view text) { return Sha256Hex(text); }

}  // namespace kiv
