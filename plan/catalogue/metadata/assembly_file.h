// One assembly file read as metadata: the PE/COFF headers, the CLI header,
// the metadata root with its streams (#~, #Strings, #US, #GUID, #Blob), the
// tables, and the lookups the extractor needs (type names, member runs,
// custom attributes and constants by parent, nesting).
//
// Limits: the file is held whole in memory and never mapped or executed.
// Every offset, index and length read from it is checked before use; a
// malformed file raises kiv::Error (kFormat, "malformed assembly: ...") and
// never reads out of bounds. Every allocation is bounded by the file's size
// (row counts are checked against the table stream first). Images with the
// uncompressed "#-" table stream (edit-and-continue) and modules without an
// assembly manifest are refused.
//
// Read-only after construction; safe to share between threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/catalogue/metadata/tables.h"

namespace kiv {
namespace metadata {

// Type attribute flags that the readers test (II.23.1.15).
inline constexpr std::uint32_t kTypeVisibilityMask = 0x7;
inline constexpr std::uint32_t kTypeInterface = 0x20;
// Field flags (II.23.1.5).
inline constexpr std::uint16_t kFieldStatic = 0x10;
inline constexpr std::uint16_t kFieldAccessMask = 0x7;
inline constexpr std::uint16_t kFieldPublic = 0x6;
// Method flags (II.23.1.10).
inline constexpr std::uint16_t kMethodRtSpecialName = 0x1000;
// Parameter flags (II.23.1.13).
inline constexpr std::uint16_t kParamOptional = 0x10;
inline constexpr std::uint16_t kParamHasDefault = 0x1000;

// A run of rows [first, end) of a list table.
struct RowRange {
  std::uint32_t first = 1;
  std::uint32_t end = 1;
};

class AssemblyFile {
 public:
  // Reads and parses the file. A file that cannot be read raises
  // kInputOutput; one that is not an assembly raises kFormat.
  static std::unique_ptr<AssemblyFile> Read(const std::string& path);
  // Parses bytes already read; `path` names the file in messages.
  static std::unique_ptr<AssemblyFile> Parse(std::string bytes, std::string path);

  const std::string& path() const { return path_; }
  // The assembly's simple name (its manifest row).
  const std::string& name() const { return name_; }
  const TableStore& tables() const { return tables_; }

  // Heap reads; an index past the heap, a string without its terminator or
  // not valid UTF-8, or a blob longer than the heap raises kFormat.
  std::string_view String(std::uint32_t index) const;
  std::string_view Blob(std::uint32_t index) const;
  std::string UserString(std::uint32_t index) const;
  std::string_view Guid(std::uint32_t index) const;  // 16 bytes, or empty for 0

  // Cells read through their column: a string cell and a blob cell.
  std::string_view StringCell(Table table, std::uint32_t row, int column) const {
    return String(tables_.Cell(table, row, column));
  }
  std::string_view BlobCell(Table table, std::uint32_t row, int column) const {
    return Blob(tables_.Cell(table, row, column));
  }

  // Type definitions.
  std::uint32_t TypeFlags(std::uint32_t type) const {
    return tables_.Cell(Table::kTypeDef, type, 0);
  }
  std::string_view TypeName(std::uint32_t type) const {
    return StringCell(Table::kTypeDef, type, 1);
  }
  std::string_view TypeNamespace(std::uint32_t type) const {
    return StringCell(Table::kTypeDef, type, 2);
  }
  // "Namespace.Name", nested types as "Namespace.Outer+Inner".
  std::string TypeFullName(std::uint32_t type) const;
  // The enclosing type of a nested type, or 0.
  std::uint32_t EnclosingType(std::uint32_t type) const { return enclosing_[type]; }
  RowRange Methods(std::uint32_t type) const { return methods_[type]; }
  RowRange Fields(std::uint32_t type) const { return fields_[type]; }
  RowRange Params(std::uint32_t method) const { return params_[method]; }
  // The type that declares a method.
  std::uint32_t MethodOwner(std::uint32_t method) const { return method_owner_[method]; }
  // A type that is not nested, by namespace and name; 0 when there is none.
  std::uint32_t FindType(std::string_view name_space, std::string_view name) const;
  // A type nested directly in `enclosing`, by name; 0 when there is none.
  std::uint32_t FindNested(std::uint32_t enclosing, std::string_view name) const;

  // Custom attribute rows whose parent is `parent`, in table order.
  std::vector<std::uint32_t> AttributesOf(RowRef parent) const;
  // The constant row whose parent is `parent`, or 0.
  std::uint32_t ConstantOf(RowRef parent) const;

 private:
  AssemblyFile() = default;
  void ParseImage();
  void BuildIndexes();
  RowRange Run(Table table, std::uint32_t row, int column, Table target) const;

  std::string bytes_;
  std::string path_;
  std::string name_;
  std::string_view strings_, blobs_, guids_, user_strings_;
  TableStore tables_;
  std::vector<std::uint32_t> enclosing_;
  std::vector<RowRange> methods_, fields_, params_;
  std::vector<std::uint32_t> method_owner_;
  // Types that are not nested, by (namespace, name); the first row wins.
  // Spares each resolution a scan over every type of a large library.
  std::map<std::pair<std::string_view, std::string_view>, std::uint32_t> top_level_;
  // (parent key, row) sorted by key; key = table << 32 | row.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> attributes_, constants_;
};

}  // namespace metadata
}  // namespace kiv
