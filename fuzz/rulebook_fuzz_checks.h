// The property the rulebook_read fuzzer checks on every input, shared with
// the unit test that replays its seed corpus under the normal compiler.
#ifndef KIV_FUZZ_RULEBOOK_FUZZ_CHECKS_H
#define KIV_FUZZ_RULEBOOK_FUZZ_CHECKS_H

#include <array>
#include <string>
#include <string_view>

#include "fuzz/runtime_fuzz_checks.h"
#include "runtime/json/json.h"

namespace brenmoor::fuzz_checks {

// The input is the request text of rulebook_read. The reply is exactly one of
// the two envelopes; a success carries {"governs":[...],"source_kind":...}
// with one {"flow","tool"} pair of strings per entry, tools in strictly
// ascending byte order, and one of the four source kind words.
inline std::string check_rulebook_read(std::string_view input) {
  const std::string request(input);
  std::string violation = check_kiv_call("rulebook_read\n" + request);
  if (!violation.empty()) return violation;
  char* raw_reply = kiv_call("rulebook_read", request.c_str());
  if (raw_reply == nullptr) return "no reply";
  const std::string reply = raw_reply;
  kiv_free(raw_reply);
  const json_parse_result parsed = parse_json(reply);
  if (!parsed.ok()) return "reply does not read back";
  if (!member_of(parsed.value, "ok").boolean) return {};

  const json_value& result = member_of(parsed.value, "result");
  if (!result.is_object() || result.members.size() != 2) return "result is not a two-member object";
  static constexpr std::array<std::string_view, 4> kKinds = {"colang", "model", "colang2", "graph"};
  const std::string kind = string_member(result, "source_kind", "?");
  bool known = false;
  for (std::string_view word : kKinds) known = known || word == kind;
  if (!known) return "unknown source kind " + kind;
  const json_value& governs = member_of(result, "governs");
  if (!governs.is_array()) return "governs is not an array";
  std::string previous;
  for (std::size_t i = 0; i < governs.elements.size(); ++i) {
    const json_value& entry = governs.elements[i];
    if (!entry.is_object() || entry.members.size() != 2 || !member_of(entry, "flow").is_string() ||
        !member_of(entry, "tool").is_string()) {
      return "a governs entry is not a flow and a tool";
    }
    const std::string tool = string_member(entry, "tool");
    if (i > 0 && !(previous < tool)) return "governs entries are not in tool order";
    previous = tool;
  }
  return {};
}

}  // namespace brenmoor::fuzz_checks

#endif  // KIV_FUZZ_RULEBOOK_FUZZ_CHECKS_H
