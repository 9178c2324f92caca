/*
 * Collects the names of write tools: each one marked destructive, plus, under the not-read-only
 * consent predicate, each one not marked read-only.
 */
#include "plan/evaluation/write_tools.h"

namespace kiv {

OrdinalSet WriteToolsOf(const ExtractedModel& model) {
  OrdinalSet writes;
  // A missing predicate counts as no predicate, so only destructive marks count.
  const bool notReadOnly = model.ConsentPredicate.value_or("") == ExtractedModel::kDestructiveOrNotReadOnly;
  if (model.Tools)
    for (const ToolRecord& tool : *model.Tools)
      if (tool.Destructive.value_or(false) || (notReadOnly && !tool.ReadOnly.value_or(false)))
        writes.insert(tool.Name.value_or(""));
  return writes;
}

}  // namespace kiv
