// The library's one bounded parallel loop: the ladder search's probe
// scoring, the typo arm's reading of turns and the miner's reading and
// judging all run on it. Each index is handed to exactly one worker, taken
// in rising order from a shared counter; the body must write only what
// belongs to its own index (a result slot), so that the outcome never
// depends on the number of workers.
//
// The calling thread is the first worker; the others are threads started
// for the loop. A thread that cannot start (the process may run no more,
// as under `ulimit -u`: std::system_error with EAGAIN) is no failure: the
// loop goes on with the workers that did start, the calling thread at
// least, to the same outcome.
//
// Errors: a failure on a worker stops the others from taking further
// indices; once every worker has stopped, the failure of the lowest-numbered
// failed worker is rethrown on the calling thread. Nothing is half-joined.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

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

// Starts one worker thread running its argument: std::thread's constructor
// for ParallelFor. The loop's tests hand one that fails as a start does
// when the process may run no more threads.
using WorkerStarter = std::function<std::thread(std::function<void()>)>;

// ParallelFor with the workers beyond the calling thread started by `start`.
void ParallelFor(std::size_t first, std::size_t last, int workers, const std::function<void(std::size_t)>& body,
                 const std::function<bool(std::size_t)>& past, const WorkerStarter& start);

}  // namespace kiv
