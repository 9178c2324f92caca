// Reading the lexicon file a plan request names. The request comes from the
// host's caller, so its path may name anything: a FIFO that never delivers,
// a device that never ends (/dev/zero), a directory, a file of many
// gigabytes. Only a regular file of at most kMaxLexiconBytes is read; the
// file is opened without blocking (a FIFO would otherwise hold the call
// until a writer appears) and its kind is checked on the opened descriptor,
// so a path swapped between the check and the read cannot slip past.
//
// Errors: kiv::Error (kInputOutput) whose message begins "lexicon: " and
// names the path, with the file system's reason where it has one.
// Re-entrant.
#pragma once

#include <cstddef>
#include <string>

namespace kiv {
namespace LexiconFile {

// The shipped lexicon (Open English WordNet 2024) is about 7 MiB; a
// lexicon built from a larger WordNet stays well under this. A request
// naming a bigger file is refused before anything is read.
inline constexpr std::size_t kMaxLexiconBytes = std::size_t{256} << 20;

// The whole content of the regular file at `path`.
std::string Read(const std::string& path);

}  // namespace LexiconFile
}  // namespace kiv
