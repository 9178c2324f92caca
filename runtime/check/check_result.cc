#include "runtime/check/check_result.h"

#include "runtime/check/confirmation.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/history_entry.h"
#include "runtime/crypto/argument_digest.h"

namespace brenmoor {
namespace {

json_value string_array(const std::vector<std::string>& texts) {
  json_value array = make_array();
  array.elements.reserve(texts.size());
  for (const std::string& text : texts) array.elements.push_back(make_string(text));
  return array;
}

}  // namespace

void refuse_with(check_decision& decision, std::string_view reason, std::string_view decided_by) {
  decision.answer = "refuse";
  decision.reasons.assign(1, std::string(reason));
  decision.decided_by = std::string(decided_by);
}

json_value history_entry_of(const check_context& context, std::string_view answer) {
  json_value entry = make_object();
  const std::size_t step = context.history_valid ? history_length(context.history) : 0;
  set_member(entry, "step", make_number(static_cast<double>(step)));
  set_member(entry, "tool", make_string(context.tool_name));
  set_member(entry, "agent", make_string(context.agent_name));
  const json_value& compensation_of = member_of(context.request, "compensation_of");
  if (compensation_of.is_number()) set_member(entry, "compensation_of", compensation_of);
  set_member(entry, "arguments_sha256", make_string(context.arguments_digest));
  const json_value& origins = member_of(context.request, "origins");
  set_member(entry, "origins_sha256",
             make_string(argument_digest(origins.is_object() ? origins : make_object())));
  set_member(entry, "labels", string_array(context.labels));
  set_member(entry, "answer", make_string(answer));
  return entry;
}

json_value write_check_result(const check_context& context, const check_decision& decision) {
  json_value entry = history_entry_of(context, decision.answer);

  const std::string previous_token = context.history_valid
                                         ? context.current_token
                                         : seed_token(context.ring, context.ring.current,
                                                      context.session_id);
  const std::size_t length = history_length(context.history);
  const std::string previous_outcome =
      context.history_valid && length > 0 ? outcome_of(context.history.elements[length - 1])
                                          : std::string();
  const std::string next_token =
      chain_step(context.ring, previous_token, entry, previous_outcome);

  json_value result = make_object();
  set_member(result, "format", make_string("kiv-tool-check/1"));
  set_member(result, "answer", make_string(decision.answer));
  set_member(result, "reason",
             make_string(decision.reasons.empty() ? std::string() : decision.reasons.front()));
  set_member(result, "reasons", string_array(decision.reasons));
  set_member(result, "decided_by", make_string(decision.decided_by));
  set_member(result, "detail", decision.detail.is_object() ? decision.detail : make_object());
  set_member(result, "entry", std::move(entry));
  set_member(result, "history_token", make_string(next_token));
  if (decision.answer == "confirm") {
    const confirmation_subject subject{context.tenant, context.session_id,
                                       context.current_token, context.tool_name,
                                       context.arguments_digest};
    set_member(result, "confirmation",
               issue_confirmation(context.ring, subject, context.expiry,
                                  string_member(decision.detail, "wording")));
  }
  return result;
}

}  // namespace brenmoor
