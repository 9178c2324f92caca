// Compute requests and prompts. A calculation step of a plan becomes a
// validated ComputeRequest (instruction, the tool results it draws on, the
// result type, the digest of the pack it is made against), and a request
// becomes the two prompt texts for the model (ComputePrompt): the pack's
// system prompt and its user template filled with the instruction, the
// result type and a schema of the data (the JSON shape of every source, with
// field names and kinds, never a value). ResultTypeOf decides an
// instruction's result type from the pack's phrases; the turn planner uses it.
//
// Everything here is stateless and thread-safe. Faults raise kiv::Error of
// kind kArgument, with the argument's name leading the message
// ("sources: two sources are keyed 'x'").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plan/session/compute_pack.h"

namespace kiv {

// One input of a calculation: a tool's result as JSON text, keyed in the
// schema by Name, or by "source_" and its one-based position when unnamed.
struct ComputeSource {
  std::string Tool;
  std::string ResultJson;
  std::string Name;
};

class ComputeRequest {
 public:
  // Trims and checks the instruction, copies the sources, fills an empty
  // result type from the instruction's words (built-in pack) and checks it
  // against the built-in pack's result types, and fills an empty digest with
  // the built-in pack's.
  ComputeRequest(std::string_view instruction, std::vector<ComputeSource> sources,
                 std::string_view result_type, std::string_view prompt_pack_digest);

  const std::string& Instruction() const { return instruction_; }
  const std::vector<ComputeSource>& Sources() const { return sources_; }
  const std::string& ResultType() const { return result_type_; }
  const std::string& PromptPackDigest() const { return prompt_pack_digest_; }

 private:
  std::string instruction_;
  std::vector<ComputeSource> sources_;
  std::string result_type_;
  std::string prompt_pack_digest_;
};

struct ComputePrompt {
  std::string System;
  std::string User;
  std::string ResultType;
  std::string Schema;
  std::string PromptPackDigest;
};

struct TurnPlan;
struct PlanItem;

namespace Compute {

// The request for a calculation step of `plan`, once the steps it reads have
// run: `results` maps a step index to that step's JSON result, `names`
// (optional) a step index to the key its result takes in the schema. A
// source is keyed by the tool of the step it reads. Raises for a missing
// plan or results, a step that is no computation, a source step without a
// result, and a source index that names no step of the plan.
ComputeRequest RequestFor(const TurnPlan* plan, const PlanItem* step,
                          const std::map<int, std::string>* results,
                          const std::map<int, std::string>* names = nullptr);

// The word that stands for any run of words inside a phrase ("list … above").
inline constexpr std::string_view Gap = "\xE2\x80\xA6";  // U+2026

// The compact schema text of the sources: {"key":shape,...} in ordinal key
// order. Raises on a repeated key or a result that is not JSON.
std::string SchemaOf(const std::vector<ComputeSource>& sources);

// The prompt for a request; with no pack (null) the built-in pack. The
// request must have been made against this pack's digest.
ComputePrompt Build(const ComputeRequest& request, const PromptPack* pack = nullptr);

// Replaces each "{name}" whose name is in `fields`; everything else stays.
std::string Fill(std::string_view template_text, const std::map<std::string, std::string, OrdinalLess>& fields);

// Appends `value` as a JSON string: controls as \u and lower-case hex, quote
// and backslash escaped, every other character as it is.
void AppendString(std::string& builder, std::string_view value);

// "table", "number[]", "number" (tried in that order) or "text".
std::string ResultTypeOf(std::string_view instruction, const PromptPack* pack = nullptr);

// Runs of letters and decimal digits, lowered; each "…" is a word of its own.
std::vector<std::string> Words(std::string_view text);

// Whether the words hold the phrase's word groups in order, side by side
// within a group, anything between groups.
bool Holds(const std::vector<std::string>& words, std::string_view phrase);

}  // namespace Compute
}  // namespace kiv
