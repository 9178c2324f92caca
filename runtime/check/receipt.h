// The tool receipt: the host's executor presents a call, and the runtime
// answers whether it is exactly the call the tool check last allowed in the
// session, still unused. The allowance is used once the host writes an
// "outcome" into the allowing entry.
//
// The receipt replays the history like the check but adds no entry and
// returns no token. With an "allow" it says whether the call may be retried
// safely. A function of its request alone; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_RECEIPT_H
#define BRENMOOR_RUNTIME_CHECK_RECEIPT_H

#include <string>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// The document with "format", "answer", "reason" and "step".
json_value receipt_result(std::string_view answer, std::string_view reason,
                          const json_value& step);

// The "kiv-tool-receipt/1" document for the request, or null with `error`
// set when the keys or the catalogue cannot be read.
json_value tool_receipt(const json_value& request, std::string& error);

// The operation "tool_receipt".
void run_tool_receipt(const json_value& request, json_value& result, std::string& error);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_RECEIPT_H
