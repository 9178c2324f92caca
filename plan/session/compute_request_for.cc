// Compute::RequestFor lives apart from the prompt builder so that the
// prompts need nothing of the plan records.
#include "plan/session/compute_prompts.h"
#include "plan/session/turn_plan.h"
#include "plan/support/errors.h"

namespace kiv::Compute {

// Turns a computation step into a ComputeRequest: each index in the step's Sources becomes one
// ComputeSource, in the step's own order, carrying that step's JSON result, the tool of its
// Selection (empty when the step has none) and, when `names` is given and holds the index, its
// key. The argument checks come first. The result lookup precedes the range check, so an index
// missing from `results` is reported as a results fault even when it also lies outside the plan.
// Instruction, result type and digest pass on unchanged to the ComputeRequest constructor.
ComputeRequest RequestFor(const TurnPlan* plan, const PlanItem* step,
                          const std::map<int, std::string>* results,
                          const std::map<int, std::string>* names) {
  if (plan == nullptr) throw Error(ErrorKind::kArgument, "plan: no plan was given");
  if (step == nullptr || !step->Compute || step->Kind != "compute")
    throw Error(ErrorKind::kArgument, "step: the step is no computation");
  if (results == nullptr) throw Error(ErrorKind::kArgument, "results: no results were given");
  std::vector<ComputeSource> sources;
  for (int index : step->Compute->Sources) {
    auto result = results->find(index);
    if (result == results->end())
      throw Error(ErrorKind::kArgument,
                  "results: source step " + std::to_string(index) + " has no result");
    if (index < 0 || static_cast<std::size_t>(index) >= plan->Steps.size())
      throw Error(ErrorKind::kArgument,
                  "plan: source step " + std::to_string(index) + " is no step of the plan");
    const PlanItem& source_step = plan->Steps[static_cast<std::size_t>(index)];
    ComputeSource source;
    source.Tool = source_step.Selection ? source_step.Selection->Tool : std::string();
    source.ResultJson = result->second;
    if (names != nullptr) {
      auto name = names->find(index);
      if (name != names->end()) source.Name = name->second;
    }
    sources.push_back(std::move(source));
  }
  return ComputeRequest(step->Compute->Instruction, std::move(sources), step->Compute->ResultType,
                        step->Compute->PromptPackDigest);
}

}  // namespace kiv::Compute
