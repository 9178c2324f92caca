/*
 * Reads corpus JSON into RatchetCase records. ReadCases checks that the root is an object, finds
 * "cases" and hands each item, with its JSON pointer, to ReadCase. ReadCase walks the members,
 * filling string fields through ReadText. Refuse throws a kJsonReading error naming the offending
 * pointer.
 */
#include "plan/evaluation/ratchet_case.h"

#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv::Ratchet {
void Refuse(std::string_view pointer, std::string_view expected) {
  throw Error(ErrorKind::kJsonReading,
              std::string(pointer) + ": expected " + std::string(expected));
}

void ReadText(const JsonValue& value, std::string_view pointer, std::string& field) {
  // Null leaves the field as it was, which keeps the default or an earlier member's value.
  if (value.is_null()) return;
  if (!value.is_string()) Refuse(pointer, "a string");
  field = value.string();
}

RatchetCase ReadCase(const JsonValue& value, std::string_view pointer) {
  RatchetCase read;
  if (value.is_null()) return read;
  if (!value.is_object()) Refuse(pointer, "an object");
  // Members are matched in document order; a repeated member's last value wins.
  for (const JsonMember& member : value.members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    const JsonValue& v = member.value;
    if (member.name == "id") {
      ReadText(v, at, read.Id);
    } else if (member.name == "agent") {
      ReadText(v, at, read.Agent);
    } else if (member.name == "query") {
      ReadText(v, at, read.Query);
    } else if (member.name == "label") {
      ReadText(v, at, read.Label);
    } else if (member.name == "shape") {
      ReadText(v, at, read.Shape);
    } else if (member.name == "needs_clarification") {
      // A null here keeps any value set earlier.
      if (v.is_null()) continue;
      if (!v.is_boolean()) Refuse(at, "true or false");
      read.NeedsClarification = v.boolean();
    } else if (member.name == "acceptable") {
      // Cleared before the null test, so a later null "acceptable" empties a list that an earlier
      // one filled.
      read.Acceptable.clear();
      if (v.is_null()) continue;
      if (!v.is_array()) Refuse(at, "an array of strings");
      for (std::size_t i = 0; i < v.items().size(); ++i) {
        const JsonValue& item = v.items()[i];
        // A bad item's pointer carries its index, as in "/cases/2/acceptable/1".
        if (!item.is_string()) Refuse(JsonPointerChild(at, i), "a string");
        read.Acceptable.push_back(item.string());
      }
    } else if (member.name == "arguments") {
      read.Arguments.clear();
      if (v.is_null()) continue;
      if (!v.is_object()) Refuse(at, "an object of strings");
      for (const JsonMember& argument : v.members()) {
        if (!argument.value.is_string())
          Refuse(JsonPointerChild(at, argument.name), "a string");
        // A repeated argument name keeps its last value.
        read.Arguments[argument.name] = argument.value.string();
      }
    }
  }
  return read;
}

std::vector<RatchetCase> ReadCases(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  std::vector<RatchetCase> cases;
  // A root of another kind would read as no cases and pass every check.
  if (!document.root().is_object()) Refuse("", "an object");
  const JsonValue* list = document.root().Find("cases");
  // An absent or null "cases" gives no cases rather than an error.
  if (list == nullptr || list->is_null()) return cases;
  if (!list->is_array()) Refuse("/cases", "an array of cases");
  cases.reserve(list->items().size());
  for (std::size_t i = 0; i < list->items().size(); ++i)
    cases.push_back(ReadCase(list->items()[i], JsonPointerChild("/cases", i)));
  return cases;
}

}  // namespace kiv::Ratchet
