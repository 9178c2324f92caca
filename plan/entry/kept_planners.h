// The planners kept between plan calls, by the content of what made them.
//
// A planner (the catalogue's records, the term table with its rows' lazy
// words, the write, irreversible and compensable sets) with the vocabulary
// and reader it was built over is kept under the SHA-256 of the request's
// "catalogue" raw text, "vocabulary" text, "compensable" names, rung and
// options, and the number of the kept lexicon copy it reads (see
// kept_lexicons.h). At most KeptLimits::kPlanners are kept, built from at
// most KeptLimits::kPlannerTextBytes of texts together and holding at most
// KeptLimits::kPlannerBytes by estimate, their tables' kept views counted
// (the newest is kept whatever its size), the least recently used dropped
// first; since views are added after a planner is kept, the bound is
// applied again whenever a planner is looked up. A planner
// whose lexicon copy is no longer kept is dropped when the next one is
// kept. A call holds its planner by shared ownership, so a planner dropped
// meanwhile lives until the call ends.
//
// Thread-safe: look-ups and insertions take one short lock; planners are
// built outside it (two calls may build the same one; the first kept
// stays). A kept planner is only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plan/entry/planner.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv::KeptPlanners {

// A planner with what it refers to.
struct Built {
  std::unique_ptr<HostVocabulary> host;
  std::shared_ptr<const Lexicon> lexicon;  // null without one
  std::uint64_t lexicon_serial = 0;        // 0 without one
  std::unique_ptr<Planner> planner;
  std::size_t text_bytes = 0;  // the bytes of the catalogue and vocabulary texts it was built from
  std::size_t held_bytes = 0;  // an estimate of the bytes its term table's rows hold

  // The estimate of what it holds now: its rows and the views its table
  // keeps (which grow as agents are read).
  std::size_t Bytes() const { return held_bytes + (planner ? planner->Table.ViewBytes() : 0); }
};

using Key = Sha256Digest;

// The key of the request's inputs that make a planner.
Key KeyOf(std::string_view catalogue_raw, std::string_view vocabulary,
          const std::vector<std::string>& compensable, std::string_view rung,
          std::string_view unread, std::string_view compute, std::uint64_t lexicon_serial);

// The kept planner of `key`, or null.
std::shared_ptr<const Built> Find(const Key& key);

// Keeps `built` under `key` unless one is kept there already; returns the
// one kept.
std::shared_ptr<const Built> Keep(const Key& key, std::shared_ptr<const Built> built);

// Drops every kept planner (those in use stay alive until their calls end).
void Forget();

}  // namespace kiv::KeptPlanners
