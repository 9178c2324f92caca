// Reading the lexicon file a plan request names. The request comes from the
// host's caller, so its path may name anything: a FIFO that never delivers,
// a device that never ends (/dev/zero), a directory, a file of many
// gigabytes, a kernel file that reports a size of 0 and reads on. Only a
// regular file of at most kMaxLexiconBytes is read, by the shared reader of
// support/files.h (its kind checked on the opened descriptor, without
// blocking, the cap judged on the bytes actually read).
//
// Errors: kiv::Error (kInputOutput) whose message begins "lexicon: " and
// names the path, with the file system's reason where it has one.
// Re-entrant.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "plan/support/files.h"

namespace kiv {
namespace LexiconFile {

// The shipped lexicon (Open English WordNet 2024) is about 7 MiB; a
// lexicon built from a larger WordNet stays well under this. A request
// naming a bigger file is refused before anything is read. Reading takes
// about 15 bytes of address space per byte of the file for a moment (the
// JSON parser's tape 8, its index of structural characters 4, its string
// buffer 5/3, the text itself 1): the 256 MiB that other files may hold
// needed 3.9 GB and failed under a 4 GB address-space limit, where 64 MiB
// reads in about 1 GB, nine times the shipped lexicon.
inline constexpr std::size_t kMaxLexiconBytes = std::size_t{64} << 20;

// What tells one version of a file from another without reading it: the
// device and inode, the size, and the modification and change times in
// nanoseconds. Any rewrite changes the size or a time; replacing the file
// (rename over it) changes the inode.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The whole content of the regular file at `path`; with `identity`, also
// the identity of the very file read, taken from the descriptor the read
// used, or nothing when the file changed while it was read.
std::string Read(const std::string& path, std::optional<FileIdentity>* identity = nullptr);

// The identity of the regular file at `path` now, from one stat of the
// path; nothing when it cannot be examined or is not a regular file.
std::optional<FileIdentity> IdentityAt(const std::string& path);

}  // namespace LexiconFile
}  // namespace kiv
