#include "plan/entry/kept_planners.h"

#include <algorithm>
#include <mutex>

#include "plan/support/cache_limits.h"
#include "plan/entry/kept_lexicons.h"

namespace kiv::KeptPlanners {
namespace {

struct Entry {
  Key key;
  std::shared_ptr<const Built> built;
};

struct Kept {
  std::mutex lock;
  std::vector<Entry> entries;  // most recently used first
};

Kept& Shared() {
  // Never destroyed: a host thread may still plan while the process exits.
  static Kept* const kept = new Kept();
  return *kept;
}

// Drops the least recently used entries into `dropped` until the rest keep
// within the limits, the most recent one always kept.
void Trim(std::vector<Entry>& entries, std::vector<Entry>& dropped) {
  std::size_t text_bytes = 0;
  std::size_t bytes = 0;
  for (const Entry& entry : entries) {
    text_bytes += entry.built->text_bytes;
    bytes += entry.built->Bytes();
  }
  while (entries.size() > KeptLimits::kPlanners ||
         (entries.size() > 1 &&
          (text_bytes > KeptLimits::kPlannerTextBytes || bytes > KeptLimits::kPlannerBytes))) {
    text_bytes -= entries.back().built->text_bytes;
    bytes -= std::min(bytes, entries.back().built->Bytes());
    dropped.push_back(std::move(entries.back()));
    entries.pop_back();
  }
}

// Each field with its length in front, so no two lists of fields run
// together into the same bytes.
void AppendField(std::string& into, std::string_view field) {
  const std::uint64_t size = field.size();
  into.append(reinterpret_cast<const char*>(&size), sizeof size);
  into.append(field);
}

}  // namespace

Key KeyOf(std::string_view catalogue_raw, std::string_view vocabulary,
          const std::vector<std::string>& compensable, std::string_view rung,
          std::string_view unread, std::string_view compute, std::uint64_t lexicon_serial) {
  std::string fields;
  fields.reserve(catalogue_raw.size() + vocabulary.size() + 256);
  AppendField(fields, catalogue_raw);
  AppendField(fields, vocabulary);
  AppendField(fields, std::string_view(reinterpret_cast<const char*>(&lexicon_serial),
                                       sizeof lexicon_serial));
  AppendField(fields, rung);
  AppendField(fields, unread);
  AppendField(fields, compute);
  for (const std::string& name : compensable) AppendField(fields, name);
  return Sha256(fields);
}

std::shared_ptr<const Built> Find(const Key& key) {
  Kept& kept = Shared();
  std::vector<Entry> dropped;  // freed after the lock is released
  const std::lock_guard<std::mutex> guard(kept.lock);
  for (auto entry = kept.entries.begin(); entry != kept.entries.end(); ++entry) {
    if (entry->key != key) continue;
    std::rotate(kept.entries.begin(), entry, entry + 1);
    // The views kept since the last look-up may have passed the bound.
    Trim(kept.entries, dropped);
    return kept.entries.front().built;
  }
  return nullptr;
}

std::shared_ptr<const Built> Keep(const Key& key, std::shared_ptr<const Built> built) {
  Kept& kept = Shared();
  std::vector<Entry> dropped;  // freed after the lock is released
  const std::lock_guard<std::mutex> guard(kept.lock);
  for (const Entry& entry : kept.entries)
    if (entry.key == key) return entry.built;
  // One over a lexicon copy that was not kept could never be found.
  if (built->lexicon_serial != 0 && !KeptLexicons::IsKept(built->lexicon_serial)) return built;
  // Planners over a lexicon copy no longer kept are never found again.
  for (auto entry = kept.entries.begin(); entry != kept.entries.end();) {
    const std::uint64_t serial = entry->built->lexicon_serial;
    if (serial == 0 || KeptLexicons::IsKept(serial)) {
      ++entry;
      continue;
    }
    dropped.push_back(std::move(*entry));
    entry = kept.entries.erase(entry);
  }
  kept.entries.insert(kept.entries.begin(), Entry{key, built});
  Trim(kept.entries, dropped);
  return built;
}

void Forget() {
  Kept& kept = Shared();
  std::vector<Entry> dropped;
  {
    const std::lock_guard<std::mutex> guard(kept.lock);
    dropped.swap(kept.entries);
  }
}

}  // namespace kiv::KeptPlanners
