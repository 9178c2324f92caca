// The gate conformance kit: GoogleTest suites that a host's own tests
// instantiate over its gate to prove it keeps the rules the rest of the system
// relies on. Include this one header; see dispatch_rail_tests.h and
// provenance_rule_tests.h for what a host supplies, harness.h for the
// interfaces it implements and records.h for the values that cross them.
//
// Header-only; needs C++20 and GoogleTest. The kit keeps no state and catches
// nothing: an exception from the host's harness ends that test as an error.
#ifndef KIV_GATE_CONFORMANCE_H_
#define KIV_GATE_CONFORMANCE_H_

#include "kiv/gate/conformance/dispatch_rail_tests.h"
#include "kiv/gate/conformance/harness.h"
#include "kiv/gate/conformance/provenance_rule_tests.h"
#include "kiv/gate/conformance/records.h"

#endif  // KIV_GATE_CONFORMANCE_H_
