/*
 * Opens an assembly's metadata and finds the type by splitting the full name at its last dot into
 * namespace and name. It then records the type's full name and reads any public literal field
 * named ToolkitVersion that has a constant row.
 */
#include "plan/catalogue/router/router_table_type.h"

#include "plan/catalogue/metadata/assembly_file.h"
#include "plan/catalogue/metadata/attributes.h"
#include "plan/support/errors.h"

namespace kiv {

namespace {

// A field whose value is a compile-time constant (ECMA-335 II.23.1.5).
constexpr std::uint16_t kFieldLiteral = 0x40;

}  // namespace

RouterTableType RouterTableTypeIn(const std::string& path, std::string_view fullName) {
  using metadata::Table;
  const std::unique_ptr<metadata::AssemblyFile> file = metadata::AssemblyFile::Read(path);
  const std::size_t dot = fullName.rfind('.');
  // A name without a dot is looked up with an empty namespace; "A.B.Router" gives namespace "A.B"
  // and name "Router".
  const std::string_view space = dot == std::string_view::npos ? std::string_view() : fullName.substr(0, dot);
  const std::string_view name = dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
  const std::uint32_t type = file->FindType(space, name);
  if (type == 0) {
    throw Error(ErrorKind::kArgument,
                "routerTable: '" + path + "' defines no type '" + std::string(fullName) + "'");
  }
  RouterTableType table;
  table.FullName = file->TypeFullName(type);
  const metadata::RowRange fields = file->Fields(type);
  for (std::uint32_t field = fields.first; field < fields.end; ++field) {
    const std::uint32_t flags = file->tables().Cell(Table::kField, field, 0);
    if (file->StringCell(Table::kField, field, 1) != "ToolkitVersion") continue;
    if ((flags & metadata::kFieldAccessMask) != metadata::kFieldPublic || (flags & kFieldLiteral) == 0) continue;
    const std::uint32_t constant = file->ConstantOf({Table::kField, field});
    if (constant == 0) continue;
    // HasToolkitVersion is set as soon as the constant row exists, even when the constant is not a
    // string and ToolkitVersion is not assigned.
    table.HasToolkitVersion = true;
    const metadata::AttributeValue value = metadata::ReadConstant(*file, constant);
    if (value.kind == metadata::AttributeValue::Kind::kString) table.ToolkitVersion = value.text;
  }
  return table;
}

}  // namespace kiv
