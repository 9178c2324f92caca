// The plan call when memory runs out: the allocator of this program fails the
// Nth allocation it is asked for, for N spread over a whole call, and each
// call must answer exactly as it does with memory to spare or exactly with
// the out-of-memory reply, never NULL, never another error, never a changed
// plan. Its own program, because it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/plan/entry/plan_call_fixture.h"

namespace {

// Counts allocations down while armed; the one that reaches zero fails.
std::atomic<long> g_countdown{0};
std::atomic<long> g_counted{0};
std::atomic<bool> g_armed{false};

bool ShouldFail() {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  g_counted.fetch_add(1, std::memory_order_relaxed);
  return g_countdown.fetch_sub(1, std::memory_order_relaxed) == 1;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (ShouldFail()) throw std::bad_alloc();
  if (size == 0) size = 1;
  void* block = alignment <= alignof(std::max_align_t)
                    ? std::malloc(size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
// The non-throwing forms too (simdjson allocates its buffers with them), so
// that every block this program frees was allocated here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, static_cast<std::size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, static_cast<std::size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace kiv {
namespace {

constexpr const char* kOutOfMemory = R"({"ok":false,"error":"internal error: out of memory"})";

// The reply with the Nth allocation failing (0: none fails).
std::string ReplyFailingAt(const std::string& request, long nth) {
  g_countdown = nth;
  g_counted = 0;
  g_armed = true;
  char* reply = kiv_plan_call(request.c_str());
  g_armed = false;
  if (reply == nullptr) return "<null>";
  std::string text(reply);
  kiv_plan_free(reply);
  return text;
}

struct Row {
  const char* name;
  std::string request;
};

TEST(PlanCallOutOfMemory, EachFailedAllocationGivesThePlanOrTheOutOfMemoryReply) {
  const Row rows[] = {
      {"a plan with an ask", testing::BillingRequest(R"(,"prompt":"send the invoice")")},
      {"a plan with a call", testing::BillingRequest(R"(,"prompt":"list invoices for acme")")},
      {"a refusal", testing::BillingRequest(R"(,"rung":"L9")")},
      {"text that is not JSON", "{\"catalogue\":"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string expected = ReplyFailingAt(row.request, 0);
    const long allocations = g_counted;
    ASSERT_GT(allocations, 0);
    ASSERT_NE(expected, kOutOfMemory);
    // Every one of the first allocations, then a spread over the rest.
    const long step = std::max<long>(1, allocations / 400);
    long failed = 0;
    for (long nth = 1; nth <= allocations; nth += nth < 64 ? 1 : step) {
      const std::string reply = ReplyFailingAt(row.request, nth);
      if (reply == kOutOfMemory) {
        ++failed;
        continue;
      }
      ASSERT_EQ(reply, expected) << "allocation " << nth << " of " << allocations;
    }
    EXPECT_GT(failed, 0);
    // Memory to spare again: the same plan as before.
    EXPECT_EQ(ReplyFailingAt(row.request, 0), expected);
  }
}

}  // namespace
}  // namespace kiv
