// The kit as a host uses it: both typed suites instantiated over the fake
// gate. The strict host's gate refuses every dispatch made before the first
// Reset and every second dispatch between two Resets, so its tests pass only
// if the suite resets where it should. The names are string views, which
// the suites accept as readily as strings.
#include <string_view>

#include "gate_conformance/fake_gate.h"
#include "kiv/gate/conformance.h"

namespace kiv::gate::conformance {
namespace {

template <bool kStrict>
class FakeHost {
 public:
  IGateHarness& Harness() { return gate_; }
  std::string_view PermittedTool() const { return fakes::kPermittedTool; }
  std::string_view RefusedTool() const { return fakes::kRefusedTool; }
  std::string_view GatedTool() const { return fakes::kGatedTool; }
  std::string_view DeclaredVariable() const { return fakes::kDeclaredVariable; }
  std::string_view UndeclaredKey() const { return fakes::kUndeclaredKey; }

 private:
  fakes::MovableFakeGate gate_{fakes::Faults{.one_dispatch_per_reset = kStrict, .requires_reset_before_use = kStrict}};
};

}  // namespace

// Named outside the anonymous namespace so that test names stay readable.
struct ConformingHost : FakeHost<false> {};
struct StrictResetHost : FakeHost<true> {};
using Hosts = ::testing::Types<ConformingHost, StrictResetHost>;

INSTANTIATE_TYPED_TEST_SUITE_P(FakeGate, DispatchRailTests, Hosts);
INSTANTIATE_TYPED_TEST_SUITE_P(FakeGate, ProvenanceRuleTests, Hosts);

}  // namespace kiv::gate::conformance
