/*
 * Extracts tool records from an assembly's metadata without running any of its code. ReadTools
 * loads the assembly through a LoadContext given the search paths with repeats removed. It walks
 * each type and its non-constructor methods and turns every method that carries
 * McpServerToolAttribute into a record through ReadTool. ReadTool reads the tool attribute's named
 * arguments, the description and access attributes, marker attributes on the method or its type,
 * and the parameters. Every attribute name met on the walk goes into one set, which Sighted uses
 * to report whether each configured marker attribute occurs in the assembly at all.
 */
#include "plan/catalogue/tool_extraction.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "plan/catalogue/metadata/attributes.h"
#include "plan/catalogue/name_axes.h"
#include "plan/catalogue/search_paths.h"
#include "plan/support/errors.h"

namespace kiv {
namespace Extractor {
namespace {

using metadata::AssemblyFile;
using metadata::AttributeData;
using metadata::AttributeValue;
using metadata::LoadContext;
using metadata::RowRef;
using metadata::Table;
using metadata::TypeSig;

constexpr std::string_view kToolTypeAttribute = "McpServerToolTypeAttribute";
constexpr std::string_view kToolAttribute = "McpServerToolAttribute";
constexpr std::string_view kDescriptionAttribute = "DescriptionAttribute";
constexpr std::string_view kAccessAttribute = "AccessControlAttribute";
constexpr std::string_view kCarrierAttribute = "ConfirmationCarrierAttribute";

struct TypeWord {
  std::string_view full_name;
  std::string_view word;
};
// Maps a parameter type's full name to the word the catalogue records. Only these types, enums,
// and arrays or Nullable forms of them count as user-facing parameters.
constexpr std::array<TypeWord, 10> kTypeWords = {{
    {"System.String", "string"},
    {"System.Boolean", "boolean"},
    {"System.Int32", "integer"},
    {"System.Int64", "integer"},
    {"System.Decimal", "decimal"},
    {"System.Double", "decimal"},
    {"System.Single", "decimal"},
    {"System.DateTime", "datetime"},
    {"System.DateTimeOffset", "datetime"},
    {"System.Guid", "guid"},
}};

// An attribute on a type or method: its simple name and row.
struct Attribute {
  std::string name;
  std::uint32_t row;
};

// Besides returning the attributes, adds each name to `seen`, so the walk in ReadTools records
// every attribute it passes, whether or not it belongs to a tool.
std::vector<Attribute> AttributesOf(const AssemblyFile& file, RowRef parent, OrdinalSet& seen) {
  std::vector<Attribute> out;
  for (std::uint32_t row : file.AttributesOf(parent)) {
    out.push_back({metadata::AttributeTypeName(file, row), row});
    seen.insert(out.back().name);
  }
  return out;
}

const Attribute* Find(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& attribute : attributes)
    if (attribute.name == name) return &attribute;
  return nullptr;
}

bool Carries(const std::vector<Attribute>& attributes, const OptionalText& name) {
  // An absent or empty marker name never matches, so a marker that is not configured leaves its
  // flag false.
  return name && !name->empty() && Find(attributes, *name) != nullptr;
}

// The type after unwrapping arrays and Nullable, noting an array.
const TypeSig& Unwrap(const ParameterType& type, bool& is_array) {
  const TypeSig* sig = type.sig;
  for (;;) {
    // The loop peels one wrapper at a time, so an array of Nullable ends at the inner type with
    // is_array set. A Nullable wrapper is recognised only by the prefix of its simple name.
    if (sig->kind == metadata::kSzArray || sig->kind == metadata::kArray) {
      is_array = true;
      sig = &sig->items.at(0);
    } else if (sig->kind == metadata::kGenericInst && !sig->items.empty() &&
               LoadContext::SimpleName(*type.file, *sig).starts_with("Nullable")) {
      sig = &sig->items[0];
    } else {
      return *sig;
    }
  }
}

std::string NameOf(const AssemblyFile& file, const TypeSig& sig) {
  // Falls back to the simple name when no full name is known; a simple name then matches no
  // kTypeWords row.
  std::optional<std::string> full = LoadContext::FullName(file, sig);
  return full ? *full : LoadContext::SimpleName(file, sig);
}

std::optional<bool> Flag(const std::map<std::string, AttributeValue>& named,
                         const std::string& key) {
  auto it = named.find(key);
  if (it == named.end()) return std::nullopt;
  // An absent key gives nullopt, while a present value that is not a boolean reads as false rather
  // than as absent.
  return it->second.kind == AttributeValue::Kind::kBoolean && it->second.boolean;
}

std::optional<std::string> Text(const AttributeValue& value) {
  if (value.kind != AttributeValue::Kind::kString) return std::nullopt;
  return value.text;
}

void ReadParameters(LoadContext& context, const AssemblyFile& file, std::uint32_t method,
                    ToolRecord& record) {
  try {
    for (const metadata::ParameterInfo& param : metadata::ReadParameters(context, file, method)) {
      const ParameterType type{&context, &file, &param.type};
      if (!IsUserFacing(type)) continue;
      ParamRecord out;
      out.Name = param.name;
      out.Type = NormaliseType(type, out.EnumValues, out.IsArray);
      out.Required = !param.has_default;
      // The parameter name goes into the optional or the required list depending on whether it has
      // a default; a parameter with no name is recorded as "".
      auto& list = param.has_default ? record.OptionalParams : record.RequiredParams;
      list->push_back(param.name.value_or(std::string()));
      record.Params->push_back(std::move(out));
    }
  } catch (const Error&) {
    record.SignatureResolved = false;
    record.RequiredParams->clear();
    record.OptionalParams->clear();
    record.Params->clear();
  }
}

ToolRecord ReadTool(LoadContext& context, const AssemblyFile& file, std::uint32_t type, bool marked,
                    const std::vector<Attribute>& type_attributes, std::uint32_t method,
                    const std::vector<Attribute>& attributes, const Attribute& tool,
                    const OrdinalSet& carriers, const ToolMarkers& markers) {
  std::map<std::string, AttributeValue> named;
  for (metadata::NamedArgument& argument : metadata::ReadAttribute(context, file, tool.row).named)
    named[argument.name] = std::move(argument.value);

  ToolRecord record;
  auto name = named.find("Name");
  // A non-empty string Name argument wins; otherwise the method's own name from the MethodDef
  // table is used.
  if (name != named.end() && Text(name->second) && !name->second.text.empty())
    record.Name = name->second.text;
  else
    record.Name = std::string(file.StringCell(Table::kMethodDef, method, 3));
  auto title = named.find("Title");
  record.Title = title != named.end() && Text(title->second) ? title->second.text : std::string();
  record.Description = std::string();
  if (const Attribute* description = Find(attributes, kDescriptionAttribute)) {
    const AttributeData data = metadata::ReadAttribute(context, file, description->row);
    if (!data.fixed.empty() && Text(data.fixed[0])) record.Description = data.fixed[0].text;
  }
  if (const Attribute* access = Find(attributes, kAccessAttribute)) {
    AttributeData data = metadata::ReadAttribute(context, file, access->row);
    // The access text comes from the second positional argument. A named Access argument is read
    // after it and overrides it, and a value that is not a string sets no text.
    if (data.fixed.size() >= 2) record.Access = Text(data.fixed[1]);
    for (const metadata::NamedArgument& argument : data.named)
      if (argument.name == "Access") record.Access = Text(argument.value);
  }
  record.ReadOnly = Flag(named, "ReadOnly");
  record.Destructive = Flag(named, "Destructive");
  record.Idempotent = Flag(named, "Idempotent");
  record.OpenWorld = Flag(named, "OpenWorld");
  record.DeclaringType = file.TypeFullName(type);
  record.HasToolTypeMarker = marked;
  // Action, Object and ObjectSegments are all derived from the resolved tool name, so a Name
  // argument changes them too.
  auto [action, object] = Axes(*record.Name);
  record.Action = std::move(action);
  record.Object = std::move(object);
  record.ObjectSegments = ObjectSegmentsOf(*record.Name);
  // A tool is a confirmation carrier either through its own attribute or because its name is in
  // the caller's carrier list.
  record.IsConfirmationCarrier =
      Find(attributes, kCarrierAttribute) != nullptr || carriers.contains(*record.Name);
  // A marker counts when it is found on the method or on its declaring type.
  auto marked_by = [&](const OptionalText& marker) {
    return Carries(attributes, marker) || Carries(type_attributes, marker);
  };
  record.IsSandboxed = marked_by(markers.Sandboxed);
  record.IsCustom = marked_by(markers.Custom);
  record.ResourceUriSet = marked_by(markers.ResourceUri);
  ReadParameters(context, file, method, record);
  return record;
}

}  // namespace

std::vector<ToolRecord> ReadTools(const std::string& assembly_path,
                                  const OptionalTexts& confirmation_carriers,
                                  const std::optional<ToolMarkers>& markers,
                                  const OptionalTexts& search_paths) {
  std::vector<MarkerSighting> sightings;
  return ReadTools(assembly_path, confirmation_carriers, markers, search_paths, sightings);
}

std::vector<ToolRecord> ReadTools(const std::string& assembly_path,
                                  const OptionalTexts& confirmation_carriers,
                                  const std::optional<ToolMarkers>& markers_given,
                                  const OptionalTexts& search_paths,
                                  std::vector<MarkerSighting>& sightings,
                                  std::vector<std::string>* files_read) {
  // Without markers, default ToolMarkers are used for matching. markers_given is still passed to
  // Sighted, so DeclaredAbsent reflects only what the caller gave.
  const ToolMarkers markers = markers_given.value_or(ToolMarkers());
  OrdinalSet carriers;
  if (confirmation_carriers)
    carriers.insert(confirmation_carriers->begin(), confirmation_carriers->end());

  std::vector<std::string> files;
  OrdinalSet distinct;
  // Keeps the first occurrence of each path, so the SearchPathsFor order is kept while repeats are
  // dropped.
  for (std::string& file : SearchPathsFor(assembly_path, search_paths))
    if (distinct.insert(file).second) files.push_back(std::move(file));
  LoadContext context(std::move(files));
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(assembly_path, error);
  // The assembly is loaded by its absolute path, or by the path as given if making it absolute
  // failed.
  const AssemblyFile& file = context.LoadFromPath(error ? assembly_path : full.string());

  OrdinalSet seen;
  std::vector<ToolRecord> tools;
  // Row 1 is the module's pseudo-type, which is no type of the assembly.
  for (std::uint32_t type = 2; type <= file.tables().Rows(Table::kTypeDef); ++type) {
    const std::vector<Attribute> type_attributes =
        AttributesOf(file, {Table::kTypeDef, type}, seen);
    const bool marked = Find(type_attributes, kToolTypeAttribute) != nullptr;
    const metadata::RowRange methods = file.Methods(type);
    for (std::uint32_t method = methods.first; method < methods.end; ++method) {
      // Constructors are not methods here: their attributes are not seen.
      const std::uint32_t flags = file.tables().Cell(Table::kMethodDef, method, 2);
      const std::string_view name = file.StringCell(Table::kMethodDef, method, 3);
      if ((flags & metadata::kMethodRtSpecialName) && (name == ".ctor" || name == ".cctor"))
        continue;
      const std::vector<Attribute> attributes =
          AttributesOf(file, {Table::kMethodDef, method}, seen);
      const Attribute* tool = Find(attributes, kToolAttribute);
      if (tool == nullptr) continue;
      tools.push_back(ReadTool(context, file, type, marked, type_attributes, method, attributes,
                               *tool, carriers, markers));
    }
  }
  // The sort is stable, so tools that share a name keep their metadata order.
  std::stable_sort(tools.begin(), tools.end(), [](const ToolRecord& a, const ToolRecord& b) {
    return OrdinalLess()(*a.Name, *b.Name);
  });
  if (files_read != nullptr) *files_read = context.files_read();

  // Counts the tools that have the given flag set; this count goes into each marker's sighting.
  auto count = [&](bool ToolRecord::*member) {
    return static_cast<int>(
        std::count_if(tools.begin(), tools.end(), [&](const ToolRecord& t) { return t.*member; }));
  };
  // The list is cleared first and then gets exactly three sightings in a fixed order: sandboxed,
  // custom, resource_uri_set.
  sightings.clear();
  sightings.push_back(Sighted("sandboxed", markers.Sandboxed, seen, markers_given,
                              count(&ToolRecord::IsSandboxed)));
  sightings.push_back(
      Sighted("custom", markers.Custom, seen, markers_given, count(&ToolRecord::IsCustom)));
  sightings.push_back(Sighted("resource_uri_set", markers.ResourceUri, seen, markers_given,
                              count(&ToolRecord::ResourceUriSet)));
  return tools;
}

std::string NormaliseType(const ParameterType& type, OptionalTexts& enum_values, bool& is_array) {
  is_array = false;
  // Both outputs are reset first, so values left from an earlier parameter never carry over.
  enum_values.reset();
  const TypeSig& sig = Unwrap(type, is_array);
  // An enum resolves to "enum", with its public static field names sorted ordinally as the values.
  if (const auto definition = type.context->ResolveSig(*type.file, sig);
      definition && LoadContext::IsEnum(*definition)) {
    std::vector<std::string> names = LoadContext::PublicStaticFields(*definition);
    SortOrdinal(names);
    enum_values = std::move(names);
    return "enum";
  }
  const std::string name = NameOf(*type.file, sig);
  // Anything that does not resolve to an enum and is not in kTypeWords reads as "string";
  // System.Int64, for example, gives "integer".
  if (name.empty()) return "string";
  for (const TypeWord& row : kTypeWords)
    if (row.full_name == name) return std::string(row.word);
  return "string";
}

bool IsUserFacing(const ParameterType& type) {
  bool is_array = false;
  const TypeSig& sig = Unwrap(type, is_array);
  // Interfaces are rejected and enums accepted before the table lookup; any other type is
  // user-facing only if its full name is in kTypeWords.
  if (const auto definition = type.context->ResolveSig(*type.file, sig)) {
    if (LoadContext::IsInterface(*definition)) return false;
    if (LoadContext::IsEnum(*definition)) return true;
  }
  const std::string name = NameOf(*type.file, sig);
  for (const TypeWord& row : kTypeWords)
    if (row.full_name == name) return true;
  return false;
}

MarkerSighting Sighted(std::string_view marker, const OptionalText& attribute,
                       const OrdinalSet& names_seen, const std::optional<ToolMarkers>& markers,
                       int tools) {
  MarkerSighting sighting;
  sighting.Marker = std::string(marker);
  const bool named = attribute && !attribute->empty();
  if (markers) {
    // DeclaredAbsent matches either the marker's slug, such as "sandboxed", or the configured
    // attribute name, and it stays false when the caller gave no markers.
    sighting.DeclaredAbsent = markers->DeclaredAbsent.contains(marker) ||
                              (named && markers->DeclaredAbsent.contains(*attribute));
  }
  // Found means the attribute name appeared somewhere the walk looked, on a type or a method,
  // whether or not any tool carries it; Tools counts only tools.
  sighting.Found = named && names_seen.contains(*attribute);
  sighting.Attribute = attribute.value_or(std::string());
  sighting.Tools = tools;
  return sighting;
}

}  // namespace Extractor
}  // namespace kiv
