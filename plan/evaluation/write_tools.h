// Which tools of a catalogue document count as writes: those marked
// "destructive", and, when the document's consent predicate is
// "destructive_or_not_read_only", also every tool not marked "read_only".
// The benchmark corpus and the ratchet and typo verbs judge writes by it.
#pragma once

#include "plan/catalogue/extracted_model.h"
#include "plan/support/text.h"

namespace kiv {

OrdinalSet WriteToolsOf(const ExtractedModel& model);

}  // namespace kiv
