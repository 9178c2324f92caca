// The question sentence that an answer asks the user: which of several tools
// was meant, or which missing values a tool still needs. The reader asks for
// it once for every answer it finishes and stores it in Selection::Question.
#pragma once

#include <string>

#include "plan/selection/selection.h"

namespace kiv {
namespace Session {

// "Which do you mean: a, b or c?" for two or more candidates; otherwise
// "To create invoice, which customer id and amount?" when values are
// missing; otherwise, and for a null answer, "". Names are spoken as their
// segments joined with blanks. Changes nothing; never fails.
std::string QuestionFor(const Selection* answer);

}  // namespace Session
}  // namespace kiv
