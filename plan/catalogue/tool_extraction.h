// Tool extraction: the tool records of a host's assembly, read as metadata
// only (the host's code never runs). A tool is a method carrying an
// attribute whose simple name is "McpServerToolAttribute", whatever its
// namespace; "McpServerToolTypeAttribute" marks the types that declare
// tools, and "DescriptionAttribute", "AccessControlAttribute",
// "ConfirmationCarrierAttribute" and the host's marker attributes
// (ToolMarkers) are read by simple name too.
//
// Errors: a missing or unreadable assembly, a malformed one, or a core
// library missing from the search paths raise the metadata reader's
// kiv::Error and no records are returned. A tool whose parameters cannot be
// read (a parameter type whose assembly is not among the search paths, a
// malformed signature) is kept with "signature_resolved" false and no
// parameters. Each call opens and releases its own load context; calls
// share nothing and may run at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/metadata/load_context.h"

namespace kiv {
namespace Extractor {

// The tool records of the assembly at `assembly_path`, sorted ordinally by
// name (stable). `confirmation_carriers` names tools that carry a user's
// confirmation; `markers` the host's marker attributes (absent: none);
// `search_paths` further folders whose assemblies references may resolve to.
std::vector<ToolRecord> ReadTools(const std::string& assembly_path,
                                  const OptionalTexts& confirmation_carriers = std::nullopt,
                                  const std::optional<ToolMarkers>& markers = std::nullopt,
                                  const OptionalTexts& search_paths = std::nullopt);
// The same, also giving one sighting per marker ("sandboxed", "custom",
// "resource_uri_set", in that order) and, with `files_read`, every assembly
// file read, in the order read (LoadContext::files_read).
std::vector<ToolRecord> ReadTools(const std::string& assembly_path,
                                  const OptionalTexts& confirmation_carriers,
                                  const std::optional<ToolMarkers>& markers,
                                  const OptionalTexts& search_paths,
                                  std::vector<MarkerSighting>& sightings,
                                  std::vector<std::string>* files_read = nullptr);

// A parameter's type as its method's signature gives it, in the scope of
// the assembly that holds the signature; resolved through `context`.
struct ParameterType {
  metadata::LoadContext* context = nullptr;
  const metadata::AssemblyFile* file = nullptr;
  const metadata::TypeSig* sig = nullptr;
};

// The type word of a parameter ("string", "boolean", "integer", "decimal",
// "datetime", "guid" or "enum") after unwrapping arrays and Nullable;
// `enum_values` gets an enumeration's public static field names in ordinal
// order (absent otherwise) and `is_array` whether an array was unwrapped.
// Raises the reader's error when the type cannot be resolved.
std::string NormaliseType(const ParameterType& type, OptionalTexts& enum_values, bool& is_array);

// Whether a user supplies such a value: after unwrapping, an enumeration or
// one of the system's primitive value types, strings, dates and GUIDs; never
// an interface. Raises the reader's error when the type cannot be resolved.
bool IsUserFacing(const ParameterType& type);

// The sighting of one marker attribute.
MarkerSighting Sighted(std::string_view marker, const OptionalText& attribute,
                       const OrdinalSet& names_seen, const std::optional<ToolMarkers>& markers,
                       int tools);

}  // namespace Extractor
}  // namespace kiv
