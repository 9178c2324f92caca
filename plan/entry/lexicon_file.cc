#include "plan/entry/lexicon_file.h"

#include <sys/stat.h>

namespace kiv {
namespace LexiconFile {
namespace {

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<unsigned long long>(status.st_dev);
  identity.inode = static_cast<unsigned long long>(status.st_ino);
  identity.size = static_cast<long long>(status.st_size);
  identity.modified_ns = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
  identity.changed_ns = static_cast<long long>(status.st_ctim.tv_sec) * 1000000000LL + status.st_ctim.tv_nsec;
  return identity;
}

}  // namespace

std::string Read(const std::string& path, std::optional<FileIdentity>* identity) {
  // Room behind the text for the JSON reader's padding (64 bytes), so that
  // it reads the text where it is.
  FileContent content = ReadRegularFileWithStatus(path, "lexicon", kMaxLexiconBytes, 64);
  if (identity != nullptr) {
    // The identity the descriptor showed stands for the text only when the
    // path still shows it after the read; a file written or replaced while
    // it was read has none, so what was read from it is not kept.
    const FileIdentity read = IdentityOf(content.Status);
    identity->reset();
    if (IdentityAt(path) == read) *identity = read;
  }
  return std::move(content.Bytes);
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return IdentityOf(status);
}

}  // namespace LexiconFile
}  // namespace kiv
