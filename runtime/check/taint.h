// Taint labels: what the data of a call carries, and which of it is below
// the privilege a write needs.
//
// Labels arrive in the request's "labels" ("call" and per-argument arrays).
// "untrusted:<tool>" marks data read from outside the host, "agent:<name>" a
// hand-off from another agent; any other label is the host's own and has the
// lowest privilege. Nothing here fails with an error.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_TAINT_H
#define BRENMOOR_RUNTIME_CHECK_TAINT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/json/json.h"

namespace brenmoor {

// Every string of "call" and of each array under "arguments", without
// repeats, in byte order.
std::vector<std::string> call_label_set(const json_value& labels);

// 0 for a host-defined or "untrusted:" label; for "agent:<name>" the
// privilege of the first catalogue agent of that name (2 when it states
// none), and 2 when no agent has the name.
std::int64_t label_privilege(const json_value& catalogue, std::string_view label);

// The labels of `label_set` whose privilege is below `required_privilege`,
// in the set's byte order.
std::vector<std::string> tainted_labels(const json_value& catalogue,
                                        const std::vector<std::string>& label_set,
                                        std::int64_t required_privilege);

// The words for where a tainted call came from, for the confirmation
// question: "reading <tool> from outside", "a hand-off from <agent>", or
// "data labelled <label>" for a host-defined label.
std::string taint_source(std::string_view label);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_TAINT_H
