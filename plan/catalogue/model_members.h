// The members of the catalogue and intent library records in document
// order: the one list that both the reader and the writer walk. Each
// Describe calls visit(json name, field) once per member; Self may be const
// (writing) or not (reading).
#pragma once

#include <concepts>
#include <type_traits>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/intent_library.h"

namespace kiv::model_members {

// Matches the record type or its const form, so one template serves writing (const, read by the
// visitor) and reading (non-const, filled by the visitor).
template <typename Self, typename Record>
concept RecordOf = std::same_as<std::remove_const_t<Self>, Record>;

// Each overload is chosen by its RecordOf constraint alone. visit is taken by reference, so any
// state the visitor keeps carries across all the calls for a record.
template <typename Self, typename Visit>
  requires RecordOf<Self, ParamRecord>
void Describe(Self& r, Visit& visit) {
  // JSON names are spelled out here, not derived from the member names, so renaming a member
  // leaves the document format unchanged.
  visit("name", r.Name);
  visit("type", r.Type);
  visit("required", r.Required);
  visit("enum_values", r.EnumValues);
  visit("is_array", r.IsArray);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, ToolRecord>
void Describe(Self& r, Visit& visit) {
  // A member of the struct that is left out of this list is neither read nor written, because
  // reading and writing both walk this list.
  visit("name", r.Name);
  visit("title", r.Title);
  visit("description", r.Description);
  visit("access", r.Access);
  visit("read_only", r.ReadOnly);
  visit("destructive", r.Destructive);
  visit("idempotent", r.Idempotent);
  visit("open_world", r.OpenWorld);
  visit("declaring_type", r.DeclaringType);
  visit("has_tool_type_marker", r.HasToolTypeMarker);
  visit("is_confirmation_carrier", r.IsConfirmationCarrier);
  // is_sandboxed and sandboxed (below) are two separate members with two separate JSON names.
  visit("is_sandboxed", r.IsSandboxed);
  visit("is_custom", r.IsCustom);
  visit("resource_uri_set", r.ResourceUriSet);
  visit("action", r.Action);
  visit("object", r.Object);
  visit("object_segments", r.ObjectSegments);
  visit("required_params", r.RequiredParams);
  visit("optional_params", r.OptionalParams);
  // Params sits after the two name lists required_params and optional_params; each of the three is
  // a member of its own.
  visit("params", r.Params);
  visit("signature_resolved", r.SignatureResolved);
  visit("egress", r.Egress);
  visit("reads_outside", r.ReadsOutside);
  visit("requires_privilege", r.RequiresPrivilege);
  visit("irreversible", r.Irreversible);
  visit("compensation", r.Compensation);
  visit("idempotency", r.Idempotency);
  visit("errors", r.Errors);
  visit("order", r.Order);
  visit("input_schema", r.InputSchema);
  visit("output_schema", r.OutputSchema);
  visit("confirmation_wording", r.ConfirmationWording);
  visit("source", r.Source);
  visit("server", r.Server);
  visit("argument_kinds", r.ArgumentKinds);
  // A separate member from IsSandboxed above; a change to one does not reach the other.
  visit("sandboxed", r.Sandboxed);
  visit("sanitised_by", r.SanitisedBy);
  visit("confidential", r.Confidential);
  visit("confidential_fields", r.ConfidentialFields);
  visit("subject_argument", r.SubjectArgument);
  visit("retrieves", r.Retrieves);
  visit("persists", r.Persists);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, AgentRecord>
void Describe(Self& r, Visit& visit) {
  // Only these eight members of an agent are carried; any other agent member is neither read nor
  // written.
  visit("name", r.Name);
  visit("allowed_tools", r.AllowedTools);
  visit("restricted_to_domains", r.RestrictedToDomains);
  visit("immutable", r.Immutable);
  visit("overrides_system_agent", r.OverridesSystemAgent);
  visit("privilege", r.Privilege);
  visit("remote", r.Remote);
  visit("budget", r.Budget);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, RelayMethodRecord>
void Describe(Self& r, Visit& visit) {
  // A relay method record carries just its name and whether it is accepted.
  visit("name", r.Name);
  visit("accepted", r.Accepted);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, StyleVariableRecord>
void Describe(Self& r, Visit& visit) {
  visit("name", r.Name);
  visit("crosses_token", r.CrossesToken);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, TemplateParameter>
void Describe(Self& r, Visit& visit) {
  visit("name", r.Name);
  visit("declared_type", r.DeclaredType);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, CustomToolTemplate>
void Describe(Self& r, Visit& visit) {
  // Parameters are TemplateParameter records, which are described by their own overload above.
  visit("tool", r.Tool);
  visit("template", r.Template);
  visit("parameters", r.Parameters);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, ExtractedModel>
void Describe(Self& r, Visit& visit) {
  // Version comes first in this record, as it does in IntentLibrary.
  visit("version", r.Version);
  visit("source", r.Source);
  // The nested record lists (tools, agents, relay methods and others) have overloads of their own
  // in this file.
  visit("tools", r.Tools);
  visit("agents", r.Agents);
  visit("common_tools", r.CommonTools);
  visit("consent_predicate", r.ConsentPredicate);
  visit("ungated_but_registered", r.UngatedButRegistered);
  visit("relay_methods", r.RelayMethods);
  visit("style_variables", r.StyleVariables);
  visit("custom_tool_templates", r.CustomToolTemplates);
  visit("stores", r.Stores);
  visit("budget", r.Budget);
  visit("modules", r.Modules);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, IntentRecord>
void Describe(Self& r, Visit& visit) {
  visit("tool", r.Tool);
  visit("required_entities", r.RequiredEntities);
  visit("action", r.Action);
  visit("object", r.Object);
  visit("object_segments", r.ObjectSegments);
  visit("does", r.Does);
  visit("to", r.To);
  // DoesAt and ToAt run parallel to Does and To: BuildIntents fills entry i with the rung of term
  // i, so the four must be read and written together.
  visit("does_at", r.DoesAt);
  visit("to_at", r.ToAt);
  visit("to_parts", r.ToParts);
  visit("ambiguous_with", r.AmbiguousWith);
  visit("describes", r.Describes);
  visit("not_slips", r.NotSlips);
}

template <typename Self, typename Visit>
  requires RecordOf<Self, IntentLibrary>
void Describe(Self& r, Visit& visit) {
  visit("version", r.Version);
  visit("rung", r.Rung);
  // Written as lexicon_sha256, while the member is LexiconSha256.
  visit("lexicon_sha256", r.LexiconSha256);
  visit("intents", r.Intents);
  visit("verbs", r.Verbs);
  visit("not_slip_verbs", r.NotSlipVerbs);
  visit("verb_lemmas", r.VerbLemmas);
}

}  // namespace kiv::model_members
