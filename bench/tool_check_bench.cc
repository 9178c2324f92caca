// tool_check through the exported entry, over session histories of 0, 10,
// 100 and 1,000 entries and catalogues of 10 and 100 tools. Each history is
// built honestly, call by call, before timing; each timed call replays the
// whole history, so its cost should grow linearly with the history.
// Targets at -O2: a 10-tool check with no history <= 10 us; each history
// entry adds <= 1.2 us, linearly; at most 4 heap allocations per check
// (counted by the allocator below, figure "allocs_per_call").
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "brenmoor_runtime.h"

// A counting allocator: every form of operator new and delete, and malloc,
// calloc and realloc (which the C entry uses for the reply), are this
// program's own. While g_count_allocations is set they count the blocks
// they hand out; all take them from the C library's malloc.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void __libc_free(void* block);

namespace {
std::atomic<bool> g_count_allocations{false};
std::atomic<long> g_allocations{0};

void count_allocation() {
  if (g_count_allocations.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* counted_new(std::size_t size) {
  count_allocation();
  if (void* block = __libc_malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* counted_new(std::size_t size, std::align_val_t alignment) {
  count_allocation();
  const std::size_t align = static_cast<std::size_t>(alignment);
  if (void* block = __libc_memalign(align, size == 0 ? align : size)) return block;
  throw std::bad_alloc();
}
void* counted_new(std::size_t size, const std::nothrow_t&) noexcept {
  count_allocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* counted_new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  count_allocation();
  const std::size_t align = static_cast<std::size_t>(alignment);
  return __libc_memalign(align, size == 0 ? align : size);
}
}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  count_allocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  count_allocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) noexcept {
  count_allocation();
  return __libc_realloc(block, size);
}

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_new(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return counted_new(size, tag);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return counted_new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& tag) noexcept {
  return counted_new(size, alignment, tag);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
  return counted_new(size, alignment, tag);
}
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete(void* block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { __libc_free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { __libc_free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { __libc_free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  __libc_free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  __libc_free(block);
}

namespace {

constexpr const char* kKeys =
    "{\"current\":\"k1\",\"tenant_keys\":{\"k1\":"
    "\"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\"}}";

// Read tools with a one-property schema and an output schema, two agents.
std::string catalogue(int tools) {
  std::string list;
  std::string allowed;
  for (int i = 0; i < tools; ++i) {
    const std::string name = "\"tool_" + std::to_string(i) + "\"";
    list += std::string(i ? "," : "") + "{\"name\":" + name +
            ",\"read_only\":true,\"input_schema\":{\"type\":\"object\",\"properties\":"
            "{\"q\":{\"type\":\"string\",\"maxLength\":64}},\"required\":[\"q\"]},"
            "\"output_schema\":{\"properties\":{\"id\":{}}}}";
    allowed += std::string(i ? "," : "") + name;
  }
  return "{\"tools\":[" + list + "],\"agents\":[{\"name\":\"assistant\",\"allowed_tools\":[" +
         allowed + "]},{\"name\":\"other\",\"allowed_tools\":[]}]}";
}

std::string request(const std::string& catalogue_text, const std::string& history,
                    const std::string& token) {
  return "{\"catalogue\":" + catalogue_text + ",\"keys\":" + kKeys +
         ",\"now\":1767225600,\"tenant\":\"acme\",\"agent\":\"assistant\","
         "\"session\":{\"id\":\"bench\",\"history\":[" + history + "],\"history_token\":\"" +
         token + "\"},\"tool\":\"tool_1\",\"arguments\":{\"q\":\"quarterly figures\"}}";
}

// Cuts the text of member `name` (an object or string value) out of a reply.
std::string member_text(const std::string& reply, const std::string& name) {
  const std::size_t at = reply.find("\"" + name + "\":");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 3;
  if (reply[start] == '"') return reply.substr(start + 1, reply.find('"', start + 1) - start - 1);
  int depth = 0;
  for (std::size_t i = start; i < reply.size(); ++i) {
    if (reply[i] == '{') ++depth;
    if (reply[i] == '}' && --depth == 0) return reply.substr(start, i - start + 1);
  }
  return {};
}

std::string checked(const std::string& text) {
  char* reply = kiv_call("tool_check", text.c_str());
  std::string out = reply == nullptr ? std::string() : std::string(reply);
  kiv_free(reply);
  return out;
}

void BM_ToolCheck(benchmark::State& state) {
  const std::string catalogue_text = catalogue(static_cast<int>(state.range(0)));
  const int entries = static_cast<int>(state.range(1));
  std::string history;
  std::string token;
  for (int i = 0; i < entries; ++i) {
    const std::string reply = checked(request(catalogue_text, history, token));
    std::string entry = member_text(reply, "entry");
    entry.insert(entry.size() - 1, ",\"outcome\":\"ran\"");
    history += (i ? "," : "") + entry;
    token = member_text(reply, "history_token");
  }
  const std::string text = request(catalogue_text, history, token);
  if (checked(text).find("\"reason\":\"allow\"") == std::string::npos) {
    state.SkipWithError("the honest history was not allowed");
    return;
  }
  for (auto _ : state) {
    char* reply = kiv_call("tool_check", text.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ToolCheck)
    ->ArgNames({"tools", "history"})
    ->ArgsProduct({{10, 100}, {0, 10, 100, 1000}})
    ->Unit(benchmark::kMicrosecond);

// The rows "tool_check, 10 tools, no history" and "cost per history entry":
// each iteration times the same call with no history and with `entries`
// entries, so the difference per entry is read off as a named figure even
// on a machine whose speed drifts between runs.
void BM_HistoryEntryCost(benchmark::State& state) {
  const std::string catalogue_text = catalogue(10);
  const int entries = static_cast<int>(state.range(0));
  std::string history;
  std::string token;
  for (int i = 0; i < entries; ++i) {
    const std::string reply = checked(request(catalogue_text, history, token));
    std::string entry = member_text(reply, "entry");
    entry.insert(entry.size() - 1, ",\"outcome\":\"ran\"");
    history += (i ? "," : "") + entry;
    token = member_text(reply, "history_token");
  }
  const std::string empty = request(catalogue_text, "", "");
  const std::string full = request(catalogue_text, history, token);
  if (checked(full).find("\"reason\":\"allow\"") == std::string::npos) {
    state.SkipWithError("the honest history was not allowed");
    return;
  }
  double empty_seconds = 0;
  double full_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    char* reply = kiv_call("tool_check", empty.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
    const auto middle = std::chrono::steady_clock::now();
    reply = kiv_call("tool_check", full.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
    const auto end = std::chrono::steady_clock::now();
    empty_seconds += std::chrono::duration<double>(middle - start).count();
    full_seconds += std::chrono::duration<double>(end - middle).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["tool_check_10_tools_no_history_us"] = empty_seconds / iterations * 1e6;
  state.counters["us_per_history_entry"] =
      (full_seconds - empty_seconds) / iterations / entries * 1e6;
}
BENCHMARK(BM_HistoryEntryCost)->ArgName("entries")->Arg(10)->Arg(100)->Arg(1000)->Unit(
    benchmark::kMicrosecond);

// The row "heap allocations per tool_check": blocks taken from the heap
// during one call on a 10-tool catalogue without history, the reply itself
// included, counted once the thread's arena blocks are warm.
void BM_ToolCheckAllocations(benchmark::State& state) {
  const std::string text = request(catalogue(10), "", "");
  if (checked(text).find("\"reason\":\"allow\"") == std::string::npos) {
    state.SkipWithError("the call was not allowed");
    return;
  }
  long allocations = 0;
  for (auto _ : state) {
    g_allocations.store(0);
    g_count_allocations.store(true);
    char* reply = kiv_call("tool_check", text.c_str());
    g_count_allocations.store(false);
    allocations += g_allocations.load();
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ToolCheckAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
