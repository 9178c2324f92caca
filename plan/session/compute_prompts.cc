/*
 * Turns a compute request into prompts. ComputeRequest trims the instruction, infers or checks the
 * result type against the built-in pack and records a pack digest. Build then refuses a pack whose
 * digest differs, summarises the sources' JSON results as a schema with SchemaOf, and fills the
 * pack's user template through Fill. ResultTypeOf infers the type by splitting the instruction
 * into Words and testing the pack's phrases with Holds. Shape merges every value seen at one place
 * of the sources and renders the merged form as JSON text.
 */
#include "plan/session/compute_prompts.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv {
namespace {

Error ArgumentError(std::string_view name, const std::string& message) {
  return Error(ErrorKind::kArgument, std::string(name) + ": " + message);
}

// The ellipsis character. In a phrase it splits the words into groups that may have other words
// between them.
constexpr char16_t kGapUnit = u'\u2026';

// Everything seen at one place of the sources, merged.
struct Shape {
  // The scalar kinds seen here, such as number and string.
  OrdinalSet scalars;
  // Set once any object is seen here, even an empty one, so {} renders as {}.
  std::optional<OrdinalMap<std::unique_ptr<Shape>>> fields;
  bool array = false;
  // Merges every item of every array seen here. It stays null if all those arrays were empty,
  // which renders as [].
  std::unique_ptr<Shape> element;

  void Add(const JsonValue& value) {
    switch (value.kind()) {
      case JsonKind::kObject:
        if (!fields) fields.emplace();
        for (const JsonMember& member : value.members()) {
          std::unique_ptr<Shape>& field = (*fields)[member.name];
          if (!field) field = std::make_unique<Shape>();
          field->Add(member.value);
        }
        break;
      case JsonKind::kArray:
        array = true;
        for (const JsonValue& item : value.items()) {
          if (!element) element = std::make_unique<Shape>();
          element->Add(item);
        }
        break;
      case JsonKind::kString: scalars.insert("string"); break;
      case JsonKind::kNumber: scalars.insert("number"); break;
      case JsonKind::kBoolean: scalars.insert("boolean"); break;
      case JsonKind::kNull: scalars.insert("null"); break;
    }
  }

  // JSON nesting is at most 64 levels, so the recursion is bounded.
  void Render(std::string& out) const {
    // When more than one of scalars, object and array were seen, they are wrapped in one_of: a
    // place seen as 3 and as {"a":true} renders {"one_of":["number",{"a":"boolean"}]}.
    const int kinds = (scalars.empty() ? 0 : 1) + (fields ? 1 : 0) + (array ? 1 : 0);
    if (kinds > 1) out += "{\"one_of\":[";
    bool first = true;
    auto separate = [&] {
      if (!first && kinds > 1) out += ',';
      first = false;
    };
    if (!scalars.empty()) {
      separate();
      std::string joined;
      // Scalar kinds are joined with |, in the set's order.
      for (const std::string& kind : scalars) joined += (joined.empty() ? "" : "|") + kind;
      Compute::AppendString(out, joined);
    }
    if (fields) {
      separate();
      out += '{';
      bool first_field = true;
      for (const auto& [name, shape] : *fields) {
        if (!first_field) out += ',';
        first_field = false;
        Compute::AppendString(out, name);
        out += ':';
        shape->Render(out);
      }
      out += '}';
    }
    if (array) {
      separate();
      out += '[';
      if (element) element->Render(out);
      out += ']';
    }
    if (kinds > 1) out += "]}";
  }
};

const PromptPack& PackOr(const PromptPack* pack) { return pack ? *pack : PromptPack::Default(); }

}  // namespace

// The result type is checked against the built-in pack, whichever digest is given. An empty result
// type is inferred from the instruction, and an empty digest becomes the built-in pack's digest.
ComputeRequest::ComputeRequest(std::string_view instruction, std::vector<ComputeSource> sources,
                               std::string_view result_type, std::string_view prompt_pack_digest) {
  std::string_view trimmed = TrimWhiteSpace(instruction);
  if (trimmed.empty()) throw ArgumentError("instruction", "a compute request needs an instruction");
  instruction_ = std::string(trimmed);
  sources_ = std::move(sources);
  const PromptPack& pack = PromptPack::Default();
  result_type_ = result_type.empty() ? Compute::ResultTypeOf(instruction_, &pack)
                                     : std::string(result_type);
  if (std::find(pack.ResultTypes.begin(), pack.ResultTypes.end(), result_type_) ==
      pack.ResultTypes.end()) {
    std::string types;
    for (const std::string& type : pack.ResultTypes) types += (types.empty() ? "" : ", ") + type;
    throw ArgumentError("resultType", "result type '" + result_type_ + "' is not one of " + types);
  }
  prompt_pack_digest_ = prompt_pack_digest.empty() ? pack.Digest : std::string(prompt_pack_digest);
}

namespace Compute {

std::string SchemaOf(const std::vector<ComputeSource>& sources) {
  OrdinalMap<std::unique_ptr<Shape>> keyed;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ComputeSource& source = sources[i];
    const std::string count = std::to_string(i + 1);
    // An unnamed source is keyed by its 1-based position, so a second source without a name
    // becomes source_2. A named source equal to such a key also counts as a duplicate.
    const std::string key = source.Name.empty() ? "source_" + count : source.Name;
    if (keyed.count(key)) throw ArgumentError("sources", "two sources are keyed '" + key + "'");
    std::optional<JsonDocument> document;
    try {
      document.emplace(JsonDocument::Parse(source.ResultJson));
    } catch (const Error&) {
      throw ArgumentError("sources",
                          "source " + count + " ('" + key + "') is not a JSON result");
    }
    auto shape = std::make_unique<Shape>();
    shape->Add(document->root());
    keyed.emplace(key, std::move(shape));
  }
  std::string out = "{";
  bool first = true;
  // Sources are written in the map's key order, not in the order they were given.
  for (const auto& [key, shape] : keyed) {
    if (!first) out += ',';
    first = false;
    AppendString(out, key);
    out += ':';
    shape->Render(out);
  }
  out += '}';
  return out;
}

ComputePrompt Build(const ComputeRequest& request, const PromptPack* pack_or_null) {
  const PromptPack& pack = PackOr(pack_or_null);
  // A request built against one pack cannot be rendered with another pack.
  if (request.PromptPackDigest() != pack.Digest)
    throw ArgumentError("request", "the request was made against pack " +
                                       request.PromptPackDigest() + ", and this pack is " +
                                       pack.Digest);
  ComputePrompt prompt;
  prompt.Schema = SchemaOf(request.Sources());
  prompt.System = pack.System;
  prompt.User = Fill(pack.UserTemplate, {{"instruction", request.Instruction()},
                                         {"result_type", request.ResultType()},
                                         {"schema", prompt.Schema}});
  prompt.ResultType = request.ResultType();
  prompt.PromptPackDigest = pack.Digest;
  return prompt;
}

// Replaces each {name} whose name is a field with that field's value. Unknown names and unclosed
// braces are copied as they stand, and inserted values are not scanned again. With instruction
// "sum", "{x} {instruction}" gives "{x} sum".
std::string Fill(std::string_view text, const std::map<std::string, std::string, OrdinalLess>& fields) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '{') {
      const std::size_t close = text.find('}', at + 1);
      if (close != std::string_view::npos) {
        auto field = fields.find(text.substr(at + 1, close - at - 1));
        if (field != fields.end()) {
          out += field->second;
          at = close + 1;
          continue;
        }
      }
    }
    out += text[at++];
  }
  return out;
}

void AppendString(std::string& builder, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  builder += '"';
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      builder += "\\u00";
      builder += kHex[byte >> 4];
      builder += kHex[byte & 15];
    } else if (c == '"' || c == '\\') {
      builder += '\\';
      builder += c;
    } else {
      builder += c;
    }
  }
  builder += '"';
}

// Splits text into lower-case words of letters and digits; every other character ends a word, so
// "Total, by Month" gives total, by, month. An ellipsis becomes a separate Gap word.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // A plain character: its letters and digits are the ASCII ones.
      ++i;
      if (byte >= 'A' && byte <= 'Z') word += static_cast<char>(byte - 'A' + 'a');
      else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) word += static_cast<char>(byte);
      else flush();
      continue;
    }
    const char32_t cp = DecodeUtf8(text, i);
    // Characters beyond the Basic Multilingual Plane only end a word.
    if (cp >= 0x10000) {
      flush();  // two surrogate units, neither a letter nor a digit
      continue;
    }
    const auto unit = static_cast<char16_t>(cp);
    if (unit == kGapUnit) {
      flush();
      words.emplace_back(Gap);
    } else if (IsLetterOrDigit(unit)) {
      AppendUtf8(word, ToLowerInvariant(unit));
    } else {
      flush();
    }
  }
  flush();
  return words;
}

// Splits the phrase's words into groups at each Gap. Each group must appear contiguously in words,
// after the point where the previous group ended. The phrase "sum … per" against sum, of, sales,
// per, month finds sum at 0 and per at 3, so it holds. A phrase with no words never holds.
bool Holds(const std::vector<std::string>& words, std::string_view phrase) {
  std::vector<std::vector<std::string>> groups(1);
  for (std::string& word : Words(phrase)) {
    if (word == Gap) groups.emplace_back();
    else groups.back().push_back(std::move(word));
  }
  std::size_t at = 0;
  bool any = false;
  for (const std::vector<std::string>& group : groups) {
    if (group.empty()) continue;
    any = true;
    bool found = false;
    for (; at + group.size() <= words.size(); ++at) {
      if (std::equal(group.begin(), group.end(), words.begin() + static_cast<std::ptrdiff_t>(at))) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    at += group.size();
  }
  return any;
}

std::string ResultTypeOf(std::string_view instruction, const PromptPack* pack_or_null) {
  const PromptPack& pack = PackOr(pack_or_null);
  const std::vector<std::string> words = Words(instruction);
  // This order sets precedence: an instruction matching both a table phrase and a number phrase is
  // a table. Types with no phrases are skipped, and if nothing matches the result is text.
  for (std::string_view type : {"table", "number[]", "number"}) {
    auto phrases = pack.ResultTypeWords.find(type);
    if (phrases == pack.ResultTypeWords.end()) continue;
    for (const std::string& phrase : phrases->second)
      if (Holds(words, phrase)) return std::string(type);
  }
  return "text";
}

}  // namespace Compute
}  // namespace kiv
