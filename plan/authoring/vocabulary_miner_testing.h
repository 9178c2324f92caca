// For tests only: makes Mine score every row by reading every tuning and
// corpus case, so that its results can be compared with the shortened
// scoring it uses otherwise. Not for concurrent use.
#pragma once

namespace kiv::VocabularyMiner::Testing {

void ScoreEveryCase(bool on);

}  // namespace kiv::VocabularyMiner::Testing
