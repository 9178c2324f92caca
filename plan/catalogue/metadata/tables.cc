/*
 * Parses the header of a metadata table stream, records each table's row count and the heap-size
 * flags, and works out one fixed layout per table from a schema of one code character per column.
 * The layout gives each column's width and its offset in a row, and where the table starts.
 * ColumnSize depends on the heap flags and on the row counts of other tables, so Parse reads every
 * row count before it lays out any table. Cell reads a little-endian value at the computed
 * position, and CodedCell and IndexCell add range checks on the value they decode. Only a view of
 * the stream is kept, so its bytes must outlive the store.
 */
#include "plan/catalogue/metadata/tables.h"

#include <bit>
#include <string>

#include "plan/catalogue/metadata/byte_reader.h"

namespace kiv {
namespace metadata {
namespace {

// Column codes: '1' '2' '4' fixed widths; S, G and B heap indices of
// #Strings, #GUID and #Blob (codes below 'A'); 'A' + n a simple index into
// table n; 0x80 + n a coded index of kind n.
constexpr char S = '$', G = '%', B = '&';
// Simple-index codes run from 'A' to 'A' + 44, which is below 0x80. They are also above every
// fixed and heap code, so ColumnSize can tell the three groups apart by range.
constexpr char Idx(Table t) { return static_cast<char>('A' + static_cast<int>(t)); }
// Coded-index codes run from 0x80 to 0x8C. char may be signed, which is why ColumnSize converts to
// unsigned char before comparing with 0x80.
constexpr char Cod(Coded c) { return static_cast<char>(0x80 + static_cast<int>(c)); }

// One row per table, in table number order (II.22).
const std::string& SchemaOf(int table) {
  // Built once, on first use, by the lambda; C++ makes this initialisation thread-safe. No schema
  // has more than 9 codes (Assembly and AssemblyRef have exactly 9), which matches the 9-entry
  // arrays in Layout.
  static const std::array<std::string, kTableCount> kSchemas = [] {
    using enum Table;
    using C = Coded;
    std::array<std::string, kTableCount> s;
    // Each initializer list of codes becomes a std::string, one char per column, in column order.
    auto set = [&](Table t, std::initializer_list<char> cols) { s[static_cast<int>(t)] = cols; };
    set(kModule, {'2', S, G, G, G});
    set(kTypeRef, {Cod(C::kResolutionScope), S, S});
    set(kTypeDef, {'4', S, S, Cod(C::kTypeDefOrRef), Idx(kField), Idx(kMethodDef)});
    set(kFieldPtr, {Idx(kField)});
    set(kField, {'2', S, B});
    set(kMethodPtr, {Idx(kMethodDef)});
    set(kMethodDef, {'4', '2', '2', S, B, Idx(kParam)});
    set(kParamPtr, {Idx(kParam)});
    set(kParam, {'2', '2', S});
    set(kInterfaceImpl, {Idx(kTypeDef), Cod(C::kTypeDefOrRef)});
    set(kMemberRef, {Cod(C::kMemberRefParent), S, B});
    set(kConstant, {'1', '1', Cod(C::kHasConstant), B});
    set(kCustomAttribute, {Cod(C::kHasCustomAttribute), Cod(C::kCustomAttributeType), B});
    set(kFieldMarshal, {Cod(C::kHasFieldMarshal), B});
    set(kDeclSecurity, {'2', Cod(C::kHasDeclSecurity), B});
    set(kClassLayout, {'2', '4', Idx(kTypeDef)});
    set(kFieldLayout, {'4', Idx(kField)});
    set(kStandAloneSig, {B});
    set(kEventMap, {Idx(kTypeDef), Idx(kEvent)});
    set(kEventPtr, {Idx(kEvent)});
    set(kEvent, {'2', S, Cod(C::kTypeDefOrRef)});
    set(kPropertyMap, {Idx(kTypeDef), Idx(kProperty)});
    set(kPropertyPtr, {Idx(kProperty)});
    set(kProperty, {'2', S, B});
    set(kMethodSemantics, {'2', Idx(kMethodDef), Cod(C::kHasSemantics)});
    set(kMethodImpl, {Idx(kTypeDef), Cod(C::kMethodDefOrRef), Cod(C::kMethodDefOrRef)});
    set(kModuleRef, {S});
    set(kTypeSpec, {B});
    set(kImplMap, {'2', Cod(C::kMemberForwarded), S, Idx(kModuleRef)});
    set(kFieldRva, {'4', Idx(kField)});
    set(kEncLog, {'4', '4'});
    set(kEncMap, {'4'});
    set(kAssembly, {'4', '2', '2', '2', '2', '4', B, S, S});
    set(kAssemblyProcessor, {'4'});
    set(kAssemblyOs, {'4', '4', '4'});
    set(kAssemblyRef, {'2', '2', '2', '2', '4', B, S, S, B});
    set(kAssemblyRefProcessor, {'4', Idx(kAssemblyRef)});
    set(kAssemblyRefOs, {'4', '4', '4', Idx(kAssemblyRef)});
    set(kFile, {'4', S, B});
    set(kExportedType, {'4', '4', S, S, Cod(C::kImplementation)});
    set(kManifestResource, {'4', '4', S, Cod(C::kImplementation)});
    set(kNestedClass, {Idx(kTypeDef), Idx(kTypeDef)});
    set(kGenericParam, {'2', '2', Cod(C::kTypeOrMethodDef), S});
    set(kMethodSpec, {Cod(C::kMethodDefOrRef), B});
    set(kGenericParamConstraint, {Idx(kGenericParam), Cod(C::kTypeDefOrRef)});
    return s;
  }();
  // The caller must pass a table number from 0 to kTableCount - 1; Parse passes its loop index.
  return kSchemas[table];
}

// The tables a coded index may name, in tag order; -1 marks an unused tag.
struct CodedKind {
  // The number of low bits of a coded value that hold the tag; the rest of the value is the row.
  int tag_bits;
  // Table numbers indexed by tag. Slots past count are zero, so DecodeCoded checks count before it
  // reads a slot.
  std::array<int, 22> tables;
  // The number of tags in use, counting the -1 slots.
  int count;
};

const CodedKind& KindOf(Coded kind) {
  using enum Table;
  auto n = [](Table t) { return static_cast<int>(t); };
  // Entries must stay in the order of the Coded enumerators, because KindOf indexes this array by
  // the enumerator's value.
  static const std::array<CodedKind, 13> kKinds = {{
      {2, {n(kTypeDef), n(kTypeRef), n(kTypeSpec)}, 3},
      {2, {n(kField), n(kParam), n(kProperty)}, 3},
      {5,
       {n(kMethodDef),        n(kField),        n(kTypeRef),
        n(kTypeDef),          n(kParam),        n(kInterfaceImpl),
        n(kMemberRef),        n(kModule),       n(kDeclSecurity),
        n(kProperty),         n(kEvent),        n(kStandAloneSig),
        n(kModuleRef),        n(kTypeSpec),     n(kAssembly),
        n(kAssemblyRef),      n(kFile),         n(kExportedType),
        n(kManifestResource), n(kGenericParam), n(kGenericParamConstraint),
        n(kMethodSpec)},
       22},
      {1, {n(kField), n(kParam)}, 2},
      {2, {n(kTypeDef), n(kMethodDef), n(kAssembly)}, 3},
      {3, {n(kTypeDef), n(kTypeRef), n(kModuleRef), n(kMethodDef), n(kTypeSpec)}, 5},
      {1, {n(kEvent), n(kProperty)}, 2},
      {1, {n(kMethodDef), n(kMemberRef)}, 2},
      {1, {n(kField), n(kMethodDef)}, 2},
      {2, {n(kFile), n(kAssemblyRef), n(kExportedType)}, 3},
      {3, {-1, -1, n(kMethodDef), n(kMemberRef), -1}, 5},
      {2, {n(kModule), n(kModuleRef), n(kAssemblyRef), n(kTypeRef)}, 4},
      {1, {n(kTypeDef), n(kMethodDef)}, 2},
  }};
  return kKinds[static_cast<int>(kind)];
}

}  // namespace

RowRef DecodeCoded(Coded kind, std::uint32_t value) {
  const CodedKind& k = KindOf(kind);
  // For example, kTypeDefOrRef has 2 tag bits, so the value 0x9 gives tag 1 (TypeRef) and row 0x9
  // >> 2 = 2.
  const std::uint32_t tag = value & ((1u << k.tag_bits) - 1);
  // Rejects a tag past the kind's table list, such as tag 3 for kTypeDefOrRef, and the unused tags
  // 0, 1 and 4 of kCustomAttributeType.
  if (tag >= static_cast<std::uint32_t>(k.count) || k.tables[tag] < 0)
    Malformed("a coded index names no table");
  // The row may be 0 ("none") and is not checked against the table's row count here; CodedCell
  // does that.
  return {static_cast<Table>(k.tables[tag]), value >> k.tag_bits};
}

int TableStore::ColumnSize(char code) const {
  switch (code) {
    case '1':
      return 1;
    case '2':
      return 2;
    case '4':
      return 4;
    case S:
      // Heap-size bit 0x01 widens #Strings indices to 4 bytes, 0x02 does the same for #GUID and
      // 0x04 for #Blob.
      return (heap_sizes_ & 0x01) ? 4 : 2;
    case G:
      return (heap_sizes_ & 0x02) ? 4 : 2;
    case B:
      return (heap_sizes_ & 0x04) ? 4 : 2;
    default:
      break;
  }
  const auto byte = static_cast<unsigned char>(code);
  if (byte >= 0x80) {
    const CodedKind& k = KindOf(static_cast<Coded>(byte - 0x80));
    std::uint32_t most = 0;
    for (int i = 0; i < k.count; ++i)
      if (k.tables[i] >= 0 && rows_[k.tables[i]] > most) most = rows_[k.tables[i]];
    // A coded index stays 2 bytes only while the largest row count among its tables fits in the
    // bits left after the tag. For example, HasCustomAttribute has 5 tag bits, so it is 2 bytes
    // while every listed table has fewer than 2048 rows, and 4 bytes once any one has 2048.
    return most < (1u << (16 - k.tag_bits)) ? 2 : 4;
  }
  // byte - 'A' is the target table. The index takes 2 bytes while that table has fewer than 65536
  // rows.
  return rows_[byte - 'A'] < (1u << 16) ? 2 : 4;
}

void TableStore::Parse(std::string_view stream) {
  stream_ = stream;
  ByteReader reader(stream, "the table stream");
  // The 6 bytes are skipped, then the heap-size byte and one more byte are read past, before the
  // 8-byte valid mask and the 8-byte sorted mask.
  reader.Skip(6);  // reserved, major and minor version
  heap_sizes_ = reader.U8();
  reader.Skip(1);
  const std::uint64_t valid = reader.U64();
  reader.Skip(8);  // sorted
  // Any bit at or above bit kTableCount (45) of the mask names a table with no schema.
  if (valid >> kTableCount) Malformed("the table stream declares an unknown table");
  // Row counts follow only for tables whose bit is set, in table order; every other table gets 0
  // rows.
  for (int t = 0; t < kTableCount; ++t) rows_[t] = (valid >> t) & 1 ? reader.U32() : 0;
  // Heap-size bit 0x40 means four more bytes come before the table data.
  if (heap_sizes_ & 0x40) reader.Skip(4);  // extra data of edit-and-continue images
  // Tables lie back to back from here in table-number order, each taking rows × row_size bytes, so
  // each one's offset is the running total.
  std::uint64_t offset = reader.position();
  for (int t = 0; t < kTableCount; ++t) {
    Layout& layout = layout_[t];
    const std::string& schema = SchemaOf(t);
    layout.columns = static_cast<int>(schema.size());
    std::uint32_t size = 0;
    for (int c = 0; c < layout.columns; ++c) {
      // A row is at most 9 columns of 4 bytes, 36 in all, so the offsets fit in uint8_t.
      layout.column_offset[c] = static_cast<std::uint8_t>(size);
      layout.column_size[c] = static_cast<std::uint8_t>(ColumnSize(schema[c]));
      size += layout.column_size[c];
    }
    layout.row_size = size;
    layout.offset = offset;
    offset += static_cast<std::uint64_t>(rows_[t]) * size;  // at most 2^32 * 40: no overflow
    // Checking after every table, empty tables included, bounds every later Cell read without
    // checking the stream again.
    if (offset > stream.size()) Malformed("a metadata table runs past the end of its stream");
  }
}

std::uint32_t TableStore::Cell(Table table, std::uint32_t row, int column) const {
  const int t = static_cast<int>(table);
  const Layout& layout = layout_[t];
  // Row 0 ("none") and rows past the count are rejected. With the end-of-table check in Parse,
  // this keeps the read inside the stream.
  if (row == 0 || row > rows_[t] || column < 0 || column >= layout.columns)
    Malformed("a row or column index is out of range");
  const std::uint64_t at = layout.offset + static_cast<std::uint64_t>(row - 1) * layout.row_size +
                           layout.column_offset[column];
  std::uint32_t value = 0;
  // Reads from the column's last byte down to its first, shifting each into place. For example,
  // the bytes 0x34 0x12 give 0x1234.
  for (int i = layout.column_size[column]; i-- > 0;)
    value = (value << 8) | static_cast<std::uint8_t>(stream_[static_cast<std::size_t>(at) + i]);
  return value;
}

RowRef TableStore::CodedCell(Table table, std::uint32_t row, int column, Coded kind) const {
  const RowRef ref = DecodeCoded(kind, Cell(table, row, column));
  // Row 0 ("none") and the last row both pass; only rows past the target table's count are
  // rejected.
  if (ref.row > Rows(ref.table)) Malformed("a coded index points past the end of its table");
  return ref;
}

std::uint32_t TableStore::IndexCell(Table table, std::uint32_t row, int column,
                                    Table target) const {
  const std::uint32_t value = Cell(table, row, column);
  // Compared in 64 bits, so a count of 0xFFFFFFFF cannot wrap when 1 is added. The value rows + 1
  // is accepted.
  if (value > static_cast<std::uint64_t>(Rows(target)) + 1)
    Malformed("an index points past the end of its table");
  return value;
}

}  // namespace metadata
}  // namespace kiv
