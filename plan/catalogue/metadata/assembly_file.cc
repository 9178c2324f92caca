/*
 * Parses a .NET assembly's PE image and then indexes its metadata tables. ParseImage follows the
 * DOS and PE headers to the CLI header, then to the metadata root, recording the table stream and
 * the views of the string, blob, GUID and user-string heaps. BuildIndexes then derives per-type
 * field and method runs, method owners, parameter runs, nesting, the top-level name map, and
 * attribute and constant rows sorted by parent. Construction goes only through Read or Parse,
 * which run the two steps in that order, since the indexes read the parsed tables. The heap views
 * point into bytes_, which the object owns.
 */
#include "plan/catalogue/metadata/assembly_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "plan/catalogue/metadata/byte_reader.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/text.h"

namespace kiv {
namespace metadata {
namespace {

// Nesting deeper than this in a type's full name is refused: it bounds the
// walk over a hostile NestedClass table that loops.
constexpr int kMaxNesting = 64;
// The CLI header's data directory entry (II.25.2.3.3).
constexpr int kCliDirectory = 14;
constexpr std::uint32_t kMetadataSignature = 0x424A5342;

// The table goes in the high 32 bits and the row in the low 32, so sorting by key groups rows by
// table, then by row.
std::uint64_t Key(RowRef ref) { return (static_cast<std::uint64_t>(ref.table) << 32) | ref.row; }

}  // namespace

std::unique_ptr<AssemblyFile> AssemblyFile::Read(const std::string& path) {
  return Parse(ReadRegularFile(path, "assembly"), path);
}

std::unique_ptr<AssemblyFile> AssemblyFile::Parse(std::string bytes, std::string path) {
  std::unique_ptr<AssemblyFile> file(new AssemblyFile());
  file->bytes_ = std::move(bytes);
  file->path_ = std::move(path);
  try {
    file->ParseImage();
    file->BuildIndexes();
  } catch (const Error& error) {
    // Errors other than kFormat pass through unchanged. Format errors are re-raised with
    // "'<path>': " in front of the message.
    if (error.kind() != ErrorKind::kFormat) throw;
    throw Error(ErrorKind::kFormat, "'" + file->path_ + "': " + std::string(error.message()));
  }
  return file;
}

void AssemblyFile::ParseImage() {
  ByteReader image(bytes_, "the PE image");
  if (image.Take(2) != "MZ") Malformed("no DOS header: not a PE file");
  // Offset 0x3C of the DOS header holds the file offset of the PE signature.
  image.Seek(0x3C);
  image.Seek(image.U32());
  if (image.Take(4) != std::string_view("PE\0\0", 4)) Malformed("no PE signature");
  image.Skip(2);  // machine
  const std::uint16_t sections = image.U16();
  image.Skip(12);
  const std::uint16_t optional_size = image.U16();
  image.Skip(2);
  const std::size_t optional_start = image.position();
  const std::uint16_t magic = image.U16();
  // The two accepted values are the PE32 and PE32+ optional header magics. PE32+ places the
  // directory count and the directories 16 bytes later.
  if (magic != 0x10B && magic != 0x20B) Malformed("unknown optional header");
  const std::size_t directories_at = optional_start + (magic == 0x10B ? 96 : 112);
  image.Seek(optional_start + (magic == 0x10B ? 92 : 108));
  const std::uint32_t directory_count = image.U32();
  // Directory 14 must be counted and must fit inside the optional header's declared size. This
  // means at least 15 directories, with directories_at + 120 bytes inside the header.
  if (directory_count <= kCliDirectory ||
      directories_at + 8 * (kCliDirectory + 1) > optional_start + optional_size)
    Malformed("no CLI header: not a .NET assembly");
  image.Seek(directories_at + 8 * kCliDirectory);
  const std::uint32_t cli_rva = image.U32();
  const std::uint32_t cli_size = image.U32();
  // 72 bytes is the length read from the CLI header below.
  if (cli_rva == 0 || cli_size < 72) Malformed("no CLI header: not a .NET assembly");

  struct Section {
    std::uint32_t address, raw_size, raw_offset;
  };
  std::vector<Section> table;
  image.Seek(optional_start + optional_size);
  // Each section header is 40 bytes, and the whole table is checked before any header is read.
  if (static_cast<std::uint64_t>(sections) * 40 > image.remaining())
    Malformed("section table is truncated");
  for (std::uint16_t i = 0; i < sections; ++i) {
    image.Skip(8);
    Section s{};
    image.Skip(4);  // virtual size
    s.address = image.U32();
    s.raw_size = image.U32();
    s.raw_offset = image.U32();
    image.Skip(16);
    table.push_back(s);
  }
  // The bytes at an RVA, as far as the section's raw data goes.
  auto at = [&](std::uint32_t rva, std::uint32_t size, std::string_view what) {
    for (const Section& s : table) {
      const std::uint64_t span = s.raw_size;  // bytes beyond the raw data are not in the file
      if (rva < s.address || rva - s.address >= span) continue;
      const std::uint64_t offset = static_cast<std::uint64_t>(s.raw_offset) + (rva - s.address);
      if (size > span - (rva - s.address) || offset + size > bytes_.size())
        Malformed(std::string(what) + " runs past its section");
      return std::string_view(bytes_).substr(static_cast<std::size_t>(offset), size);
    }
    Malformed(std::string(what) + " lies in no section");
  };

  ByteReader cli(at(cli_rva, 72, "the CLI header"), "the CLI header");
  // Skips the header size and runtime version fields to reach the metadata directory.
  cli.Skip(8);
  const std::uint32_t metadata_rva = cli.U32();
  const std::uint32_t metadata_size = cli.U32();
  const std::string_view root_bytes = at(metadata_rva, metadata_size, "the metadata");
  ByteReader root(root_bytes, "the metadata root");
  if (root.U32() != kMetadataSignature) Malformed("bad metadata signature");
  // Skips the major and minor versions and the reserved word before the version string's length.
  root.Skip(8);
  const std::uint32_t version_length = root.U32();
  root.Skip(version_length);
  root.Skip(2);  // flags
  const std::uint16_t stream_count = root.U16();
  std::string_view table_stream;
  bool have_tables = false;
  for (std::uint16_t i = 0; i < stream_count; ++i) {
    const std::uint32_t offset = root.U32();
    const std::uint32_t size = root.U32();
    // The name: NUL-terminated ASCII, padded to four bytes, at most 32.
    std::string name;
    for (;;) {
      const char c = static_cast<char>(root.U8());
      if (c == '\0') break;
      name.push_back(c);
      if (name.size() > 32) Malformed("a stream name is too long");
    }
    // Rounds up to the next multiple of four within the root, so 13 becomes 16 and 16 stays 16.
    root.Seek((root.position() + 3) & ~static_cast<std::size_t>(3));
    // Stream offsets are relative to the metadata root. Unknown stream names are ignored, and a
    // repeated name keeps its later stream.
    if (static_cast<std::uint64_t>(offset) + size > root_bytes.size())
      Malformed("the stream '" + name + "' runs past the metadata");
    const std::string_view data = root_bytes.substr(offset, size);
    if (name == "#~") {
      table_stream = data;
      have_tables = true;
    } else if (name == "#-") {
      Malformed("uncompressed metadata tables (#-) are not read");
    } else if (name == "#Strings") {
      strings_ = data;
    } else if (name == "#Blob") {
      blobs_ = data;
    } else if (name == "#GUID") {
      guids_ = data;
    } else if (name == "#US") {
      user_strings_ = data;
    }
  }
  if (!have_tables) Malformed("no metadata tables");
  tables_.Parse(table_stream);
  if (tables_.Rows(Table::kAssembly) == 0)
    Malformed("no assembly manifest: a module, not an assembly");
  // Row 1, column 7 of the Assembly table is the manifest's name cell.
  name_ = std::string(StringCell(Table::kAssembly, 1, 7));
}

// A row's list runs from its own index cell up to, but not including, the next row's cell. For the
// last row it runs to Rows(target)+1. For example, MethodList 10 on type 3 and 14 on type 4 give
// type 3 the methods 10 to 13. A first index of 0, or a run that goes backwards, is refused.
RowRange AssemblyFile::Run(Table table, std::uint32_t row, int column, Table target) const {
  RowRange range;
  range.first = tables_.IndexCell(table, row, column, target);
  range.end = row < tables_.Rows(table) ? tables_.IndexCell(table, row + 1, column, target)
                                        : tables_.Rows(target) + 1;
  if (range.first == 0 || range.end < range.first) Malformed("a member list is out of order");
  return range;
}

void AssemblyFile::BuildIndexes() {
  const std::uint32_t types = tables_.Rows(Table::kTypeDef);
  const std::uint32_t methods = tables_.Rows(Table::kMethodDef);
  // Row counts are bounded by the table stream's size, so these are too.
  enclosing_.assign(types + 1, 0);
  methods_.assign(types + 1, RowRange{});
  fields_.assign(types + 1, RowRange{});
  method_owner_.assign(methods + 1, 0);
  params_.assign(methods + 1, RowRange{});
  for (std::uint32_t t = 1; t <= types; ++t) {
    fields_[t] = Run(Table::kTypeDef, t, 4, Table::kField);
    methods_[t] = Run(Table::kTypeDef, t, 5, Table::kMethodDef);
    // Consecutive runs cannot overlap, because each run ends where the next begins. A method
    // covered by no run keeps owner 0.
    for (std::uint32_t m = methods_[t].first; m < methods_[t].end; ++m) method_owner_[m] = t;
  }
  for (std::uint32_t m = 1; m <= methods; ++m)
    params_[m] = Run(Table::kMethodDef, m, 5, Table::kParam);
  for (std::uint32_t n = 1; n <= tables_.Rows(Table::kNestedClass); ++n) {
    const std::uint32_t nested = tables_.IndexCell(Table::kNestedClass, n, 0, Table::kTypeDef);
    const std::uint32_t outer = tables_.IndexCell(Table::kNestedClass, n, 1, Table::kTypeDef);
    if (nested == 0 || nested > types || outer == 0 || outer > types)
      Malformed("a nested type names no type");
    // If a nested type is listed twice, its later NestedClass row sets its outer type.
    enclosing_[nested] = outer;
  }
  for (std::uint32_t t = 1; t <= types; ++t)
    if (enclosing_[t] == 0) top_level_.try_emplace({TypeNamespace(t), TypeName(t)}, t);
  for (std::uint32_t a = 1; a <= tables_.Rows(Table::kCustomAttribute); ++a) {
    const RowRef parent =
        tables_.CodedCell(Table::kCustomAttribute, a, 0, Coded::kHasCustomAttribute);
    attributes_.emplace_back(Key(parent), a);
  }
  // The stable sort keeps the rows of one parent in table order, and AttributesOf returns them in
  // that order.
  std::stable_sort(attributes_.begin(), attributes_.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::uint32_t c = 1; c <= tables_.Rows(Table::kConstant); ++c) {
    const RowRef parent = tables_.CodedCell(Table::kConstant, c, 2, Coded::kHasConstant);
    constants_.emplace_back(Key(parent), c);
  }
  std::stable_sort(constants_.begin(), constants_.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
}

std::string_view AssemblyFile::String(std::uint32_t index) const {
  // Index 0 on an empty heap yields an empty name; any other index past the heap is refused.
  if (index >= strings_.size()) {
    if (index == 0) return {};
    Malformed("a string index is past the string heap");
  }
  const std::size_t end = strings_.find('\0', index);
  if (end == std::string_view::npos) Malformed("a string runs past the string heap");
  const std::string_view text = strings_.substr(index, end - index);
  if (!IsValidUtf8(text)) Malformed("a name is not valid UTF-8");
  return text;
}

std::string_view AssemblyFile::Blob(std::uint32_t index) const {
  if (index == 0 && blobs_.empty()) return {};
  if (index >= blobs_.size()) Malformed("a blob index is past the blob heap");
  ByteReader reader(blobs_, "a blob");
  reader.Seek(index);
  const std::uint32_t length = reader.CompressedUnsigned();
  return reader.Take(length);
}

std::string AssemblyFile::UserString(std::uint32_t index) const {
  if (index >= user_strings_.size()) Malformed("a user string index is past its heap");
  ByteReader reader(user_strings_, "a user string");
  reader.Seek(index);
  const std::uint32_t length = reader.CompressedUnsigned();
  ByteReader units(reader.Take(length), "a user string");
  std::u16string text;
  while (units.remaining() >= 2) text.push_back(static_cast<char16_t>(units.U16()));
  return FromUtf16(text);
}

// The index is 1-based in 16-byte units: 1 selects bytes 0 to 15, 2 selects bytes 16 to 31, and 0
// means no GUID.
std::string_view AssemblyFile::Guid(std::uint32_t index) const {
  if (index == 0) return {};
  const std::uint64_t end = static_cast<std::uint64_t>(index) * 16;
  if (end > guids_.size()) Malformed("a GUID index is past the GUID heap");
  return guids_.substr(static_cast<std::size_t>(end - 16), 16);
}

// Joins enclosing types with '+' and takes the namespace from the outermost type. For example, B
// nested in A in namespace N gives "N.A+B". kMaxNesting stops a cycle in the NestedClass table.
std::string AssemblyFile::TypeFullName(std::uint32_t type) const {
  std::string name(TypeName(type));
  std::uint32_t outer = type;
  for (int depth = 0; enclosing_[outer] != 0; ++depth) {
    if (depth == kMaxNesting) Malformed("types nest too deeply");
    outer = enclosing_[outer];
    name = std::string(TypeName(outer)) + "+" + name;
  }
  const std::string_view name_space = TypeNamespace(outer);
  return name_space.empty() ? name : std::string(name_space) + "." + name;
}

// Finds top-level types only, using the map built in BuildIndexes; it returns 0 when none matches.
std::uint32_t AssemblyFile::FindType(std::string_view name_space, std::string_view name) const {
  auto it = top_level_.find({name_space, name});
  return it == top_level_.end() ? 0 : it->second;
}

// A linear scan of every type whose recorded enclosing type equals the argument; it returns the
// first match or 0.
std::uint32_t AssemblyFile::FindNested(std::uint32_t enclosing, std::string_view name) const {
  for (std::uint32_t t = 1; t <= tables_.Rows(Table::kTypeDef); ++t)
    if (enclosing_[t] == enclosing && TypeName(t) == name) return t;
  return 0;
}

std::vector<std::uint32_t> AssemblyFile::AttributesOf(RowRef parent) const {
  const std::uint64_t key = Key(parent);
  // Relies on attributes_ being sorted by key. The comparator looks only at keys, so the probe's
  // row value does not matter.
  auto range = std::equal_range(attributes_.begin(), attributes_.end(),
                                std::pair<std::uint64_t, std::uint32_t>(key, 0),
                                [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::uint32_t> rows;
  for (auto it = range.first; it != range.second; ++it) rows.push_back(it->second);
  return rows;
}

std::uint32_t AssemblyFile::ConstantOf(RowRef parent) const {
  const std::uint64_t key = Key(parent);
  auto it = std::lower_bound(constants_.begin(), constants_.end(),
                             std::pair<std::uint64_t, std::uint32_t>(key, 0),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
  // Returns the first constant row of the parent in table order, or 0 when the parent has none.
  return it != constants_.end() && it->first == key ? it->second : 0;
}

}  // namespace metadata
}  // namespace kiv
