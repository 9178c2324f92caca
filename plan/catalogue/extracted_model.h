// The catalogue document ("extracted model"): the one description of a
// host's tools and agents that the toolkit writes, the plan call reads and
// the policy runtime reads. These records declare every member of the
// document, in document order (model_members.h holds that order for reading
// and writing). The planning library interprets only some members; the
// others are RawJson, kept as read so that a document read and written again
// keeps their values.
//
// Member types follow the document: a text or a list may be null
// (std::nullopt), distinct from empty; an optional boolean may be "not
// given" (null); a plain boolean is always true or false. The defaults below
// are what a member holds when it is absent from the document and what a new
// record holds. List elements are never null: the reader refuses a null
// element with its path.
//
// Plain mutable records with value semantics; no behaviour of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/catalogue/raw_json.h"
#include "plan/support/text.h"

namespace kiv {

// A JSON string or null.
using OptionalText = std::optional<std::string>;
// A JSON true, false or null ("not given").
using OptionalBool = std::optional<bool>;
// A JSON array or null.
template <typename Item>
using OptionalList = std::optional<std::vector<Item>>;
using OptionalTexts = OptionalList<std::string>;

// One user-facing parameter of a tool.
struct ParamRecord {
  OptionalText Name;
  // "string", "datetime", "boolean", "decimal", "integer", "guid" or "enum".
  OptionalText Type;
  bool Required = false;
  // The allowed values of an "enum" parameter.
  OptionalTexts EnumValues;
  bool IsArray = false;
};

struct ToolRecord {
  // The tool's name as the host registers it; its key in both libraries.
  OptionalText Name;
  OptionalText Title;
  OptionalText Description;
  // The host's access-control label.
  OptionalText Access;
  OptionalBool ReadOnly;
  OptionalBool Destructive;
  OptionalBool Idempotent;
  OptionalBool OpenWorld;
  // The full name of the host type that declares the tool method.
  OptionalText DeclaringType;
  bool HasToolTypeMarker = false;
  bool IsConfirmationCarrier = false;
  bool IsSandboxed = false;
  bool IsCustom = false;
  bool ResourceUriSet = false;
  // The declared action word; empty means "derive it from the name".
  OptionalText Action = std::string();
  OptionalText Object = std::string();
  OptionalTexts ObjectSegments = std::vector<std::string>();
  OptionalTexts RequiredParams = std::vector<std::string>();
  OptionalTexts OptionalParams = std::vector<std::string>();
  OptionalList<ParamRecord> Params = std::vector<ParamRecord>();
  // Whether the extractor resolved the method's parameter types.
  bool SignatureResolved = true;
  OptionalBool Egress;
  OptionalBool ReadsOutside;
  RawJson RequiresPrivilege;
  OptionalBool Irreversible;
  RawJson Compensation;
  RawJson Idempotency;
  RawJson Errors;
  RawJson Order;
  RawJson InputSchema;
  RawJson OutputSchema;
  OptionalText ConfirmationWording;
  RawJson Source;
  RawJson Server;
  RawJson ArgumentKinds;
  RawJson Sandboxed;
  RawJson SanitisedBy;
  RawJson Confidential;
  RawJson ConfidentialFields;
  RawJson SubjectArgument;
  RawJson Retrieves;
  RawJson Persists;
};

struct AgentRecord {
  OptionalText Name;
  // The tools the agent may call (its roster).
  OptionalTexts AllowedTools = std::vector<std::string>();
  OptionalTexts RestrictedToDomains;
  bool Immutable = false;
  bool OverridesSystemAgent = false;
  RawJson Privilege;
  RawJson Remote;
  RawJson Budget;
};

// A method name that the host's relay accepts.
struct RelayMethodRecord {
  OptionalText Name;
  bool Accepted = false;
};

struct StyleVariableRecord {
  OptionalText Name;
  bool CrossesToken = false;
};

struct TemplateParameter {
  OptionalText Name;
  // The type as the template declares it.
  OptionalText DeclaredType;
};

// A template from which the host makes custom tools.
struct CustomToolTemplate {
  OptionalText Tool;
  OptionalText Template;
  OptionalList<TemplateParameter> Parameters = std::vector<TemplateParameter>();
};

// The document's root.
struct ExtractedModel {
  // The values of "consent_predicate" that the planner tells apart.
  static constexpr std::string_view kDestructive = "destructive";
  static constexpr std::string_view kDestructiveOrNotReadOnly = "destructive_or_not_read_only";

  // Written as "1"; not checked when read.
  OptionalText Version = std::string("1");
  // How and from what the document was made.
  OptionalText Source;
  OptionalList<ToolRecord> Tools = std::vector<ToolRecord>();
  OptionalList<AgentRecord> Agents = std::vector<AgentRecord>();
  // Tools every agent may see besides its own.
  OptionalTexts CommonTools = std::vector<std::string>();
  // Which tools count as writes: kDestructive or kDestructiveOrNotReadOnly.
  OptionalText ConsentPredicate;
  OptionalTexts UngatedButRegistered = std::vector<std::string>();
  OptionalList<RelayMethodRecord> RelayMethods = std::vector<RelayMethodRecord>();
  OptionalList<StyleVariableRecord> StyleVariables = std::vector<StyleVariableRecord>();
  OptionalList<CustomToolTemplate> CustomToolTemplates = std::vector<CustomToolTemplate>();
  RawJson Stores;
  RawJson Budget;
  RawJson Modules;
};

// The names of the host's marker attributes that tool extraction looks for.
// It has no JSON form.
struct ToolMarkers {
  OptionalText Sandboxed;
  OptionalText Custom;
  OptionalText ResourceUri;
  // Markers that the operator declares this host does not have.
  OrdinalSet DeclaredAbsent;
};

// One report row on a marker attribute.
struct MarkerSighting {
  std::string Marker;
  // The attribute configured for the marker.
  std::string Attribute;
  // Whether the attribute was seen in the host's assemblies.
  bool Found = false;
  // Whether the marker or its attribute is in ToolMarkers::DeclaredAbsent.
  bool DeclaredAbsent = false;
  // How many tools carry it.
  int Tools = 0;
};

}  // namespace kiv
