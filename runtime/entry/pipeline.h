// The pipeline behind kiv_call: read the request, dispatch, write the reply.
// Internal; the published interface is include/brenmoor_runtime.h.
#ifndef BRENMOOR_RUNTIME_ENTRY_PIPELINE_H
#define BRENMOOR_RUNTIME_ENTRY_PIPELINE_H

#include <string>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// The version that kiv_runtime_version and the "version" operation report.
inline constexpr char kRuntimeVersion[] = "1.0.0";

// {"error":"<message>","ok":false}, the message escaped as a JSON string.
std::string error_envelope(std::string_view message);

// {"ok":true,"result":<canonical text of result>}.
std::string result_envelope(const json_value& result);

// Always returns envelope text; no exception leaves it. The empty request
// text stands for {}.
std::string run_request(std::string_view operation, std::string_view request_text);

// As run_request, writing the envelope into `reply` (whose memory a caller
// may keep between calls). Only std::bad_alloc while writing the failure
// envelope itself can leave it.
void run_request_into(std::string_view operation, std::string_view request_text,
                      std::string& reply);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_ENTRY_PIPELINE_H
