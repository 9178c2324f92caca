// The session wire's documents: the JSON that carries a conversation
// between plan calls. The session context each reply returns and the next
// request gives back, the pending answer it may hold, the guidance written
// with each step, and the plan document that is the reply's "result".
//
// Writing: every object's members in ordinal order of their names (the
// order below), lists of text as arrays of strings, maps as objects in
// ordinal order of their keys, numbers as integers; compact, escaped as the
// plan reply is (the JsonWriter passed in).
//
// Reading is strict and reports the first bad member as kiv::Error
// (kArgument) whose message names its path and the expected kind, e.g.
// "context.max_hops is a whole number, zero or more". A member is looked up
// by its exact name; of a repeated member the later one counts; an absent
// or null member takes its fallback. Reading stops at the first error and
// returns nothing partly read. Writers do not fail on what the records can
// hold. All functions are re-entrant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/guidance.h"
#include "plan/selection/selection.h"
#include "plan/session/session_context.h"
#include "plan/session/turn_plan.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/text.h"

namespace kiv {
namespace SessionWire {

// ---- Documents ----

// The session context read from its JSON (path "context"). Members are
// checked in a fixed order, so the first bad one is the one reported:
// pending_turn, offered, offered_for, offered_tool, max_hops, returned_by,
// returned, max_rephrase, ask_to_rephrase, unread_asked, pending, values.
// A value without a source gets "typed".
SessionContext ReadContext(const JsonValue& value);
// Writes the context object; "pending" is null without a pending answer. A
// null context raises kiv::Error (kArgument) naming "context".
void WriteContext(JsonWriter& out, const SessionContext* context);

// A selection read from its JSON at `path`: tool, missing, candidates,
// arguments, sources, rewrites, decided_by, question, confirm, instruction
// and its chain; everything else takes the defaults of a new selection
// ("verdict" follows from the rest and is not read).
Selection ReadSelection(const JsonValue& value, std::string_view path = "selection");
// Writes the selection object. A null selection raises kiv::Error
// (kArgument) naming "selection".
void WriteSelection(JsonWriter& out, const Selection* selection);

// Writes the guidance object (never read). A null guidance raises
// kiv::Error (kArgument) naming "guidance".
void WriteGuidance(JsonWriter& out, const Guidance* guidance);

// Writes the members of the plan document, without "context", into the
// object `out` has open; the caller appends "context" and closes it. A null
// plan raises kiv::Error (kArgument) naming "plan".
void Document(JsonWriter& out, const TurnPlan* plan);

// ---- Reading members of an object at `path` ----

// The value is of the kind, else "<path> is a JSON <kind>, not <kind>"
// (booleans named "true" and "false").
void Expect(const JsonValue& value, JsonKind kind, std::string_view path);
// A string; fallback "".
std::string Text(const JsonValue& object, std::string_view name, std::string_view path);
// An array of strings; fallback empty.
std::vector<std::string> Texts(const JsonValue& object, std::string_view name,
                               std::string_view path);
// An object of strings, ordered by name; fallback empty.
OrdinalMap<std::string> Map(const JsonValue& object, std::string_view name,
                            std::string_view path);
// A whole number (no fraction or exponent) from 0 to 2^31 - 1.
int Count(const JsonValue& object, std::string_view name, std::string_view path, int fallback);
// true or false.
bool Switch(const JsonValue& object, std::string_view name, std::string_view path, bool fallback);
// A string's text, a number's JSON text as written, "true" or "false";
// nothing for null, arrays and objects.
std::optional<std::string> Scalar(const JsonValue& value);

// ---- Writing values ----

void Array(JsonWriter& out, const std::vector<std::string>& texts);
void Numbers(JsonWriter& out, const std::vector<int>& numbers);
void Map(JsonWriter& out, const OrdinalMap<std::string>& map);

}  // namespace SessionWire
}  // namespace kiv
