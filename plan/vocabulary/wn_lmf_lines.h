// The lines of a WN-LMF input, for the lexicon builder: bytes from a file
// (through gzip when the file name ends in ".gz") or from a stream, split at
// a carriage return, a line feed or both, each line checked to be UTF-8.
//
// Nothing is held whole: the input is read in 64 KiB chunks, and a line that
// spans chunks is gathered up to LexiconBuilder::kMaxLineBytes and refused
// beyond that. Not thread-safe; one reader per build.
//
// Errors (kiv::Error): a file that cannot be opened or read, a damaged or
// truncated gzip stream, or a line that is not UTF-8: input/output; a line
// longer than the cap: format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// A stream of bytes read in chunks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes of `buffer`; 0 only at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // How many bytes of its file the source has read, and the file's size
  // (of the compressed file, through gzip): 0 and 0 for a stream.
  virtual std::uint64_t FileBytesRead() const { return 0; }
  virtual std::uint64_t FileSize() const { return 0; }
};

// The bytes of the file at `path`, decompressed with gzip when the file
// name's extension is exactly ".gz". The file is closed with the source.
std::unique_ptr<ByteSource> OpenWordNetFile(const std::string& path);

// The bytes of a stream that stays the caller's.
std::unique_ptr<ByteSource> StreamBytes(std::istream& stream, std::string name);

class WnLmfLines {
 public:
  // `name` stands for the input in messages ("'<path>'" or a description).
  WnLmfLines(ByteSource& source, std::string name, std::size_t max_line_bytes);

  // The next line without its line end, valid until the next call; false at
  // the end of the input. A last line without a line end still counts.
  bool Next(std::string_view& line);

  // The number of the line last returned, from 1.
  std::size_t LineNumber() const { return line_number_; }

 private:
  std::string_view Finish(std::string_view line);
  void CheckLength(std::size_t length) const;

  ByteSource& source_;
  std::string name_;
  std::size_t max_line_bytes_;
  std::vector<char> chunk_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool skip_line_feed_ = false;  // the last line ended in a CR at the end of a chunk
  std::string pending_;          // a line that spans chunks
  std::size_t line_number_ = 0;
};

}  // namespace kiv
