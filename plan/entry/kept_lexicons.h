// The lexicons kept between plan calls, by file identity.
//
// A lexicon read for a request is kept under its path and the identity of
// the file read (device, inode, size, modification and change times, taken
// from the descriptor the read used). A later call naming the same path
// examines the file with one stat and reuses the kept lexicon, with its
// derived word sets and its memo of near-slip words, while the identity is
// unchanged; a rewritten or replaced file is read again and the old copy is
// dropped once no call uses it. A file that could not be read, was refused,
// changed while it was read, or had just been written (see
// KeptLimits::kSettledAfterNs) is not kept. At most KeptLimits::kLexicons
// are kept, the least recently used dropped first.
//
// Thread-safe: look-ups and insertions take one short lock; reading a
// file happens outside it, so two calls may read the same file at once and
// the later one's copy is kept.
//
// Errors: reading raises kiv::Error as LexiconFile::Read does, and a file
// holding the literal null kArgument with a message beginning "lexicon: ".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plan/vocabulary/lexicon.h"

namespace kiv::KeptLexicons {

// A lexicon with the number of the read that made it: every read of a file
// gets a new number, so the number names this very copy.
struct Held {
  std::shared_ptr<const Lexicon> lexicon;
  std::uint64_t serial = 0;
};

// The kept lexicon of `path` when the file there still has the identity it
// had when read; nothing otherwise (nothing kept, file changed, unreadable).
std::optional<Held> Find(const std::string& path);

// The lexicon of `path`: the kept one (as Find), else read from the file
// and kept when it may be.
Held Get(const std::string& path);

// True while the copy numbered `serial` is kept.
bool IsKept(std::uint64_t serial);

// Drops every kept lexicon (those in use stay alive until their calls end).
void Forget();

}  // namespace kiv::KeptLexicons
