/*
 * Reads a request's whole text from a regular file, or from standard input in 64 KiB chunks when
 * the source is "-", and strips any leading byte-order mark either way.
 */
#include "cli/request_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/text.h"

namespace kiv_cli {

namespace {

// The mark's length is how many bytes WithoutByteOrderMark dropped from the front; erasing just
// those keeps the owned string.
std::string Unmarked(std::string text) {
  const std::size_t mark = text.size() - kiv::WithoutByteOrderMark(text).size();
  text.erase(0, mark);
  return text;
}

}  // namespace

std::string read_request(std::string_view source) {
  if (source != "-") return Unmarked(kiv::ReadRegularFile(std::string(source), ""));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
    text.append(buffer, got);
    // Checked after every chunk, so endless input stops just past the cap.
    if (text.size() > kiv::kMaxReadBytes)
      throw kiv::Error(kiv::ErrorKind::kInputOutput,
                       "standard input holds more than the " + std::to_string(kiv::kMaxReadBytes) +
                           " bytes a request may hold");
    // A short read means end of input or an error; ferror below tells which.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(stdin))
    throw kiv::Error(kiv::ErrorKind::kInputOutput,
                     std::string("standard input could not be read: ") + std::strerror(errno));
  return Unmarked(std::move(text));
}

}  // namespace kiv_cli
