// Reading a dialogue case file. JSON null stands for an absent case, member
// or entry, as in the ratchet's case files; every other value of the wrong
// kind is refused with its JSON pointer, so a typing slip in a case file
// cannot quietly become an empty conversation.
#include <utility>

#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/support/json.h"

namespace kiv::Dialogues {
namespace {

using Ratchet::ReadText;
using Ratchet::Refuse;

// A list of strings; a null entry is skipped, or read as "" when the
// position matters (`keep_null`).
std::vector<std::string> ReadTexts(const JsonValue& value, std::string_view pointer,
                                   bool keep_null) {
  // A null list reads as no texts.
  std::vector<std::string> texts;
  if (value.is_null()) return texts;
  if (!value.is_array()) Refuse(pointer, "an array of strings");
  texts.reserve(value.items().size());
  for (std::size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& item = value.items()[i];
    if (item.is_null()) {
      // Agents keeps the null's place as "" so later entries stay aligned with their turns; the
      // turns and result lists drop it instead.
      if (keep_null) texts.emplace_back();
      continue;
    }
    // The pointer names the index, for example "/cases/0/turns/2".
    if (!item.is_string()) Refuse(JsonPointerChild(pointer, i), "a string");
    texts.push_back(item.string());
  }
  return texts;
}

OrdinalMap<std::string> ReadArguments(const JsonValue& value, std::string_view pointer) {
  OrdinalMap<std::string> arguments;
  if (value.is_null()) return arguments;
  // A null argument map reads as none; any other kind that is not an object is refused.
  if (!value.is_object()) Refuse(pointer, "an object of strings");
  for (const JsonMember& member : value.members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    if (member.value.is_null()) {
      // A null value removes an earlier member of the same name, so {"a": "1", "a": null} leaves
      // no a.
      arguments.erase(member.name);
      continue;
    }
    if (!member.value.is_string()) Refuse(at, "a string");
    arguments.insert_or_assign(member.name, member.value.string());
  }
  return arguments;
}

DialogueCall ReadCall(const JsonValue& value, std::string_view pointer) {
  DialogueCall call;
  // The caller skips null entries. A call without a "tool" member keeps an empty tool, and other
  // member names are ignored.
  if (!value.is_object()) Refuse(pointer, "an object");
  for (const JsonMember& member : value.members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    if (member.name == "tool") {
      ReadText(member.value, at, call.Tool);
    } else if (member.name == "arguments") {
      call.Arguments = ReadArguments(member.value, at);
    }
  }
  return call;
}

OrdinalMap<std::vector<std::string>> ReadResults(const JsonValue& value, std::string_view pointer) {
  OrdinalMap<std::vector<std::string>> results;
  if (value.is_null()) return results;
  // A results object maps call keys or bare tool names to lists of strings.
  if (!value.is_object()) Refuse(pointer, "an object of string arrays");
  for (const JsonMember& member : value.members()) {
    if (member.value.is_null()) {
      // A null list removes an earlier entry of the same name rather than storing an empty result.
      results.erase(member.name);
      continue;
    }
    // Null entries inside a result list are dropped.
    results.insert_or_assign(
        member.name, ReadTexts(member.value, JsonPointerChild(pointer, member.name), false));
  }
  return results;
}

DialogueCase ReadCase(const JsonValue& value, std::string_view pointer) {
  DialogueCase read;
  if (!value.is_object()) Refuse(pointer, "an object");
  // Members are matched in document order; a repeated member's last value wins.
  for (const JsonMember& member : value.members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    const JsonValue& v = member.value;
    if (member.name == "id") {
      ReadText(v, at, read.Id);
    } else if (member.name == "agent") {
      ReadText(v, at, read.Agent);
    } else if (member.name == "shape") {
      ReadText(v, at, read.Shape);
    } else if (member.name == "turns") {
      read.Turns = ReadTexts(v, at, false);
    } else if (member.name == "agents") {
      read.Agents = ReadTexts(v, at, true);
    } else if (member.name == "results") {
      read.Results = ReadResults(v, at);
    } else if (member.name == "expect") {
      // A repeated "expect" replaces the earlier one. Null entries are skipped, so the calls that
      // are kept close up in order.
      read.Expect.clear();
      if (v.is_null()) continue;
      if (!v.is_array()) Refuse(at, "an array of calls");
      for (std::size_t i = 0; i < v.items().size(); ++i)
        if (!v.items()[i].is_null())
          read.Expect.push_back(ReadCall(v.items()[i], JsonPointerChild(at, i)));
    }
  }
  return read;
}

}  // namespace

std::vector<DialogueCase> ReadCases(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  // The root is named by the empty pointer.
  if (!root.is_object()) Refuse("", "an object");
  std::vector<DialogueCase> cases;
  const JsonValue* list = root.Find("cases");
  // With "cases" absent or null, there are no cases.
  if (list == nullptr || list->is_null()) return cases;
  if (!list->is_array()) Refuse("/cases", "an array of cases");
  cases.reserve(list->items().size());
  for (std::size_t i = 0; i < list->items().size(); ++i)
    if (!list->items()[i].is_null())
      cases.push_back(ReadCase(list->items()[i], JsonPointerChild("/cases", i)));
  return cases;
}

}  // namespace kiv::Dialogues
