// Reading and writing the files a caller names. Paths come from outside (a
// plan request's lexicon, the toolkit's command lines, a benchmark corpus),
// so a path may name anything: a FIFO that never delivers, a device that
// never ends (/dev/zero), a directory, a kernel file whose reported size is 0
// but which reads on (/proc/self/pagemap), a file of many gigabytes, or a
// device node planted where an output should go (/dev/full).
//
// Reading: only a regular file is read, judged on the opened descriptor so a
// path swapped between a check and the read cannot slip past; the file is
// opened without blocking (a FIFO would otherwise hold the reader until a
// writer appears), and read with a cap judged on the bytes actually read,
// so a file that grows while it is read is refused rather than read without
// end.
//
// Writing: each output goes to a new temporary file created exclusively in
// its target's folder, and all of them are renamed into place only once
// every one was written in full. A failure (full disk, file-size limit)
// leaves every earlier file as it was and no temporary file behind. A target
// that exists and is not a regular file is refused; a target that is a
// symbolic link is replaced by the new file, never written through, so
// nothing is written outside the names given. A process that wants a
// file-size limit reported as an error rather than killed by SIGXFSZ
// ignores that signal (the `kiv` tool does).
//
// Errors: kiv::Error (kInputOutput) whose message begins with the caller's
// label, a colon and the quoted path ("--json: '/dev/full' is not a regular
// file"), with the file system's reason where it has one. An empty label
// leaves the message beginning at the quoted path. Re-entrant.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kiv {

// The most a file named from outside may hold. The shipped lexicon is about
// 7 MiB and the toolkit's documents are smaller still; a lexicon built from
// a larger WordNet stays well under this.
inline constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;

// Owns a file descriptor and closes it on every way out of its scope; a
// negative value holds nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }
  int get() const { return fd_; }
  // Closes the one held, if any, and holds `fd`.
  void Reset(int fd = -1);
  // Stops holding the descriptor without closing it.
  void Release() { fd_ = -1; }
  // Closes now, reporting the error a deferred write may only show here.
  int Close();

 private:
  int fd_;
};

// A file's bytes and the status of the descriptor they were read through
// (device, inode, size, times), for callers that recognise a file they
// have read before.
struct FileContent {
  std::string Bytes;
  struct stat Status {};
};

// An opened regular file, read in pieces by a reader that streams it (a
// compressed WordNet file). Opening refuses what is not a regular file and a
// reported size over `max_bytes`; Read refuses a file that reads past
// `max_bytes`, or reads at all after reporting a size of 0.
class RegularFile {
 public:
  RegularFile(const std::string& path, std::string_view label,
              std::size_t max_bytes = kMaxReadBytes);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // The status of the opened descriptor.
  const struct stat& Status() const { return status_; }
  // The opened descriptor, for a reader that locks the file (flock) while
  // it reads; it stays this object's to close.
  int descriptor() const { return fd_; }
  // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);

 private:
  std::string path_;
  std::string label_;
  std::size_t max_bytes_;
  std::size_t read_ = 0;
  int fd_ = -1;
  struct stat status_ {};
};

// The whole content of the regular file at `path`, at most `max_bytes`
// long. `spare` bytes of capacity are reserved behind the text (a parser's
// padding) when the reported size is right.
FileContent ReadRegularFileWithStatus(const std::string& path, std::string_view label,
                                      std::size_t max_bytes = kMaxReadBytes,
                                      std::size_t spare = 0);

std::string ReadRegularFile(const std::string& path, std::string_view label,
                            std::size_t max_bytes = kMaxReadBytes);

// One output of WriteFilesAtomically. `Bytes` must outlive the call.
struct OutputFile {
  std::string Label;
  std::string Path;
  std::string_view Bytes;
  // The mode of a new file (less the umask); an existing target keeps its
  // own. Users' words go in files only their owner may read (0600).
  mode_t NewMode = 0644;
};

// Writes each file to a temporary file beside its target (mode: the
// target's, or 0644 less the umask for a new file) and renames them all
// into place only when all were written. Throws on the first fault, having
// removed every temporary file. A rename that fails after others succeeded
// (the folder became unwritable in between) leaves those others in place
// and names the one that failed. `before_renaming`, when given, runs once
// every temporary file is written and before the first rename (a caller
// writes its document to standard output there, so that the files appear
// only once it arrived); an error it raises removes the temporary files and
// passes on.
void WriteFilesAtomically(std::span<const OutputFile> files, const std::function<void()>& before_renaming = {});

void WriteFileAtomically(std::string_view label, const std::string& path, std::string_view bytes,
                         mode_t new_mode = 0644);

}  // namespace kiv
