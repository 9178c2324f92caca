/*
 * Loads referenced assemblies on demand from candidate files keyed by lower-cased file stem, and
 * caches every lookup by lower-cased assembly name, misses included, so repeated lookups of a name
 * do not reread files. Type references are resolved by walking TypeRef resolution scopes, TypeSpec
 * blobs and ExportedType forwarders to a TypeDef row of some loaded file, each recursive step
 * adding to a depth refused past kMaxResolutionDepth. ResolveName parses the textual form of
 * custom attribute blobs and reuses FindDefined. The static name builders read rows and signatures
 * without loading anything, under their own limit kMaxNameDepth.
 */
#include "plan/catalogue/metadata/load_context.h"

#include <array>
#include <filesystem>

#include "plan/support/errors.h"
#include "plan/support/text.h"

namespace kiv {
namespace metadata {
namespace {

// Tried in this order by the constructor; the first that some candidate file holds becomes core_,
// so an mscorlib among the candidates wins over System.Runtime.
constexpr std::array<std::string_view, 4> kCoreLibraries = {
    "mscorlib", "System.Runtime", "netstandard", "System.Private.CoreLib"};

struct PrimitiveName {
  ElementType kind;
  std::string_view name;
};
// System-namespace simple names of the element types that stand for a core library type;
// PrimitiveOf yields an empty view for any other kind, such as kFnPtr, which SimpleName passes on
// and FullName turns into nullopt.
constexpr std::array<PrimitiveName, 18> kPrimitives = {{
    {kVoid, "Void"},
    {kBoolean, "Boolean"},
    {kChar, "Char"},
    {kI1, "SByte"},
    {kU1, "Byte"},
    {kI2, "Int16"},
    {kU2, "UInt16"},
    {kI4, "Int32"},
    {kU4, "UInt32"},
    {kI8, "Int64"},
    {kU8, "UInt64"},
    {kR4, "Single"},
    {kR8, "Double"},
    {kString, "String"},
    {kTypedByRef, "TypedReference"},
    {kI, "IntPtr"},
    {kU, "UIntPtr"},
    {kObject, "Object"},
}};

std::string_view PrimitiveOf(ElementType kind) {
  for (const PrimitiveName& row : kPrimitives)
    if (row.kind == kind) return row.name;
  return {};
}

// Names are built recursively through signatures and TypeSpec rows;
// a hostile TypeSpec row may name itself.
constexpr int kMaxNameDepth = 2 * kMaxSignatureDepth;

[[noreturn]] void TooDeep() { Malformed("type references chain too deeply"); }

// The suffix a wrapping signature adds after its element's name; for kArray the rank gives number
// - 1 commas, so rank 3 gives "[,,]", while rank 1 or less gives "[*]".
std::string ArraySuffix(const TypeSig& sig) {
  if (sig.kind == kSzArray) return "[]";
  if (sig.kind == kPtr) return "*";
  if (sig.kind == kByRef) return "&";
  if (sig.number <= 1) return "[*]";
  return "[" + std::string(sig.number - 1, ',') + "]";
}

}  // namespace

// Candidates are grouped by lower-cased file stem, so "/lib/System.Runtime.dll" is listed under
// "system.runtime"; paths sharing a stem keep list order, which gives TryLoad its first-wins rule.
LoadContext::LoadContext(std::vector<std::string> candidate_files) {
  for (std::string& path : candidate_files) {
    const std::filesystem::path p(path);
    candidates_[AsciiLower(p.stem().string())].push_back(std::move(path));
  }
  // Each failed TryLoad also caches a null entry for that name, so a later Load of it fails
  // without reopening files.
  for (std::string_view name : kCoreLibraries)
    if ((core_ = TryLoad(name)) != nullptr) break;
  if (core_ == nullptr)
    throw Error(ErrorKind::kInputOutput,
                "the core library (mscorlib, System.Runtime, netstandard or "
                "System.Private.CoreLib) is not among the search paths");
}

// The file is registered under its own lower-cased name; with no candidates, TryLoad of any other
// name caches null and Load raises kInputOutput.
LoadContext::LoadContext(std::unique_ptr<AssemblyFile> only) {
  loaded_.push_back(std::move(only));
  core_ = loaded_.back().get();
  by_name_[AsciiLower(core_->name())] = core_;
}

const AssemblyFile& LoadContext::LoadFromPath(const std::string& path) {
  // Recorded before reading, so files_read_ lists the path even when the read raises.
  files_read_.push_back(path);
  loaded_.push_back(AssemblyFile::Read(path));
  const AssemblyFile& file = *loaded_.back();
  // try_emplace keeps any entry already present for that name, so a file loaded by path never
  // replaces one found earlier, though loaded_ still owns it.
  by_name_.try_emplace(AsciiLower(file.name()), &file);
  return file;
}

const AssemblyFile* LoadContext::TryLoad(std::string_view name) {
  const std::string key = AsciiLower(name);
  // A cached entry may be null: a name already looked up without success returns null again
  // without touching the files.
  if (auto it = by_name_.find(key); it != by_name_.end()) return it->second;
  const AssemblyFile* found = nullptr;
  if (auto it = candidates_.find(key); it != candidates_.end()) {
    // Only files whose stem matches are opened, in list order; one whose assembly name differs
    // from its stem is read, listed in files_read_, then dropped, and the next candidate is tried.
    for (const std::string& path : it->second) {
      files_read_.push_back(path);
      std::unique_ptr<AssemblyFile> file = AssemblyFile::Read(path);
      if (AsciiLower(file->name()) != key) continue;
      loaded_.push_back(std::move(file));
      found = loaded_.back().get();
      break;
    }
  }
  // Cached whether found or not; the find above missed, so nothing is overwritten.
  by_name_[key] = found;
  return found;
}

const AssemblyFile& LoadContext::Load(std::string_view name) {
  const AssemblyFile* file = TryLoad(name);
  if (file == nullptr)
    throw Error(ErrorKind::kInputOutput, "could not load the assembly '" + std::string(name) +
                                             "': it is not among the search paths");
  return *file;
}

TypeHandle LoadContext::FindDefined(const AssemblyFile& file, std::string_view name_space,
                                    std::string_view name, int depth) {
  if (depth > kMaxResolutionDepth) TooDeep();
  // The file's own definitions are searched before forwarders, so a type both defined and
  // forwarded resolves to the local definition.
  if (const std::uint32_t row = file.FindType(name_space, name); row != 0) return {&file, row};
  // A type forwarded to another assembly.
  const TableStore& tables = file.tables();
  // ExportedType columns read here: 2 the name, 3 the namespace, 4 the Implementation coded index;
  // a row matches only on both name and namespace.
  for (std::uint32_t e = 1; e <= tables.Rows(Table::kExportedType); ++e) {
    if (file.StringCell(Table::kExportedType, e, 2) != name ||
        file.StringCell(Table::kExportedType, e, 3) != name_space)
      continue;
    const RowRef target = tables.CodedCell(Table::kExportedType, e, 4, Coded::kImplementation);
    // Only forwarders into another assembly are followed; rows implemented by a File or an
    // enclosing ExportedType, or with a null index, are passed over and the scan goes on.
    if (target.table != Table::kAssemblyRef || target.row == 0) continue;
    // Column 6 of AssemblyRef is read as the simple name; each hop adds one to depth, so a
    // forwarding cycle from A to B and back stops at kMaxResolutionDepth.
    const AssemblyFile& next = Load(file.StringCell(Table::kAssemblyRef, target.row, 6));
    return FindDefined(next, name_space, name, depth + 1);
  }
  // Namespace "System" and name "Int32" give "System.Int32"; an empty namespace leaves the bare
  // name.
  const std::string full =
      name_space.empty() ? std::string(name) : std::string(name_space) + "." + std::string(name);
  throw Error(ErrorKind::kFormat,
              "the type '" + full + "' is not defined in the assembly '" + file.name() + "'");
}

TypeHandle LoadContext::Resolve(const AssemblyFile& scope, RowRef type, int depth) {
  if (depth > kMaxResolutionDepth) TooDeep();
  const TableStore& tables = scope.tables();
  // Bounds are checked once for every table kind, since a coded index from the file can name row 0
  // or a row past the table's end.
  if (type.row == 0 || type.row > tables.Rows(type.table))
    Malformed("a type reference names no row");
  switch (type.table) {
    case Table::kTypeDef:
      return {&scope, type.row};
    case Table::kTypeSpec: {
      const TypeSig sig = ReadTypeSpec(scope.BlobCell(Table::kTypeSpec, type.row, 0));
      // For a generic instance the generic type itself is resolved and its arguments ignored, so
      // List<int> and List<string> give one handle.
      if (sig.kind != kGenericInst && sig.kind != kClass && sig.kind != kValueType)
        Malformed("a TypeSpec row names no type definition");
      // The signature reader refuses a TypeSpec row as sig.type, so this recursion never meets a
      // TypeSpec again.
      return Resolve(scope, sig.type, depth + 1);
    }
    case Table::kTypeRef: {
      const std::string_view name = scope.StringCell(Table::kTypeRef, type.row, 1);
      const std::string_view name_space = scope.StringCell(Table::kTypeRef, type.row, 2);
      const RowRef where = tables.CodedCell(Table::kTypeRef, type.row, 0, Coded::kResolutionScope);
      switch (where.table) {
        // A nested type: the enclosing TypeRef is resolved first, possibly nested or forwarded
        // itself, then the inner name is looked up among that definition's nested types; this
        // TypeRef's namespace is not used.
        case Table::kTypeRef: {
          const TypeHandle outer = Resolve(scope, where, depth + 1);
          if (const std::uint32_t row = outer.file->FindNested(outer.row, name); row != 0)
            return {outer.file, row};
          throw Error(ErrorKind::kFormat, "the nested type '" + std::string(name) +
                                              "' is not defined in '" +
                                              outer.file->TypeFullName(outer.row) + "'");
        }
        case Table::kAssemblyRef:
          if (where.row == 0) Malformed("a type reference names no assembly");
          return FindDefined(Load(scope.StringCell(Table::kAssemblyRef, where.row, 6)), name_space,
                             name, depth + 1);
        case Table::kModuleRef:
          throw Error(ErrorKind::kNotSupported,
                      "types of other modules of a multi-module assembly are not read");
        // Any other scope table, such as Module, means the type is looked up starting from this
        // file.
        default:
          return FindDefined(scope, name_space, name, depth + 1);
      }
    }
    default:
      Malformed("a type reference names a row that is not a type");
  }
}

// Depth starts at zero, because a signature names a TypeDef or TypeRef directly.
std::optional<TypeHandle> LoadContext::ResolveSig(const AssemblyFile& scope, const TypeSig& sig) {
  if (sig.kind != kClass && sig.kind != kValueType && sig.kind != kGenericInst) return std::nullopt;
  return Resolve(scope, sig.type);
}

TypeHandle LoadContext::ResolveName(const AssemblyFile& scope, std::string_view name) {
  // Split "type, assembly, ..." at the first comma outside brackets.
  int brackets = 0;
  std::size_t comma = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '[') ++brackets;
    if (name[i] == ']') --brackets;
    if (name[i] == ',' && brackets == 0) {
      comma = i;
      break;
    }
  }
  const std::string_view type_part = TrimWhiteSpace(name.substr(0, comma));
  std::vector<const AssemblyFile*> where;
  if (comma != std::string_view::npos) {
    std::string_view assembly = name.substr(comma + 1);
    assembly = TrimWhiteSpace(assembly.substr(0, assembly.find(',')));
    where.push_back(&Load(assembly));
  } else {
    where = {&scope, core_};
  }
  // "Ns.Outer+Inner+Deep" gives {"Ns.Outer", "Inner", "Deep"}; with no '+' left, plus - start is
  // huge and substr clamps it to the rest.
  std::vector<std::string_view> path;
  for (std::size_t start = 0;;) {
    const std::size_t plus = type_part.find('+', start);
    path.push_back(type_part.substr(start, plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Each segment after the first is one FindNested step, so nesting here is bounded like other
  // resolution chains.
  if (path.size() > kMaxResolutionDepth) TooDeep();
  // Only the first segment carries a namespace, split at its last dot:
  // "System.Collections.Generic.List`1" gives namespace "System.Collections.Generic" and name
  // "List`1".
  const std::size_t dot = path[0].rfind('.');
  const std::string_view name_space = dot == std::string_view::npos ? "" : path[0].substr(0, dot);
  const std::string_view outer = dot == std::string_view::npos ? path[0] : path[0].substr(dot + 1);
  for (std::size_t w = 0; w < where.size(); ++w) {
    TypeHandle type;
    try {
      type = FindDefined(*where[w], name_space, outer, 0);
    } catch (const Error& error) {
      // A kFormat miss in the scope's assembly moves on to the core library; a miss in the last
      // place searched, or any other error kind such as kInputOutput, propagates.
      if (error.kind() == ErrorKind::kFormat && w + 1 < where.size()) continue;
      throw;
    }
    // Nested types are sought only in the assembly where the outermost type was found; a missing
    // inner type raises at once rather than trying the next assembly.
    for (std::size_t i = 1; i < path.size(); ++i) {
      type.row = type.file->FindNested(type.row, path[i]);
      if (type.row == 0)
        throw Error(ErrorKind::kFormat, "the type '" + std::string(type_part) + "' is not defined");
    }
    return type;
  }
  throw Error(ErrorKind::kFormat, "the type '" + std::string(type_part) + "' is not defined");
}

bool LoadContext::IsInterface(TypeHandle type) {
  // Only the interface bit of the TypeDef flags is read; nothing is resolved.
  return (type.file->TypeFlags(type.row) & kTypeInterface) != 0;
}

bool LoadContext::IsEnum(TypeHandle type) {
  // Column 3 of TypeDef is the Extends coded index; a type with no base, or with a TypeSpec base,
  // is never an enumeration.
  const RowRef base =
      type.file->tables().CodedCell(Table::kTypeDef, type.row, 3, Coded::kTypeDefOrRef);
  if (base.row == 0 || base.table == Table::kTypeSpec) return false;
  // The base is compared by full name only, without resolving which assembly defines it.
  return RowFullName(*type.file, base) == "System.Enum";
}

ElementType LoadContext::EnumUnderlying(TypeHandle type) {
  const RowRange fields = type.file->Fields(type.row);
  for (std::uint32_t f = fields.first; f < fields.end; ++f) {
    // Static fields are the enumeration's members; the first instance field of an integral type,
    // Boolean and Char included, is the value field, and instance fields of other types are passed
    // over.
    if (type.file->tables().Cell(Table::kField, f, 0) & kFieldStatic) continue;
    const TypeSig sig = ReadFieldSig(type.file->BlobCell(Table::kField, f, 2));
    switch (sig.kind) {
      case kBoolean:
      case kChar:
      case kI1:
      case kU1:
      case kI2:
      case kU2:
      case kI4:
      case kU4:
      case kI8:
      case kU8:
        return sig.kind;
      default:
        break;
    }
  }
  throw Error(ErrorKind::kFormat, "the enumeration '" + type.file->TypeFullName(type.row) +
                                      "' has no integral value field");
}

std::vector<std::string> LoadContext::PublicStaticFields(TypeHandle type) {
  std::vector<std::string> names;
  const RowRange fields = type.file->Fields(type.row);
  for (std::uint32_t f = fields.first; f < fields.end; ++f) {
    const std::uint32_t flags = type.file->tables().Cell(Table::kField, f, 0);
    // Flags are column 0 of the Field row: the access bits must equal public exactly, while the
    // static bit only needs to be set, so constant members count too.
    if ((flags & kFieldStatic) && (flags & kFieldAccessMask) == kFieldPublic)
      names.emplace_back(type.file->StringCell(Table::kField, f, 1));
  }
  return names;
}

// Neither namespace nor enclosing type is part of the simple name; a TypeSpec row takes its
// signature's simple name.
std::string LoadContext::RowSimpleName(const AssemblyFile& scope, RowRef type, int depth) {
  if (depth > kMaxNameDepth) TooDeep();
  switch (type.table) {
    case Table::kTypeDef:
      return std::string(scope.TypeName(type.row));
    case Table::kTypeRef:
      return std::string(scope.StringCell(Table::kTypeRef, type.row, 1));
    case Table::kTypeSpec:
      return SimpleName(scope, ReadTypeSpec(scope.BlobCell(Table::kTypeSpec, type.row, 0)),
                        depth + 1);
    default:
      Malformed("a type reference names a row that is not a type");
  }
}

std::string LoadContext::RowFullName(const AssemblyFile& scope, RowRef type, int depth) {
  if (depth > kMaxNameDepth) TooDeep();
  switch (type.table) {
    case Table::kTypeDef:
      return scope.TypeFullName(type.row);
    case Table::kTypeRef: {
      const std::string name(scope.StringCell(Table::kTypeRef, type.row, 1));
      const RowRef where =
          scope.tables().CodedCell(Table::kTypeRef, type.row, 0, Coded::kResolutionScope);
      // A TypeRef scoped by another TypeRef is nested: its name follows the outer full name after
      // '+', as in "System.Environment+SpecialFolder", and its own namespace column is ignored.
      if (where.table == Table::kTypeRef && where.row != 0)
        return RowFullName(scope, where, depth + 1) + "+" + name;
      const std::string_view name_space = scope.StringCell(Table::kTypeRef, type.row, 2);
      return name_space.empty() ? name : std::string(name_space) + "." + name;
    }
    case Table::kTypeSpec: {
      std::optional<std::string> full =
          FullName(scope, ReadTypeSpec(scope.BlobCell(Table::kTypeSpec, type.row, 0)), depth + 1);
      // A TypeSpec whose signature involves a generic parameter has no full name and yields an
      // empty string.
      return full.value_or(std::string());
    }
    default:
      Malformed("a type reference names a row that is not a type");
  }
}

std::string LoadContext::SimpleName(const AssemblyFile& scope, const TypeSig& sig, int depth) {
  if (depth > kMaxNameDepth) TooDeep();
  switch (sig.kind) {
    case kClass:
    case kValueType:
    case kGenericInst:
      // A generic instance gives only the generic type's name, without arguments: Nullable<Int32>
      // gives "Nullable`1".
      return RowSimpleName(scope, sig.type, depth + 1);
    case kSzArray:
    case kArray:
    case kPtr:
    case kByRef:
      return SimpleName(scope, sig.items.at(0), depth + 1) + ArraySuffix(sig);
    case kVar:
      // Type parameter 0 gives "!0"; method parameter 1 gives "!!1".
      return "!" + std::to_string(sig.number);
    case kMVar:
      return "!!" + std::to_string(sig.number);
    case kPinned:
      return SimpleName(scope, sig.items.at(0), depth + 1);
    default:
      // Primitives give their name without namespace; kinds outside kPrimitives, such as kFnPtr,
      // give an empty string.
      return std::string(PrimitiveOf(sig.kind));
  }
}

std::optional<std::string> LoadContext::FullName(const AssemblyFile& scope, const TypeSig& sig,
                                                 int depth) {
  if (depth > kMaxNameDepth) TooDeep();
  switch (sig.kind) {
    case kClass:
    case kValueType:
      return RowFullName(scope, sig.type, depth + 1);
    case kGenericInst: {
      // Each argument is bracketed and the list comma-joined inside outer brackets:
      // Dictionary<String, Int32> gives
      // "System.Collections.Generic.Dictionary`2[[System.String],[System.Int32]]".
      std::string name = RowFullName(scope, sig.type, depth + 1) + "[";
      for (std::size_t i = 0; i < sig.items.size(); ++i) {
        std::optional<std::string> argument = FullName(scope, sig.items[i], depth + 1);
        // One argument without a full name, such as a generic parameter, makes the whole name
        // nullopt.
        if (!argument) return std::nullopt;
        name += (i ? ",[" : "[") + *argument + "]";
      }
      return name + "]";
    }
    case kSzArray:
    case kArray:
    case kPtr:
    case kByRef: {
      std::optional<std::string> element = FullName(scope, sig.items.at(0), depth + 1);
      if (!element) return std::nullopt;
      return *element + ArraySuffix(sig);
    }
    case kVar:
    case kMVar:
      return std::nullopt;
    case kPinned:
      return FullName(scope, sig.items.at(0), depth + 1);
    default: {
      const std::string_view primitive = PrimitiveOf(sig.kind);
      // Kinds outside kPrimitives, such as kFnPtr, have no full name; the others get the System
      // namespace, as in "System.Int32".
      if (primitive.empty()) return std::nullopt;
      return "System." + std::string(primitive);
    }
  }
}

}  // namespace metadata
}  // namespace kiv
