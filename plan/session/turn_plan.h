// The plan of one prompt: its steps in order, the calculations some steps
// hand to a model, and the saga of its irreversible steps. The turn planner
// fills a TurnPlan, the session facade adds the saga (Session::SagaOf) and
// the session wire writes it once as the plan document.
//
// Plain mutable records; a plan owns its steps, their calculations and its
// saga. A step's selection is held by shared pointer because the next
// session context may hold the same selection as its pending answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/selection.h"

namespace kiv {

// The calculation of a "compute" step.
struct PlanCompute {
  // The calculation in the user's words.
  std::string Instruction;
  // The indices of the steps whose results it reads.
  std::vector<int> Sources;
  // The type of the result it returns.
  std::string ResultType;
  // The digest of the compute prompt pack it was planned with.
  std::string PromptPackDigest;
};

// One step of a plan.
struct PlanItem {
  // The step's position in the plan, from 0.
  int Index = 0;
  // "tool", "ask", "compute", "decline" or "unread" (Session::ToolStep ...).
  std::string Kind;
  // The instruction text the step was read from.
  std::string Text;
  // The reader's answer for the step; never null.
  std::shared_ptr<kiv::Selection> Selection = std::make_shared<kiv::Selection>();
  // The calculation of a "compute" step.
  std::optional<PlanCompute> Compute;
  // The indices of earlier steps whose results this step uses.
  std::vector<int> DependsOn;
  // The rule that decided the step.
  std::string DecidedBy;
  // False for a step a planning rule added rather than read from the turn's
  // words; it does not travel on the wire.
  bool ReadFromText = true;
};

// An irreversible step that later compensable steps follow: the plan cannot
// be rolled back past it.
struct SagaPivot {
  int Step = 0;
  std::string Tool;
  // The later steps whose tools can be compensated and are not
  // irreversible, in plan order.
  std::vector<int> Compensable;
};

struct PlanSaga {
  // In step order.
  std::vector<SagaPivot> Pivots;
};

struct TurnPlan {
  std::vector<PlanItem> Steps;
  // "run", "ask", "unread" or "declined"; empty in a new plan.
  std::string Outcome;
  // The reason of a declined plan.
  std::string DeclinedBecause;
  // The indices of the steps handed to the model.
  std::vector<int> ToModel;
  PlanSaga Saga;
};

}  // namespace kiv
