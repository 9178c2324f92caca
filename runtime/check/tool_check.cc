#include "runtime/check/tool_check.h"
#include "runtime/json/keyed_hash.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/catalogue/catalogue.h"
#include "runtime/catalogue/tool_index.h"
#include "runtime/check/check_result.h"
#include "runtime/check/confirmation.h"
#include "runtime/check/date_time.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/history_entry.h"
#include "runtime/check/key_ring.h"
#include "runtime/check/ordering.h"
#include "runtime/check/origins.h"
#include "runtime/check/rulebook_gate.h"
#include "runtime/check/taint.h"
#include "runtime/crypto/argument_digest.h"
#include "runtime/schema/checker.h"
#include "runtime/schema/destinations.h"
#include "runtime/schema/normalisation.h"

namespace brenmoor {
namespace {

json_value string_array(const std::vector<std::string>& texts) {
  json_value array = make_array();
  for (const std::string& text : texts) array.elements.push_back(make_string(text));
  return array;
}

// The tests that follow the history, from the argument schema to the
// confirmation, on a call whose tool the agent may use. Returns false with
// `error` set only when the rulebook cannot be evaluated.
struct call_under_check {
  const json_value& request;
  const json_value& catalogue;
  const tool_index& tools;
  const json_value& tool;
  const json_value& arguments;
  const json_value& history;
  const key_ring& ring;
  const check_context& context;
  std::int64_t now = 0;
};

// Whether the tainted labels of this call were all among the labels of the
// "confirm" entry the user answered.
bool taint_was_shown(const json_value& confirm_entry, const std::vector<std::string>& tainted) {
  if (tainted.empty()) return true;
  const std::vector<std::string> shown = string_items(member_of(confirm_entry, "labels"));
  const std::unordered_set<std::string_view, keyed_text_hash> shown_set(shown.begin(), shown.end());
  for (const std::string& label : tainted)
    if (!shown_set.contains(label)) return false;
  return true;
}

// Whether the confirmation token of the request allows this very call: under
// the current history token, or under the one before a last entry that asked
// to confirm this call (when the host kept that entry).
//
// A confirmation lifts only what the user was shown. The token does not bind
// labels, so a call that now carries a tainted label is confirmed only when
// the "confirm" entry is at hand (the last entry of the history) and listed
// that label; a token accepted under the current history token, whose
// "confirm" entry the host did not keep, confirms only a call without
// tainted labels, and any other call is asked again.
bool confirmed(const call_under_check& call, const std::vector<std::string>& tainted) {
  const json_value& token = member_of(call.request, "confirmation");
  if (!token.is_string() || token.string.empty()) return false;
  const check_context& context = call.context;
  confirmation_subject subject{context.tenant, context.session_id, context.current_token,
                               context.tool_name, context.arguments_digest};
  if (check_confirmation(call.ring, token.string, subject, call.now)) return tainted.empty();
  const std::size_t length = history_length(call.history);
  if (length == 0) return false;
  const json_value& last = call.history.elements[length - 1];
  if (string_member(last, "answer") != "confirm" ||
      string_member(last, "tool") != context.tool_name ||
      string_member(last, "arguments_sha256") != context.arguments_digest.view())
    return false;
  const json_value& session = member_of(call.request, "session");
  const std::string before_last = token_before_last(
      call.ring, context.session_id, call.history, string_member(session, "history_token"));
  subject.history_token = before_last;
  return check_confirmation(call.ring, token.string, subject, call.now) &&
         taint_was_shown(last, tainted);
}

std::string confirm_wording(const json_value& tool, std::string_view tool_name,
                            const std::vector<std::string>& tainted, bool irreversible_pivot) {
  std::string wording = string_member(tool, "confirmation_wording");
  if (wording.empty()) wording = "Run " + std::string(tool_name) + "?";
  if (!tainted.empty())
    wording += " This call was proposed after " + taint_source(tainted.front()) + ".";
  if (irreversible_pivot)
    wording += " Nothing undoes this step, and the steps after it cannot undo it.";
  return wording;
}

// Steps from the argument schema on; `decision` is filled unless the
// rulebook fails, which returns false with `error` set.
bool decide_call(const call_under_check& call, check_decision& decision, std::string& error) {
  const tool_flag_set flags = tool_flags(call.catalogue, call.tool);
  const check_context& context = call.context;

  std::vector<argument_finding> findings;
  bool schema_partial = false;
  // A declared input schema is checked where it stands rather than copied.
  const json_value& declared = member_of(call.tool, "input_schema");
  const json_value built = declared.is_object() ? json_value() : input_schema_of(call.tool);
  const json_value& schema = declared.is_object() ? declared : built;
  if (!check_arguments(schema, call.arguments, findings, schema_partial) &&
      !findings.empty()) {
    refuse_with(decision, "argument_schema", "argument_schema");
    set_member(decision.detail, "pointer", make_string(findings.front().pointer));
    set_member(decision.detail, "rule", make_string(findings.front().rule));
    set_member(decision.detail, "message", make_string(findings.front().message));
    return true;
  }

  if (!flags.egress) {
    const std::vector<std::string> destinations = destinations_in(call.arguments);
    if (!destinations.empty()) {
      refuse_with(decision, "undeclared_destination", "destination");
      set_member(decision.detail, "destinations", string_array(destinations));
      return true;
    }
  }

  const json_value& origins = member_of(call.request, "origins");
  if (auto rule = broken_order_rule(call.tools, call.tool, call.history, origins,
                                    context.labels)) {
    refuse_with(decision, "order_rule", "order_rule");
    set_member(decision.detail, "rule", make_string(*rule));
    return true;
  }

  bool compensation = false;
  if (member_of(call.request, "compensation_of").is_number()) {
    const compensation_result test =
        test_compensation(call.tools, call.request, call.history, origins, context.tool_name,
                          call.arguments);
    if (test.verdict == compensation_verdict::spent) {
      refuse_with(decision, "compensation_spent", "compensation");
      set_member(decision.detail, "compensated_at", test.compensated_at);
      return true;
    }
    if (test.verdict == compensation_verdict::mismatch) {
      refuse_with(decision, "compensation_mismatch", "compensation");
      return true;
    }
    compensation = true;
  }

  rulebook_decision gate;
  std::string gate_message;
  if (!rulebook_gate(member_of(call.request, "rulebook"), context.tool_name,
                     member_of(call.request, "context"), gate, gate_message)) {
    error = "the tenant's rulebook could not be evaluated: " + gate_message;
    return false;
  }
  if (gate.answer == "refuse") {
    refuse_with(decision, gate.reason, "gate");
    set_member(decision.detail, "flow", make_string(gate.flow));
    return true;
  }

  const std::vector<std::string> tainted =
      flags.write ? tainted_labels(call.catalogue, context.labels, flags.required_privilege)
                  : std::vector<std::string>();
  const json_value& settings = member_of(call.request, "settings");
  if (!tainted.empty() && string_member(settings, "taint_policy", "confirm") == "refuse") {
    refuse_with(decision, "tainted_call", "taint");
    set_member(decision.detail, "labels", string_array(tainted));
    return true;
  }

  if (confirmed(call, tainted)) {
    decision.answer = "allow";
    decision.reasons = {"confirmed"};
    decision.decided_by = "confirmation";
    return true;
  }

  std::vector<std::string> reasons;
  if (gate.answer == "clarify") reasons.emplace_back("gate_clarify");
  bool pivot = false;
  if (flags.write && !compensation) {
    const std::size_t before = reasons.size();
    for (const std::string& argument :
         failed_origins(call.tools, call.history, origins,
                        member_of(call.request, "evidence"), call.arguments))
      reasons.push_back("argument_origin: " + argument);
    for (const std::string& label : tainted) reasons.push_back("tainted_call: " + label);
    pivot = flags.irreversible && is_irreversible_pivot(call.request, context.tool_name);
    if (pivot) reasons.emplace_back("irreversible_pivot");
    if (schema_partial) reasons.emplace_back("schema_partial");
    if (reasons.size() == before) reasons.emplace_back("write");
  } else if (compensation) {
    // An undoing call is allowed unasked only when nothing tainted steers
    // it; tainted data asks the user exactly as for any other write.
    for (const std::string& label : tainted) reasons.push_back("tainted_call: " + label);
  }

  if (!reasons.empty()) {
    decision.answer = "confirm";
    decision.reasons = std::move(reasons);
    decision.decided_by = "confirm";
    set_member(decision.detail, "wording",
               make_string(confirm_wording(call.tool, context.tool_name, tainted, pivot)));
    return true;
  }
  decision.answer = "allow";
  decision.reasons = {compensation ? "compensation" : "allow"};
  decision.decided_by = compensation ? "compensation" : "allow";
  return true;
}

}  // namespace

void tool_check(const json_value& request, std::string& out, std::string& error) {
  const json_value& catalogue = member_of(request, "catalogue");
  const std::string tool_name = string_member(request, "tool");
  const json_value& given_arguments = member_of(request, "arguments");
  const json_value empty_arguments = make_object();
  const json_value& arguments = given_arguments.is_object() ? given_arguments : empty_arguments;
  const json_value& session = member_of(request, "session");
  const json_value& history = member_of(session, "history");

  key_ring ring;
  if (!read_keys(member_of(request, "keys"), ring, error)) return;
  const std::optional<std::int64_t> now = parse_time(member_of(request, "now"));
  if (!now) {
    error = "the request carries no time to decide expiries by";
    return;
  }
  if (!catalogue.is_object()) {
    error = "the request carries no catalogue";
    return;
  }

  const std::string session_id = string_member(session, "id");
  history_replay replay =
      replay_history(ring, session_id, history, string_member(session, "history_token"));
  check_context context{
      .request = request,
      .ring = ring,
      .session_id = session_id,
      .history = history,
      .history_valid = replay.valid,
      .current_token = std::move(replay.current_token),
      .tool_name = tool_name,
      .agent_name = resolve_agent(catalogue, string_member(request, "agent")),
      .arguments_digest = argument_digest_digits(arguments),
      .labels = call_label_set(member_of(request, "labels")),
      .tenant = string_member(request, "tenant"),
  };

  check_decision decision;
  const tool_index tools(catalogue);
  const json_value* tool = tools.find(tool_name);
  const json_value& agents = member_of(catalogue, "agents");
  if (tool == nullptr) {
    refuse_with(decision, "unknown_tool", "catalogue");
  } else if (context.agent_name.empty() && agents.is_array() && agents.elements.size() >= 2 &&
             !agent_may_use(catalogue, "", tool_name)) {
    refuse_with(decision, "agent_required", "catalogue");
  } else if (!agent_may_use(catalogue, context.agent_name, tool_name)) {
    refuse_with(decision, "unknown_tool", "catalogue");
  } else if (!replay.valid) {
    refuse_with(decision, "history_invalid", "history");
  } else {
    const call_under_check call{request, catalogue, tools,   *tool, arguments,
                                history, ring,      context, *now};
    if (!decide_call(call, decision, error)) return;
  }
  if (decision.answer == "confirm") {
    // Only a token that is made needs the expiry: a time or lifetime too
    // large to add up is an error rather than a token that expires in the
    // past, and every other call is decided whatever the settings say.
    const std::optional<std::int64_t> lifetime =
        confirmation_lifetime(member_of(request, "settings"));
    const std::optional<std::int64_t> expiry =
        lifetime ? confirmation_expiry(*now, *lifetime) : std::nullopt;
    if (!expiry) {
      error = "the confirmation expiry is out of range";
      return;
    }
    context.expiry = *expiry;
  }
  write_check_result(context, decision, out);
}

void run_tool_check(const json_value& request, std::string& out, std::string& error) {
  tool_check(request, out, error);
}

}  // namespace brenmoor
