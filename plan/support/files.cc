#include "plan/support/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plan/support/errors.h"

namespace kiv {
namespace {

std::string Quoted(std::string_view label, const std::string& path) {
  std::string text;
  if (!label.empty()) text.append(label).append(": ");
  return text.append("'").append(path).append("'");
}

[[noreturn]] void Fail(std::string_view label, const std::string& path, const std::string& reason) {
  throw Error(ErrorKind::kInputOutput, Quoted(label, path) + " " + reason);
}

[[noreturn]] void FailErrno(std::string_view label, const std::string& path, const char* doing,
                            int error) {
  Fail(label, path, std::string(doing) + ": " + std::strerror(error));
}

void CheckPath(std::string_view label, const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(label, path, "is not a file path");
}

// Reading in steps of this much past the reported size: a file that grows
// while it is read costs memory only as it delivers bytes.
constexpr std::size_t kReadStep = std::size_t{1} << 16;

}  // namespace

void FileDescriptor::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::Close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

RegularFile::RegularFile(const std::string& path, std::string_view label, std::size_t max_bytes)
    : path_(path), label_(label), max_bytes_(max_bytes) {
  CheckPath(label, path);
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) FailErrno(label, path, "could not be opened", errno);
  FileDescriptor closes_on_failure(fd_);
  if (::fstat(fd_, &status_) != 0) FailErrno(label, path, "could not be examined", errno);
  if (!S_ISREG(status_.st_mode)) Fail(label, path, "is not a regular file");
  const auto reported = static_cast<unsigned long long>(status_.st_size);
  if (reported > max_bytes)
    Fail(label, path,
         "holds " + std::to_string(reported) + " bytes, more than the " +
             std::to_string(max_bytes) + " it may hold");
  closes_on_failure.Release();
}

RegularFile::~RegularFile() { ::close(fd_); }

std::size_t RegularFile::Read(char* buffer, std::size_t size) {
  ssize_t got = 0;
  do {
    got = ::read(fd_, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) FailErrno(label_, path_, "could not be read", errno);
  // Kernel files (procfs, sysfs) report a size of 0 whatever they hold,
  // and some never end: a file that reports 0 must read as empty.
  if (got > 0 && status_.st_size == 0)
    Fail(label_, path_, "reports a size of 0 but reads on (a kernel file?), so it is not read");
  read_ += static_cast<std::size_t>(got);
  if (read_ > max_bytes_)
    Fail(label_, path_,
         "grew past the " + std::to_string(max_bytes_) + " bytes it may hold while it was read");
  return static_cast<std::size_t>(got);
}

FileContent ReadRegularFileWithStatus(const std::string& path, std::string_view label,
                                      std::size_t max_bytes, std::size_t spare) {
  RegularFile file(path, label, max_bytes);
  FileContent content{std::string(), file.Status()};
  std::string& text = content.Bytes;
  // A size of 0 is probed with a page, since some kernel files (pagemap)
  // refuse reads under 8 bytes; a size over the cap is refused already.
  const auto reported = static_cast<std::size_t>(file.Status().st_size);
  text.reserve((reported == 0 ? 4096 : reported) + spare);
  text.resize(reported == 0 ? 4096 : reported);
  std::size_t filled = 0;
  for (;;) {
    // Reads at most one byte past the cap, which Read refuses.
    if (filled == text.size()) text.resize(std::min(max_bytes + 1, filled + kReadStep));
    const std::size_t got = file.Read(text.data() + filled, text.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  text.resize(filled);
  return content;
}

std::string ReadRegularFile(const std::string& path, std::string_view label,
                            std::size_t max_bytes) {
  return ReadRegularFileWithStatus(path, label, max_bytes).Bytes;
}

namespace {

// A temporary file beside its target; removed unless it was renamed.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  Temporary(Temporary&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }
  void Adopt(std::string path) { path_ = std::move(path); }
  void Renamed() { path_.clear(); }

 private:
  std::string path_;
};

std::string RandomHex() {
  std::array<unsigned char, 8> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // No random source: the process id and a counter still differ per
      // attempt, and O_EXCL keeps a clash from doing harm.
      static std::uint64_t counter = 0;
      const std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
      std::memcpy(bytes.data(), &value, bytes.size());
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

// Writes `file` to a new temporary file beside its target and returns it.
Temporary WriteTemporary(const OutputFile& file) {
  const std::string& path = file.Path;
  CheckPath(file.Label, path);
  // The kind of what the name leads to: a symbolic link to a device is as
  // much a device as the node itself.
  mode_t mode = file.NewMode;
  bool exists = false;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) Fail(file.Label, path, "is not a regular file");
    mode = status.st_mode & 0777;
    exists = true;
  } else if (errno != ENOENT) {
    FailErrno(file.Label, path, "could not be examined", errno);
  }

  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") Fail(file.Label, path, "is not a file path");

  // A long name is shortened so that the temporary name stays within the
  // 255 bytes a file name may take.
  const std::string stem = "." + name.substr(0, 200) + ".";
  Temporary temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string candidate = folder + stem + RandomHex() + ".tmp";
    // O_EXCL refuses any existing name, a symbolic link planted there
    // included; O_NOFOLLOW says so twice.
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                mode);
    if (fd >= 0) {
      temporary.Adopt(std::move(candidate));
    } else if (errno != EEXIST && errno != EINTR) {
      FailErrno(file.Label, path, "could not be written", errno);
    } else if (attempt == 100) {
      Fail(file.Label, path, "could not be written: no free temporary name beside it");
    }
  }
  FileDescriptor out(fd);
  // The mode an existing target had, whatever the umask says.
  if (exists && ::fchmod(out.get(), mode) != 0)
    FailErrno(file.Label, path, "could not be written", errno);

  std::size_t written = 0;
  while (written < file.Bytes.size()) {
    const ssize_t put = ::write(out.get(), file.Bytes.data() + written, file.Bytes.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      FailErrno(file.Label, path, "could not be written", errno);
    }
    written += static_cast<std::size_t>(put);
  }
  // A full disk may show only when the data reaches it.
  if (::fsync(out.get()) != 0 && errno != EINVAL)
    FailErrno(file.Label, path, "could not be written", errno);
  if (out.Close() != 0) FailErrno(file.Label, path, "could not be written", errno);
  return temporary;
}

}  // namespace

void WriteFilesAtomically(std::span<const OutputFile> files, const std::function<void()>& before_renaming) {
  std::vector<Temporary> written;
  written.reserve(files.size());
  for (const OutputFile& file : files) written.push_back(WriteTemporary(file));
  if (before_renaming) before_renaming();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(written[i].path().c_str(), files[i].Path.c_str()) != 0)
      FailErrno(files[i].Label, files[i].Path, "could not be written", errno);
    written[i].Renamed();
  }
}

void WriteFileAtomically(std::string_view label, const std::string& path, std::string_view bytes,
                         mode_t new_mode) {
  const OutputFile file{std::string(label), path, bytes, new_mode};
  WriteFilesAtomically(std::span<const OutputFile>(&file, 1));
}

}  // namespace kiv
