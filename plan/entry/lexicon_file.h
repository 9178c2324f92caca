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
#include <string>

#include "plan/support/files.h"

namespace kiv {
namespace LexiconFile {

// The shipped lexicon (Open English WordNet 2024) is about 7 MiB; a
// lexicon built from a larger WordNet stays well under this. A request
// naming a bigger file is refused before anything is read.
inline constexpr std::size_t kMaxLexiconBytes = kMaxReadBytes;

// The whole content of the regular file at `path`.
std::string Read(const std::string& path);

}  // namespace LexiconFile
}  // namespace kiv
