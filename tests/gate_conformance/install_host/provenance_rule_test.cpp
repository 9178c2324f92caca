/*
 * Instantiates the kit's provenance-rule typed suite over the fake gate host.
 */
#include <kiv/gate/conformance.h>

#include "host.h"

using namespace kiv::gate::conformance;

INSTANTIATE_TYPED_TEST_SUITE_P(FakeGate, ProvenanceRuleTests, FakeGateHost);
