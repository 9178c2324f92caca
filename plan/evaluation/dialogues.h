// Scripted dialogues: labelled multi-turn conversations replayed turn by
// turn through the session reader with one session context, without a
// model or a real tool. A held write is confirmed or refused by the next
// turn's words; the follow-up instructions of a split turn are worked off
// one by one; tool chains run against the case's scripted results. Every
// call the replay makes is recorded and traced, each conversation is judged
// against its expected calls ("right", "left", "wrong" or "asked"), and the
// conversations are tallied into a DialogueReport that Check holds against
// a DialogueBaseline and Describe renders as text.
//
// The case file is a JSON object whose "cases" member is an array of case
// objects ("id", "agent", "turns", "agents", "results", "expect", "shape");
// an expected call is an object with "tool" and "arguments" (an object of
// strings). Member names match exactly, unknown members are ignored; a case,
// member or entry given as JSON null counts as absent (a null entry of
// "agents" keeps its position and means the case's agent).
//
// Errors: ReadCases raises kiv::Error (kJsonReading) for text that is not
// JSON, a root that is not an object and a value of the wrong kind, naming
// its JSON pointer; Play raises kArgument for a missing table or visibility
// function and passes on the session reader's errors (no partial report).
// Everything runs on the caller's thread and keeps no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet.h"
#include "plan/session/session_context.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {

class JsonWriter;

// One tool call, expected or made.
struct DialogueCall {
  std::string Tool;
  OrdinalMap<std::string> Arguments;

  bool operator==(const DialogueCall&) const = default;
};

// One scripted conversation.
struct DialogueCase {
  std::string Id;
  // The agent of every turn that Agents does not name.
  std::string Agent;
  std::vector<std::string> Turns;
  // Per turn position, that turn's agent; missing or empty means Agent.
  std::vector<std::string> Agents;
  // What a call returns, keyed by its call key ("t(a=1, b=2)") or by the
  // bare tool name.
  OrdinalMap<std::vector<std::string>> Results;
  // The calls a correct assistant makes, in order.
  std::vector<DialogueCall> Expect;
  std::string Shape;
};

// The replay of one case.
struct DialogueRow {
  DialogueCase Case;
  std::vector<DialogueCall> Calls;
  // "right", "left", "wrong" or "asked".
  std::string Outcome;
  // The first call that broke the expectation was a write.
  bool WrongWrite = false;
  std::vector<std::string> Trace;
};

struct DialogueReport {
  std::int32_t Cases = 0;
  std::int32_t Right = 0;
  // Nothing was expected and nothing was called.
  std::int32_t Left = 0;
  std::int32_t Wrong = 0;
  std::int32_t WrongWrite = 0;
  // The conversation ended before every expected call was made.
  std::int32_t Asked = 0;
  // Distinct chain step calls, counted once per call key within a reading.
  std::int32_t PlanCalls = 0;
  // Never written.
  std::vector<DialogueRow> Rows;

  // (Right + Left) / Cases; 0 without cases.
  double Coverage() const;
};

// The limits a report must keep. A wrong write has no field: its limit is 0.
struct DialogueBaseline {
  // The least number of correct (right or left) conversations.
  std::int32_t MinCorrect = 0;
  // The most wrong conversations.
  std::int32_t MaxWrong = 0;
};

namespace Dialogues {

// The cases of a case file's text; none when "cases" is absent or null.
std::vector<DialogueCase> ReadCases(std::string_view json);

// Plays every case (none when null) and tallies them. Null writes count as
// none; a null host means the shared English default; every session context
// gets `max_hops`. A null table or visibility function raises kArgument
// naming "table" or "visibleTo".
DialogueReport Play(const TermTable* table, const VisibleToFunction* visible_to,
                    const std::vector<DialogueCase>* cases, const OrdinalSet* writes,
                    const HostVocabulary* host, int max_hops);

// Plays one case; `plan_calls` receives its plan-call count.
DialogueRow PlayOne(const TermTable& table, const VisibleToFunction& visible_to,
                    const DialogueCase& played, const OrdinalSet& writes,
                    const HostVocabulary& host, int max_hops, std::int32_t& plan_calls);

// The outcome of a played case; sets the row's WrongWrite.
std::string Judge(const DialogueCase& played, DialogueRow& row, const OrdinalSet& writes);

// The tool names are equal and the two calls hold the same arguments with
// the same values (exact comparisons).
bool Fits(const DialogueCall& made, const DialogueCall& wanted);

// Records a call as made: appended to the row's calls, traced as `how`, a
// blank and the call key, and each argument put at the front of `values`
// (source "call") in ascending name order, so the greatest name ends first.
const DialogueCall& Made(DialogueRow& row, std::vector<ContextValue>& values,
                         const DialogueCall& call, std::string_view how);

// The scripted results of a call: under its call key, else under the bare
// tool name, else none.
std::vector<std::string> ResultsOf(const DialogueCase& played, std::string_view tool,
                                   const OrdinalMap<std::string>& arguments);

// "a=1, b=2" in the map's order; empty for no arguments.
std::string Format(const OrdinalMap<std::string>& arguments);
// The call key: the tool, "(", the formatted arguments and ")".
std::string KeyOf(std::string_view tool, const OrdinalMap<std::string>& arguments);

// One to three words, at least one a yes word (no word for Refuses) and
// every one a yes (no) word or a courtesy word; compared exactly.
bool Confirms(const std::vector<std::string>& said, const VocabularyHarness& harness);
bool Refuses(const std::vector<std::string>& said, const VocabularyHarness& harness);

// The breach sentences, in order: a write called wrongly (limit 0, with or
// without a baseline); with a baseline, correct conversations below its
// floor and wrong conversations above its ceiling. Empty when every limit
// held.
std::vector<std::string> Check(const DialogueReport& report, const DialogueBaseline* baseline);

// The baseline the report exactly meets.
DialogueBaseline BaselineOf(const DialogueReport& report);

// Five summary lines, then each listed conversation (every one with
// `every_case`, else those not ending "right" or "left") with its trace.
std::vector<std::string> Describe(const DialogueReport& report, bool every_case);

// The report without its rows, and the baseline, as JSON objects with the
// members in declaration order.
void WriteJson(JsonWriter& writer, const DialogueReport& report);
void WriteJson(JsonWriter& writer, const DialogueBaseline& baseline);

// A baseline document; absent limits read as 0. Raises kJsonReading naming
// the JSON pointer of a value that is not a limit.
DialogueBaseline ReadBaseline(std::string_view json);

}  // namespace Dialogues
}  // namespace kiv
