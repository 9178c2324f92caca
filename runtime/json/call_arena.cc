/*
 * Backs each call's monotonic arena with a per-thread store that recycles blocks by power-of-two
 * size class. A call_arena asks the store for blocks as it grows and hands them all back when
 * destroyed; the store keeps up to kRetainedArenaBytes of them for the thread's next call. read
 * parses the request into the arena and places the root value there too.
 */
#include "runtime/json/call_arena.h"

#include <array>
#include <bit>
#include <new>
#include <vector>

namespace brenmoor {
namespace {

// Keeps freed blocks by size class (powers of two from kFirstArenaBlock up)
// and hands them out again before asking the heap.
class retaining_store final : public std::pmr::memory_resource {
 public:
  ~retaining_store() override {
    for (std::vector<void*>& blocks : free_)
      for (void* block : blocks) ::operator delete(block, std::align_val_t{kAlignment});
  }

 private:
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  static constexpr std::size_t kClasses = 40;

  static std::size_t class_of(std::size_t bytes) {
    // Sizes below kFirstArenaBlock count as 64 KiB; 100,000 bytes rounds up to 131,072, which is
    // class 17.
    const std::size_t rounded = std::bit_ceil(bytes < kFirstArenaBlock ? kFirstArenaBlock : bytes);
    return static_cast<std::size_t>(std::countr_zero(rounded));
  }

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    // Every block has max_align_t alignment, so a stricter request cannot be met.
    if (alignment > kAlignment) throw std::bad_alloc();
    const std::size_t size_class = class_of(bytes);
    // Class 40 would mean a block of 2^40 bytes; such sizes are refused.
    if (size_class >= kClasses) throw std::bad_alloc();
    std::vector<void*>& blocks = free_[size_class];
    if (!blocks.empty()) {
      void* block = blocks.back();
      blocks.pop_back();
      // The retained total counts rounded class sizes, matching what do_deallocate adds.
      retained_ -= std::size_t{1} << size_class;
      return block;
    }
    return ::operator new(std::size_t{1} << size_class, std::align_val_t{kAlignment});
  }

  void do_deallocate(void* block, std::size_t bytes, std::size_t) override {
    const std::size_t size_class = class_of(bytes);
    const std::size_t size = std::size_t{1} << size_class;
    // A block that would push the total past the limit goes back to the heap instead.
    if (retained_ + size <= kRetainedArenaBytes) {
      free_[size_class].push_back(block);
      retained_ += size;
      return;
    }
    ::operator delete(block, std::align_val_t{kAlignment});
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    // Only this same store may free the blocks it handed out.
    return this == &other;
  }

  std::array<std::vector<void*>, kClasses> free_;
  std::size_t retained_ = 0;
};

}  // namespace

std::pmr::memory_resource* thread_block_store() {
  thread_local retaining_store store;
  return &store;
}

call_arena::call_arena() : arena_(kFirstArenaBlock, thread_block_store()) {}

const json_value* call_arena::read(std::string_view text, std::string& error) {
  json_parse_result parsed = parse_json_borrowing(text, arena_);
  if (!parsed.ok()) {
    error = std::move(parsed.error);
    return nullptr;
  }
  // The value is moved into arena memory and never destroyed: it borrows
  // its strings from the text and everything else from the arena.
  void* place = arena_.allocate(sizeof(json_value), alignof(json_value));
  return new (place) json_value(std::move(parsed.value));
}

}  // namespace brenmoor
