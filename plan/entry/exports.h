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
// What the call builds from the request's catalogue, vocabulary, lexicon
// and options is kept for later calls with the same inputs (see
// cache_limits.h, kept_lexicons.h and kept_planners.h); no reply depends on
// whether it was kept. Nothing made from the prompt, the session context or
// a reported call is kept.
//
// Errors: kiv::Error with the kind and message of the first failed check.
// Re-entrant: calls on any number of threads share what is kept.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

class JsonValue;

namespace Exports {

// The plan document with its context, as compact JSON text escaped as the
// plan reply is.
std::string Answer(std::string_view request);

// Drops everything kept between calls; calls under way keep what they use
// until they end.
void ForgetKept();

// The member's string, or "" when it is absent or not a string.
std::string Text(const JsonValue& object, std::string_view name);

}  // namespace Exports
}  // namespace kiv
