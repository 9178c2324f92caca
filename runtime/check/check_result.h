// The decision of one tool check and the document it becomes: the answer,
// its reasons, the history entry of the call, the session's next history
// token and, for "confirm", the confirmation token.
//
// Every decided call, refusals included, is chained into the history: a
// refusal for a history that does not replay starts a fresh chain under the
// current key with its entry as step 0. Pure functions.
#ifndef BRENMOOR_RUNTIME_CHECK_CHECK_RESULT_H
#define BRENMOOR_RUNTIME_CHECK_CHECK_RESULT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/check/key_ring.h"
#include "runtime/crypto/crypto.h"
#include "runtime/json/json.h"

namespace brenmoor {

struct check_decision {
  std::string answer;                // "allow", "refuse" or "confirm"
  std::vector<std::string> reasons;  // in the order found; the first is "reason"
  std::string decided_by;
  json_value detail = make_object();
};

// What the check's steps hand to the writer. The references point into the
// request and must outlive the writing.
struct check_context {
  const json_value& request;
  const key_ring& ring;
  std::string session_id;
  const json_value& history;
  bool history_valid = false;
  std::string current_token;  // from the replay; meaningful when valid
  std::string tool_name;
  std::string agent_name;     // after resolve_agent
  digest_hex arguments_digest;
  std::vector<std::string> labels;  // the call's label set, in byte order
  std::string tenant;
  std::int64_t expiry = 0;  // of a confirmation issued now
};

// Sets the decision to a refusal for the one reason.
void refuse_with(check_decision& decision, std::string_view reason, std::string_view decided_by);

// Appends the canonical text of the "kiv-tool-check/1" document of the
// decision. The history entry of the call is written straight into it, and
// its chained form, from which the next history token is made, is written
// the same way; neither is built as a value. The entry's members are "step",
// "tool", "agent", "compensation_of" (when the request's is a number),
// "arguments_sha256", "origins_sha256", "labels" and "answer".
void write_check_result(const check_context& context, const check_decision& decision,
                        std::string& out);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_CHECK_RESULT_H
