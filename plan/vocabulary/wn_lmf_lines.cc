/*
 * Supplies the bytes and then the lines of a WN-LMF input. OpenWordNetFile wraps a size-capped
 * regular file, putting a gzip inflater in front when the name ends in ".gz"; StreamBytes wraps a
 * caller's istream, and both are read through the ByteSource interface. WnLmfLines pulls chunks
 * from any such source, cuts them at CR, LF or CRLF, gathers a line that straddles chunks in a
 * pending buffer, and checks its length and UTF-8 before handing it out. Position, end of input
 * and a pending CR are kept between calls, so Next is called repeatedly until it returns false.
 */
#include "plan/vocabulary/wn_lmf_lines.h"

#include <simdjson.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plan/support/errors.h"
#include "plan/support/files.h"

namespace kiv {
namespace {

// The size of both GzipBytes' compressed input buffer and the line splitter's chunk.
constexpr std::size_t kChunkBytes = 64 * 1024;

[[noreturn]] void Fail(ErrorKind kind, const std::string& message) { throw Error(kind, message); }

// A WordNet file is read as it is inflated and parsed, never whole; Open
// English WordNet 2024 is about 120 MB as XML, so a file of 1 GiB is no
// WordNet this builder is meant for.
constexpr std::size_t kMaxWordNetBytes = std::size_t{1} << 30;

// Counts the bytes it returns, so FileBytesRead can be set against FileSize to report progress.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(const std::string& path) : file_(path, "", kMaxWordNetBytes) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = file_.Read(buffer, size);
    read_ += count;
    return count;
  }
  std::uint64_t FileBytesRead() const override { return read_; }
  // When GzipBytes wraps this source, this is the compressed size.
  std::uint64_t FileSize() const override { return static_cast<std::uint64_t>(file_.Status().st_size); }

 private:
  RegularFile file_;
  std::uint64_t read_ = 0;
};

// Inflates gzip members one after another (a file may hold several, as
// `cat a.gz b.gz` makes); anything that is not gzip is a damaged stream.
class GzipBytes final : public ByteSource {
 public:
  GzipBytes(std::unique_ptr<ByteSource> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)), input_(kChunkBytes) {
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer, not a raw zlib stream. A failed
    // start throws from the constructor, so the destructor never ends a stream that never began.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
      Fail(ErrorKind::kInputOutput, "could not start gzip decompression of '" + path_ + "'");
  }
  ~GzipBytes() override { inflateEnd(&stream_); }
  GzipBytes(const GzipBytes&) = delete;
  GzipBytes& operator=(const GzipBytes&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    stream_.avail_out = static_cast<uInt>(size);
    // Loops only while no output has been made this call: a call may return fewer bytes than
    // asked, and 0 only once the input is finished. Z_BUF_ERROR means no progress without more
    // input, which leads to a refill.
    while (stream_.avail_out == size && !finished_) {
      if (stream_.avail_in == 0 && !Refill()) {
        // The input ended: fine between members, damage inside one.
        if (in_member_) Fail(ErrorKind::kInputOutput, "the gzip stream of '" + path_ + "' ends early");
        finished_ = true;
        break;
      }
      // Each member starts from reset inflater state, so concatenated members decode
      // independently.
      if (!in_member_) {
        if (inflateReset(&stream_) != Z_OK) Damaged();
        in_member_ = true;
      }
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // Input left after a member's end stays in avail_in and is fed to the next member.
      if (status == Z_STREAM_END) {
        in_member_ = false;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        Damaged();
      }
    }
    // The bytes written this call: the requested size less what is still unfilled.
    return size - stream_.avail_out;
  }
  std::uint64_t FileBytesRead() const override { return file_->FileBytesRead(); }
  std::uint64_t FileSize() const override { return file_->FileSize(); }

 private:
  // Called only when avail_in is 0, so pointing next_in back at the start of the buffer loses
  // nothing; false only at the file's end.
  bool Refill() {
    const std::size_t count = file_->Read(input_.data(), input_.size());
    stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
    stream_.avail_in = static_cast<uInt>(count);
    return count > 0;
  }

  [[noreturn]] void Damaged() const {
    Fail(ErrorKind::kInputOutput, "the gzip stream of '" + path_ + "' is damaged" +
                                      (stream_.msg != nullptr ? std::string(": ") + stream_.msg : ""));
  }

  std::unique_ptr<ByteSource> file_;
  std::string path_;
  std::vector<char> input_;
  // Value-initialised, so the allocator fields are null and zlib uses its default allocator.
  z_stream stream_{};
  bool in_member_ = false;
  bool finished_ = false;
};

class StreamSource final : public ByteSource {
 public:
  StreamSource(std::istream& stream, std::string name) : stream_(stream), name_(std::move(name)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    // Once eof or failure is set, every further call returns 0, which ByteSource treats as the
    // end; a short final read still returns its gcount first, and only bad() is an error.
    if (!stream_) return 0;
    stream_.read(buffer, static_cast<std::streamsize>(size));
    if (stream_.bad()) Fail(ErrorKind::kInputOutput, "could not read " + name_);
    return static_cast<std::size_t>(stream_.gcount());
  }

 private:
  std::istream& stream_;
  std::string name_;
};

// Case-sensitive, and a point in a directory name does not count: "dir.gz/file" gives "file", so
// false.
bool EndsWithGz(const std::string& path) {
  // The extension of the file name: from the last point of the last segment.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t point = name.rfind('.');
  return point != std::string_view::npos && name.substr(point) == ".gz";
}

}  // namespace

std::unique_ptr<ByteSource> OpenWordNetFile(const std::string& path) {
  auto file = std::make_unique<FileBytes>(path);
  if (!EndsWithGz(path)) return file;
  return std::make_unique<GzipBytes>(std::move(file), path);
}

std::unique_ptr<ByteSource> StreamBytes(std::istream& stream, std::string name) {
  return std::make_unique<StreamSource>(stream, std::move(name));
}

WnLmfLines::WnLmfLines(ByteSource& source, std::string name, std::size_t max_line_bytes)
    : source_(source), name_(std::move(name)), max_line_bytes_(max_line_bytes), chunk_(kChunkBytes) {}

// Called before each append with the length so far, so a line over the cap fails as soon as it
// crosses it, before its end is read. line_number_ counts returned lines, hence the + 1.
void WnLmfLines::CheckLength(std::size_t length) const {
  if (length <= max_line_bytes_) return;
  Fail(ErrorKind::kFormat, name_ + ": line " + std::to_string(line_number_ + 1) +
                               " is longer than " + std::to_string(max_line_bytes_) +
                               " bytes; a WN-LMF file is read one element per line");
}

// The line is counted before the UTF-8 check, so the message names the line being returned.
std::string_view WnLmfLines::Finish(std::string_view line) {
  ++line_number_;
  if (!simdjson::validate_utf8(line.data(), line.size()))
    Fail(ErrorKind::kInputOutput,
         name_ + ": line " + std::to_string(line_number_) + " is not valid UTF-8");
  return line;
}

bool WnLmfLines::Next(std::string_view& line) {
  // Clearing here ends any view returned last time that pointed into pending_.
  pending_.clear();
  bool carried = false;  // pending_ holds the start of this line
  for (;;) {
    if (position_ == end_) {
      if (at_end_) {
        // An unterminated final line is returned once; the next call finds carried false and ends.
        if (!carried) return false;
        line = Finish(pending_);
        return true;
      }
      end_ = source_.Read(chunk_.data(), chunk_.size());
      position_ = 0;
      if (end_ == 0) {
        at_end_ = true;
        continue;
      }
      // A CR ended the previous chunk; an LF opening this one is its CRLF partner and is dropped,
      // so a split CRLF makes one line end, not an empty line.
      if (skip_line_feed_ && chunk_[0] == '\n') position_ = 1;
      skip_line_feed_ = false;
      continue;
    }
    const char* start = chunk_.data() + position_;
    const std::size_t left = end_ - position_;
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t before = stop == nullptr ? left : static_cast<std::size_t>(stop - start);
    // Searching for CR only before the first LF picks whichever line end comes first: "a\rb\n"
    // stops at the CR and returns "a".
    if (const void* cr = std::memchr(start, '\r', before)) stop = static_cast<const char*>(cr);
    // No line end in the rest of the chunk: keep the piece and read the next chunk.
    if (stop == nullptr) {
      CheckLength(pending_.size() + left);
      pending_.append(start, left);
      carried = true;
      position_ = end_;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(stop - start);
    CheckLength(pending_.size() + length);
    position_ += length + 1;
    // For CRLF the LF is skipped here if it is in this chunk, or on the next read if it is not.
    if (*stop == '\r') {
      if (position_ < end_) {
        if (chunk_[position_] == '\n') ++position_;
      } else {
        skip_line_feed_ = true;
      }
    }
    // A gathered line is viewed in pending_; otherwise the view points into chunk_ and lasts until
    // the next Read overwrites it.
    if (carried) {
      pending_.append(start, length);
      line = Finish(pending_);
    } else {
      line = Finish(std::string_view(start, length));
    }
    return true;
  }
}

}  // namespace kiv
