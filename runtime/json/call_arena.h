// The memory of one request: an arena for the parsed request's values.
//
// A 1 MiB request becomes hundreds of thousands of small values. Taken one by
// one from the heap they cost an allocation each, and when the call frees
// them glibc hands the emptied top of the heap back to the system, so the
// next call faults every page in again (about 1,650 page faults per call,
// parsing at a seventh of the speed of a 100 KiB request). The arena takes
// the values from a few large blocks and releases them all at once; the
// blocks come from a per-thread store that keeps up to kRetainedArenaBytes
// of them for the thread's next call, so their pages stay mapped. The
// process-wide allocator settings are never touched.
//
// A `call_arena` belongs to one call on one thread; values built in it must
// not outlive it. The store is per thread, so no lock is taken; it is freed
// when the thread ends. Allocation failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// Blocks the per-thread store keeps between calls: enough for the values of
// a request of a few MiB; larger requests still work, their extra blocks go
// back to the heap.
inline constexpr std::size_t kRetainedArenaBytes = std::size_t{64} << 20;
// The arena's first block; later blocks grow geometrically.
inline constexpr std::size_t kFirstArenaBlock = std::size_t{64} << 10;

class call_arena {
 public:
  call_arena();
  call_arena(const call_arena&) = delete;
  call_arena& operator=(const call_arena&) = delete;

  std::pmr::memory_resource* resource() { return &arena_; }

  // Reads `text` into the arena. On success returns the value, which
  // borrows from `text` (which must outlive it) and the arena and is released
  // with the arena, all at once, without visiting each value; on failure
  // returns null with the reader's message in `error`.
  const json_value* read(std::string_view text, std::string& error);

 private:
  std::pmr::monotonic_buffer_resource arena_;
};

// The calling thread's store of arena blocks (exposed for tests and
// benchmarks that build their own arenas).
std::pmr::memory_resource* thread_block_store();

}  // namespace brenmoor
