// Reading a lexicon from its JSON file.
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <simdjson.h>

#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/text.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {
namespace {

// The whole file, with room behind the text for simdjson's padding so that
// parsing needs no copy of it.
std::string ReadWholeFile(const std::string& path) {
  return ReadRegularFileWithStatus(path, "lexicon", kMaxReadBytes, simdjson::SIMDJSON_PADDING).Bytes;
}

[[noreturn]] void Refuse(const std::string& pointer, std::string_view reason) {
  if (pointer.empty()) throw Error(ErrorKind::kJsonReading, std::string(reason));
  throw Error(ErrorKind::kJsonReading, pointer + ": " + std::string(reason));
}

// An object mapping a word to an array of strings. Null reads as an empty
// map, a null list as an empty list; of repeated keys the last wins.
Lexicon::WordMap ReadWordMap(const JsonValue& value, const std::string& pointer) {
  Lexicon::WordMap map;
  if (value.is_null()) return map;
  if (!value.is_object()) Refuse(pointer, "expected an object of word lists");
  for (const JsonMember& member : value.members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    std::vector<std::string> words;
    if (!member.value.is_null()) {
      if (!member.value.is_array()) Refuse(at, "expected an array of strings");
      words.reserve(member.value.items().size());
      for (std::size_t i = 0; i < member.value.items().size(); ++i) {
        const JsonValue& item = member.value.items()[i];
        if (!item.is_string()) Refuse(JsonPointerChild(at, i), "expected a string");
        words.push_back(item.string());
      }
    }
    map.insert_or_assign(member.name, std::move(words));
  }
  return map;
}

using Setter = void (Lexicon::*)(Lexicon::WordMap);

struct MapMember {
  std::string_view name;
  Setter set;
};

constexpr std::array<MapMember, 6> kMapMembers{{
    {"derivation", &Lexicon::SetDerivation},
    {"verb_synsets", &Lexicon::SetVerbSynsets},
    {"synset_verbs", &Lexicon::SetSynsetVerbs},
    {"noun_synsets", &Lexicon::SetNounSynsets},
    {"synset_nouns", &Lexicon::SetSynsetNouns},
    {"verb_forms", &Lexicon::SetVerbForms},
}};

// The common case, a well-formed lexicon file, read straight from simdjson's
// DOM into the lexicon's arena and tables: no document model. Anything else (bad JSON, a null or non-object document, a
// member of the wrong shape) returns null, and the caller reads the text
// again the careful way for its exact error.
std::unique_ptr<Lexicon> FromDom(simdjson::dom::object root, std::size_t text_size);

std::unique_ptr<Lexicon> ReadWellFormed(std::string_view json);

// `text` holds the JSON; simdjson copies it only when its capacity leaves too
// little padding behind it.
std::unique_ptr<Lexicon> ReadWellFormed(const std::string& text) {
  // A leading byte-order mark, which the JSON reader passes over, is passed
  // over here too (the text behind it read from a copy).
  if (WithoutByteOrderMark(text).size() != text.size()) return ReadWellFormed(WithoutByteOrderMark(text));
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) return nullptr;
  simdjson::dom::object root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return nullptr;
  return FromDom(root, text.size());
}

std::unique_ptr<Lexicon> ReadWellFormed(std::string_view json) {
  json = WithoutByteOrderMark(json);
  simdjson::dom::parser parser;
  if (parser.allocate(json.size(), kMaxJsonDepth) != simdjson::SUCCESS) return nullptr;
  simdjson::dom::object root;
  if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) return nullptr;
  return FromDom(root, json.size());
}

}  // namespace

class LexiconText {
 public:
  static std::unique_ptr<Lexicon> FromDom(simdjson::dom::object root, std::size_t text_size) {
    // Of repeated member names the last counts.
    std::array<simdjson::dom::element, kMapMembers.size()> found{};
    std::array<bool, kMapMembers.size()> present{};
    for (simdjson::dom::key_value_pair field : root) {
      for (std::size_t i = 0; i < kMapMembers.size(); ++i) {
        if (field.key == kMapMembers[i].name) {
          found[i] = field.value;
          present[i] = true;
        }
      }
    }
    auto lexicon = std::make_unique<Lexicon>();
    // No word is longer than its quoted text, so the text's size bounds the
    // arena's characters; a word place takes at least four bytes of text.
    WordArena& words = lexicon->words_;
    words.Reserve(text_size, text_size / 4);
    constexpr std::array<WordTable Lexicon::*, kMapMembers.size()> kTables = {
        &Lexicon::derivation_,   &Lexicon::verb_synsets_, &Lexicon::synset_verbs_,
        &Lexicon::noun_synsets_, &Lexicon::synset_nouns_, &Lexicon::verb_forms_};
    for (std::size_t i = 0; i < kMapMembers.size(); ++i) {
      if (!present[i] || found[i].is_null()) continue;
      simdjson::dom::object object;
      if (found[i].get(object) != simdjson::SUCCESS) return nullptr;
      WordTable::Builder table(&lexicon->words_);
      table.Reserve(object.size(), object.size() * 2);
      for (simdjson::dom::key_value_pair entry : object) {
        table.Begin(words.Add(entry.key));
        if (entry.value.is_null()) continue;
        simdjson::dom::array array;
        if (entry.value.get(array) != simdjson::SUCCESS) return nullptr;
        for (simdjson::dom::element item : array) {
          std::string_view word;
          if (item.get(word) != simdjson::SUCCESS) return nullptr;
          table.Add(words.Add(word));
        }
      }
      (*lexicon).*kTables[i] = table.Finish();
    }
    words.Trim();
    return lexicon;
  }
};

namespace {

std::unique_ptr<Lexicon> FromDom(simdjson::dom::object root, std::size_t text_size) {
  return LexiconText::FromDom(root, text_size);
}

}  // namespace

std::unique_ptr<Lexicon> Lexicon::Read(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  if (std::unique_ptr<Lexicon> lexicon = ReadWellFormed(text)) return lexicon;
  return ReadText(text, path);
}

std::unique_ptr<Lexicon> Lexicon::ReadPadded(const std::string& json, std::string_view path) {
  if (std::unique_ptr<Lexicon> lexicon = ReadWellFormed(json)) return lexicon;
  return ReadText(json, path);
}

std::unique_ptr<Lexicon> Lexicon::ReadText(std::string_view json, std::string_view path) {
  if (std::unique_ptr<Lexicon> lexicon = ReadWellFormed(json)) return lexicon;
  // A file emptied (or caught mid-rewrite) is named as the lexicon, as a
  // null one is, not as some text that is not JSON.
  if (json.find_first_not_of(" \t\n\r") == std::string_view::npos)
    throw Error(ErrorKind::kArgument, "the lexicon at '" + std::string(path) + "' is empty");
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  if (root.is_null()) {
    throw Error(ErrorKind::kArgument,
                "the lexicon at '" + std::string(path) + "' could not be read");
  }
  if (!root.is_object()) Refuse("", "the lexicon must be a JSON object");
  auto lexicon = std::make_unique<Lexicon>();
  for (const MapMember& map : kMapMembers) {
    // Find gives the last of repeated members.
    if (const JsonValue* value = root.Find(map.name)) {
      (lexicon.get()->*map.set)(ReadWordMap(*value, JsonPointerChild("", map.name)));
    }
  }
  return lexicon;
}

}  // namespace kiv
