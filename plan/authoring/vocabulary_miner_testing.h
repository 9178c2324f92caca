// For tests only: makes Mine score every row by reading every tuning and
// corpus case, so that its results can be compared with the shortened
// scoring it uses otherwise, and sets the threads it scores on. Not for
// concurrent use.
#pragma once

namespace kiv::VocabularyMiner::Testing {

void ScoreEveryCase(bool on);
// The number of threads Mine judges the candidates on; 0, the default, is
// one per hardware thread, 1 judges them all on the calling thread. The
// result is the same for any number.
void Threads(int workers);

}  // namespace kiv::VocabularyMiner::Testing
