// For tests and benchmarks only: makes Mine score every row by reading
// every tuning and corpus case, so that its results can be compared with
// the shortened scoring it uses otherwise, sets the threads it scores on,
// and tells what its judging read. Not for concurrent use.
#pragma once

#include <cstdint>

namespace kiv::VocabularyMiner::Testing {

void ScoreEveryCase(bool on);
// The number of threads Mine judges the candidates on where its inputs'
// Threads is 0; 0, the default, is one per hardware thread, 1 judges them all on the calling thread. The
// result is the same for any number.
void Threads(int workers);

// What the judging stage of the last Mine read: the rows judged with a
// trial reading, and the open cases (Confirmed tuning cases the vocabulary
// then in use answered wrongly) their reaches held, summed.
struct JudgedFigures {
  std::uint64_t Rows = 0;
  std::uint64_t Open = 0;
};
JudgedFigures Judged();

}  // namespace kiv::VocabularyMiner::Testing
