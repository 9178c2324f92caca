#include "plan/entry/kept_lexicons.h"

#include <time.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "plan/support/cache_limits.h"
#include "plan/entry/lexicon_file.h"
#include "plan/support/errors.h"

namespace kiv::KeptLexicons {
namespace {

struct Entry {
  std::string path;
  LexiconFile::FileIdentity identity;
  Held held;
};

struct Kept {
  std::mutex lock;
  std::vector<Entry> entries;  // most recently used first
  std::uint64_t last_serial = 0;
};

Kept& Shared() {
  // Never destroyed: a host thread may still plan while the process exits.
  static Kept* const kept = new Kept();
  return *kept;
}

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Whether the file's times lie far enough before `read_at` that a rewrite
// would show in them.
bool Settled(const LexiconFile::FileIdentity& identity, long long read_at) {
  const long long latest = std::max(identity.modified_ns, identity.changed_ns);
  return latest <= read_at - KeptLimits::kSettledAfterNs;
}

std::unique_ptr<Lexicon> LexiconOf(const std::string& text, const std::string& path) {
  try {
    return Lexicon::ReadPadded(text, path);
  } catch (const Error& error) {
    // A file holding the literal null; the message names the path already.
    if (error.kind() == ErrorKind::kArgument)
      throw Error(ErrorKind::kArgument, "lexicon: " + std::string(error.message()));
    throw;
  }
}

// Moves the entries of `path` into `dropped`, for the caller to free once
// it has released the lock.
void DropPath(std::vector<Entry>& entries, const std::string& path, std::vector<Entry>& dropped) {
  for (auto entry = entries.begin(); entry != entries.end();) {
    if (entry->path != path) {
      ++entry;
      continue;
    }
    dropped.push_back(std::move(*entry));
    entry = entries.erase(entry);
  }
}

}  // namespace

std::optional<Held> Find(const std::string& path) {
  const std::optional<LexiconFile::FileIdentity> now = LexiconFile::IdentityAt(path);
  if (!now) return std::nullopt;
  Kept& kept = Shared();
  const std::lock_guard<std::mutex> guard(kept.lock);
  for (auto entry = kept.entries.begin(); entry != kept.entries.end(); ++entry) {
    if (entry->path != path || !(entry->identity == *now)) continue;
    std::rotate(kept.entries.begin(), entry, entry + 1);
    return kept.entries.front().held;
  }
  return std::nullopt;
}

Held Get(const std::string& path) {
  if (std::optional<Held> found = Find(path)) return std::move(*found);
  const long long read_at = NowNs();
  std::optional<LexiconFile::FileIdentity> identity;
  Held held;
  Kept& kept = Shared();
  try {
    const std::string text = LexiconFile::Read(path, &identity);
    held.lexicon = LexiconOf(text, path);
  } catch (const Error&) {
    // A copy of what the path held before is stale now.
    std::vector<Entry> dropped;
    const std::lock_guard<std::mutex> guard(kept.lock);
    DropPath(kept.entries, path, dropped);
    throw;
  }
  std::vector<Entry> dropped;  // freed after the lock is released
  const std::lock_guard<std::mutex> guard(kept.lock);
  held.serial = ++kept.last_serial;
  // An older copy of the same path goes whether or not this one is kept.
  DropPath(kept.entries, path, dropped);
  if (identity && Settled(*identity, read_at)) {
    kept.entries.insert(kept.entries.begin(), Entry{path, *identity, held});
    if (kept.entries.size() > KeptLimits::kLexicons) {
      dropped.push_back(std::move(kept.entries.back()));
      kept.entries.pop_back();
    }
  }
  return held;
}

bool IsKept(std::uint64_t serial) {
  Kept& kept = Shared();
  const std::lock_guard<std::mutex> guard(kept.lock);
  return std::any_of(kept.entries.begin(), kept.entries.end(),
                     [serial](const Entry& entry) { return entry.held.serial == serial; });
}

void Forget() {
  Kept& kept = Shared();
  std::vector<Entry> dropped;
  {
    const std::lock_guard<std::mutex> guard(kept.lock);
    dropped.swap(kept.entries);
  }
  // Freed outside the lock.
}

}  // namespace kiv::KeptLexicons
