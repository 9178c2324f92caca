// The metadata tables of the "#~" stream (ECMA-335 II.22, II.24.2.6): the
// row counts, the column layout of every table (its width depends on the
// heap-size flags and on the row counts behind simple and coded indices),
// and checked access to one cell of one row.
//
// Parsing checks that every declared table fits inside the stream before
// anything is read from it (row counts are multiplied in 64 bits), so a
// hostile count can neither read out of bounds nor make us allocate. A cell
// read by row and column is checked again. Errors are kiv::Error (kFormat).
// Read-only after parsing; safe to share between threads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kiv {
namespace metadata {

enum class Table : std::uint8_t {
  kModule = 0x00,
  kTypeRef = 0x01,
  kTypeDef = 0x02,
  kFieldPtr = 0x03,
  kField = 0x04,
  kMethodPtr = 0x05,
  kMethodDef = 0x06,
  kParamPtr = 0x07,
  kParam = 0x08,
  kInterfaceImpl = 0x09,
  kMemberRef = 0x0A,
  kConstant = 0x0B,
  kCustomAttribute = 0x0C,
  kFieldMarshal = 0x0D,
  kDeclSecurity = 0x0E,
  kClassLayout = 0x0F,
  kFieldLayout = 0x10,
  kStandAloneSig = 0x11,
  kEventMap = 0x12,
  kEventPtr = 0x13,
  kEvent = 0x14,
  kPropertyMap = 0x15,
  kPropertyPtr = 0x16,
  kProperty = 0x17,
  kMethodSemantics = 0x18,
  kMethodImpl = 0x19,
  kModuleRef = 0x1A,
  kTypeSpec = 0x1B,
  kImplMap = 0x1C,
  kFieldRva = 0x1D,
  kEncLog = 0x1E,
  kEncMap = 0x1F,
  kAssembly = 0x20,
  kAssemblyProcessor = 0x21,
  kAssemblyOs = 0x22,
  kAssemblyRef = 0x23,
  kAssemblyRefProcessor = 0x24,
  kAssemblyRefOs = 0x25,
  kFile = 0x26,
  kExportedType = 0x27,
  kManifestResource = 0x28,
  kNestedClass = 0x29,
  kGenericParam = 0x2A,
  kMethodSpec = 0x2B,
  kGenericParamConstraint = 0x2C,
};
inline constexpr int kTableCount = 0x2D;

// The coded index kinds of II.24.2.6.
enum class Coded : std::uint8_t {
  kTypeDefOrRef,
  kHasConstant,
  kHasCustomAttribute,
  kHasFieldMarshal,
  kHasDeclSecurity,
  kMemberRefParent,
  kHasSemantics,
  kMethodDefOrRef,
  kMemberForwarded,
  kImplementation,
  kCustomAttributeType,
  kResolutionScope,
  kTypeOrMethodDef,
};

// A row of a table: the table and a 1-based row number (0 is "none").
struct RowRef {
  Table table = Table::kModule;
  std::uint32_t row = 0;
  friend bool operator==(const RowRef&, const RowRef&) = default;
};

// Splits a coded index into its table and row; a tag naming no table
// raises kFormat.
RowRef DecodeCoded(Coded kind, std::uint32_t value);

class TableStore {
 public:
  // Parses the table stream's header and lays out every table.
  void Parse(std::string_view stream);

  std::uint32_t Rows(Table table) const { return rows_[static_cast<int>(table)]; }
  // Column `column` (0-based) of row `row` (1-based) as an unsigned value.
  std::uint32_t Cell(Table table, std::uint32_t row, int column) const;
  // A coded index cell, split; its row is checked against the target table
  // (0 allowed: "none").
  RowRef CodedCell(Table table, std::uint32_t row, int column, Coded kind) const;
  // A simple index cell into `target`: 1 to rows + 1 (one past the end
  // closes a run) or 0.
  std::uint32_t IndexCell(Table table, std::uint32_t row, int column, Table target) const;

  bool wide_strings() const { return heap_sizes_ & 0x01; }

 private:
  struct Layout {
    std::uint64_t offset = 0;  // inside the stream
    std::uint32_t row_size = 0;
    std::array<std::uint8_t, 9> column_offset{};
    std::array<std::uint8_t, 9> column_size{};
    int columns = 0;
  };
  int ColumnSize(char code) const;

  std::string_view stream_;
  std::uint8_t heap_sizes_ = 0;
  std::array<std::uint32_t, kTableCount> rows_{};
  std::array<Layout, kTableCount> layout_{};
};

}  // namespace metadata
}  // namespace kiv
