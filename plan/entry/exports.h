// The plan call behind kiv_plan_call: reads the plan request, builds the
// planner and hands the turn to the session wire.
//
// The request's members are read in a fixed order and checked as they are
// read, so the first fault found is the one reported: the JSON text, the
// root object, "catalogue" (present, an object, a readable catalogue, its
// "tools" not null, no tool name twice), "vocabulary", "lexicon",
// "compensable", then "rung", "unread" and "compute" (the planner's
// checks, which also build the term table), and only then "agent"; the
// session members are judged by the session wire. A text member counts only
// when it is a JSON string; absent, null or another type reads as "", which
// takes the member's default. Of a repeated member the later one counts.
//
// Errors: kiv::Error with the kind and message of the first failed check.
// Re-entrant: every call builds its own vocabulary, lexicon and planner.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

class JsonValue;

namespace Exports {

// The plan document with its context, as compact JSON text escaped as the
// plan reply is.
std::string Answer(std::string_view request);

// The member's string, or "" when it is absent or not a string.
std::string Text(const JsonValue& object, std::string_view name);

}  // namespace Exports
}  // namespace kiv
