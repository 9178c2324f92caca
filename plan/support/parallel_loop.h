// The library's one bounded parallel loop: the ladder search's probe
// scoring and the typo arm's reading of turns both run on it. Each index is
// handed to exactly one worker, taken in rising order from a shared
// counter; the body must write only what belongs to its own index (a result
// slot), so that the outcome never depends on the number of workers.
//
// Errors: a failure on a worker stops the others from taking further
// indices; once every worker has stopped, the failure of the lowest-numbered
// failed worker is rethrown on the calling thread. Nothing is half-joined.
#pragma once

#include <cstddef>
#include <functional>

namespace kiv {

// Calls body(i) for every i from `first` to `last` - 1 on at most `workers`
// threads (never more threads than indices); with one worker or one index,
// in order on the calling thread.
//
// With `past`, a worker that takes an index past(i) holds for stops there
// without calling the body: for a search whose later indices are moot once
// one is found, `past` must then hold for every index after it.
void ParallelFor(std::size_t first, std::size_t last, int workers, const std::function<void(std::size_t)>& body,
                 const std::function<bool(std::size_t)>& past = {});

}  // namespace kiv
