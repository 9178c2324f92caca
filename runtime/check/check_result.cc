/*
 * Turns a check decision into its "kiv-tool-check/1" document text and advances the session's
 * history chain. write_check_result first appends the call's entry in chained form to `out`,
 * derives the next history token from those bytes with chain_step_over, then cuts them off and
 * writes the result object in member-name order. write_entry produces both forms of the entry, so
 * they differ only by previous_outcome. The text is assembled by hand instead of through a
 * json_value.
 */
#include "runtime/check/check_result.h"

#include "runtime/check/confirmation.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/history_entry.h"
#include "runtime/crypto/argument_digest.h"

namespace brenmoor {
namespace {

const json_value& empty_object() {
  // Built once on first use and shared; it stands in for origins or detail that is not an object.
  static const json_value object = make_object();
  return object;
}

void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  append_escaped(text, out);
  out += '"';
}

void append_string_array(const std::vector<std::string>& texts, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    append_quoted(texts[i], out);
  }
  out += ']';
}

// The history entry's canonical text, its members in name order; with
// `previous_outcome` it is the entry's chained form, which the chain MAC
// covers.
void write_entry(const check_context& context, std::string_view answer,
                 std::string_view origins_digest, const std::string_view* previous_outcome,
                 std::string& out) {
  // A history that failed replay gives step 0, starting a fresh chain; otherwise the step is the
  // count of entries held, so three earlier entries make this step 3.
  const std::size_t step = context.history_valid ? history_length(context.history) : 0;
  const json_value& compensation_of = member_of(context.request, "compensation_of");
  out += "{\"agent\":";
  append_quoted(context.agent_name, out);
  out += ",\"answer\":";
  append_quoted(answer, out);
  out += ",\"arguments_sha256\":";
  append_quoted(context.arguments_digest, out);
  // Only a numeric compensation_of is written; any other kind leaves the member out.
  if (compensation_of.is_number()) {
    out += ",\"compensation_of\":";
    append_json_number(compensation_of.number, out);
  }
  out += ",\"labels\":";
  append_string_array(context.labels, out);
  out += ",\"origins_sha256\":";
  append_quoted(origins_digest, out);
  // previous_outcome sorts between origins_sha256 and step, so writing it here keeps the chained
  // form in name order.
  if (previous_outcome != nullptr) {
    out += ",\"previous_outcome\":";
    append_quoted(*previous_outcome, out);
  }
  out += ",\"step\":";
  append_json_number(static_cast<double>(step), out);
  out += ",\"tool\":";
  append_quoted(context.tool_name, out);
  out += '}';
}

}  // namespace

void refuse_with(check_decision& decision, std::string_view reason, std::string_view decided_by) {
  decision.answer = "refuse";
  // assign replaces any reasons gathered earlier, leaving only this one.
  decision.reasons.assign(1, std::string(reason));
  decision.decided_by = std::string(decided_by);
}

void write_check_result(const check_context& context, const check_decision& decision,
                        std::string& out) {
  const json_value& origins = member_of(context.request, "origins");
  // Absent or non-object origins hash as {}, so the digest always has a value.
  const digest_hex origins_digest =
      argument_digest_digits(origins.is_object() ? origins : empty_object());

  // A seed is made only when the history did not replay: the fresh chain starts from the current
  // key's seed for this session.
  const std::string fresh_seed =
      context.history_valid ? std::string()
                            : seed_token(context.ring, context.ring.current, context.session_id);
  const std::string_view previous_token =
      context.history_valid ? std::string_view(context.current_token) : fresh_seed;
  const std::size_t length = history_length(context.history);
  // The last replayed entry's outcome links this entry to it; with an empty or unreplayed history
  // it is the empty string, and the member is still written.
  const std::string previous_outcome =
      context.history_valid && length > 0 ? outcome_of(context.history.elements[length - 1])
                                          : std::string();
  // The chained form is written where the result will go, MACed and cut
  // off again, so it needs no buffer of its own.
  const std::size_t start = out.size();
  const std::string_view outcome_view = previous_outcome;
  write_entry(context, decision.answer, origins_digest, &outcome_view, out);
  const std::string next_token = chain_step_over(
      context.ring, previous_token, std::string_view(out).substr(start));
  // Truncating brings `out` back to its length on entry, so the result is written where the
  // chained form stood and the caller's earlier text is kept.
  out.resize(start);

  // Members in name order, as the canonical writer would put them.
  out += "{\"answer\":";
  append_quoted(decision.answer, out);
  // A confirmation is issued only for "confirm"; it binds current_token, the token before this
  // entry, not next_token.
  if (decision.answer == "confirm") {
    const confirmation_subject subject{context.tenant, context.session_id,
                                       context.current_token, context.tool_name,
                                       context.arguments_digest};
    out += ",\"confirmation\":";
    write_canonical(issue_confirmation(context.ring, subject, context.expiry,
                                       string_member(decision.detail, "wording")),
                    out);
  }
  out += ",\"decided_by\":";
  append_quoted(decision.decided_by, out);
  out += ",\"detail\":";
  // A detail that is not an object is written as {}.
  write_canonical(decision.detail.is_object() ? decision.detail : empty_object(), out);
  out += ",\"entry\":";
  // Passing no previous_outcome gives the plain entry that the document shows.
  write_entry(context, decision.answer, origins_digest, nullptr, out);
  out += ",\"format\":\"kiv-tool-check/1\",\"history_token\":";
  append_quoted(next_token, out);
  out += ",\"reason\":";
  // An empty reason list gives "reason":"" beside "reasons":[].
  append_quoted(decision.reasons.empty() ? std::string_view() : decision.reasons.front(), out);
  out += ",\"reasons\":";
  append_string_array(decision.reasons, out);
  out += '}';
}

}  // namespace brenmoor
