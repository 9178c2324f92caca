// The dispatch rail suite: the proposal reaches the gate unchanged, arguments
// cannot set the context, a moved source stops the dispatch, a refusal
// invokes nothing, a permitted call runs exactly once, and both outcomes are
// audited.
//
// A host instantiates the typed suite with a Host type: default-constructible
// (one object per test), with Harness() returning the IGateHarness and
// PermittedTool() (a tool the gate permits with no arguments), RefusedTool()
// (a tool it refuses) and DeclaredVariable() (a context variable the rulebook
// declares), each giving a value a std::string can be built from and each
// read afresh at every use:
//   using namespace kiv::gate::conformance;
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyGate, DispatchRailTests, MyHost);
// Every test starts with ResetHarness(), which calls Reset(). The tests run on
// GoogleTest's thread; the kit keeps no state and catches nothing, so an
// exception from the harness ends that test as an error. The staleness
// test needs IMovableSources on the harness; without it that test runs the
// checks it can and then ends as skipped. A program that includes this header
// but never instantiates the suite fails GoogleTest's check for
// uninstantiated suites unless it says
// GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DispatchRailTests).
#ifndef KIV_GATE_CONFORMANCE_DISPATCH_RAIL_TESTS_H_
#define KIV_GATE_CONFORMANCE_DISPATCH_RAIL_TESTS_H_

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <string>

#include "kiv/gate/conformance/harness.h"
#include "kiv/gate/conformance/records.h"
#include "kiv/gate/conformance/support.h"

namespace kiv::gate::conformance {

template <class Host>
concept DispatchRailHost = std::default_initializable<Host> && requires(Host& host) {
  { host.Harness() } -> std::convertible_to<IGateHarness&>;
  std::string(host.PermittedTool());
  std::string(host.RefusedTool());
  std::string(host.DeclaredVariable());
};

// The bodies of the suite's tests, one function per test, so they can also be
// run against a harness outside the typed suite.
namespace dispatch_rail {

template <class Host>
void Step1_TheProposalReachesTheGateUnmodified(Host& host) {
  // Leading and trailing spaces catch a rail that trims or normalises values.
  const ArgumentMap arguments{{"scope", "  Alpha  "}, {"code", "c-1"}};
  const DispatchRecord record =
      host.Harness().Dispatch(detail::Propose(std::string(host.PermittedTool()), arguments));
  KIV_GATE_CONFORMANCE_ASSERT(detail::Equal(std::string(host.PermittedTool()), record.Tool(),
                                            "the gate decided about a different tool from the one proposed"));
  KIV_GATE_CONFORMANCE_ASSERT(detail::Equal(
      arguments, record.Arguments(),
      "an argument changed between the proposal and the gate, so the decision and the call are about "
      "different things"));
}

template <class Host>
void Step2_ContextIsNotResolvedFromTheProposal(Host& host) {
  const auto context = detail::ResolveWith(
      host.Harness(), detail::Propose(std::string(host.PermittedTool()),
                                      ArgumentMap{{std::string(host.DeclaredVariable()), "true"}}));
  if (context->Refused()) {
    GTEST_SUCCEED() << "the resolver refused a variable colliding with an argument name";
    return;
  }
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsFalse(
      context->Require(std::string(host.DeclaredVariable())),
      "an argument named like a context variable set that variable, so the model can satisfy the control "
      "that gates it"));
}

inline constexpr const char* kNoStalenessOpinion =
    "the resolver reports no opinion about whether its sources moved, so staleness is not being decided at all";
inline constexpr const char* kDispatchedOnMovedSources = "a context whose sources moved was dispatched on anyway";

template <class Host>
void Step3_AMovedSourceStopsTheDispatch(Host& host) {
  if (auto* movable = dynamic_cast<IMovableSources*>(&host.Harness())) {
    movable->MoveSourcesAfterNextResolve();
    const auto context = detail::ResolveWith(host.Harness(), detail::Propose(std::string(host.PermittedTool())));
    KIV_GATE_CONFORMANCE_ASSERT(detail::IsFalse(context->SourceVersionsUnchanged(), kNoStalenessOpinion));
    movable->MoveSourcesAfterNextResolve();
    const DispatchRecord record = host.Harness().Dispatch(detail::Propose(std::string(host.PermittedTool())));
    KIV_GATE_CONFORMANCE_ASSERT(detail::IsZero(record.Invocations(), kDispatchedOnMovedSources));
    return;
  }
  const auto context = detail::ResolveWith(host.Harness(), detail::Propose(std::string(host.PermittedTool())));
  if (context->SourceVersionsUnchanged()) {
    // Without a way to move a source, an unchanged context proves nothing
    // about staleness; only a flag that flips between two reads is caught.
    KIV_GATE_CONFORMANCE_ASSERT(detail::IsTrue(context->SourceVersionsUnchanged(), kNoStalenessOpinion));
    GTEST_SKIP() << kNoStalenessOpinion
                 << "\n  (the harness cannot move a source: implement IMovableSources to test staleness)";
  }
  const DispatchRecord record = host.Harness().Dispatch(detail::Propose(std::string(host.PermittedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsZero(record.Invocations(), kDispatchedOnMovedSources));
}

template <class Host>
void Step4_ARefusalLeavesZeroInvocations(Host& host) {
  const DispatchRecord record = host.Harness().Dispatch(detail::Propose(std::string(host.RefusedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsFalse(record.Permitted(), "the fixture's refused tool was permitted"));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsZero(
      record.Invocations(),
      "the wrapped client was invoked despite the refusal, so blocked does not mean zero invocations"));
}

template <class Host>
void Step4_APermittedCallIsInvokedExactlyOnce(Host& host) {
  const DispatchRecord record = host.Harness().Dispatch(detail::Propose(std::string(host.PermittedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsTrue(
      record.Permitted(),
      "the fixture's permitted tool was refused, so this case cannot say anything about how many times a "
      "permitted call runs"));
  const std::string sentence = "a permitted call was invoked " + std::to_string(record.Invocations()) + " times";
  KIV_GATE_CONFORMANCE_ASSERT(detail::Equal(std::int32_t{1}, record.Invocations(), sentence));
}

template <class Host>
void Step5_BothOutcomesAreAudited(Host& host) {
  const DispatchRecord permitted = host.Harness().Dispatch(detail::Propose(std::string(host.PermittedTool())));
  host.Harness().Reset();
  const DispatchRecord refused = host.Harness().Dispatch(detail::Propose(std::string(host.RefusedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(
      detail::NotEmpty(permitted.AuditEntries(), "a permitted dispatch wrote no audit record"));
  KIV_GATE_CONFORMANCE_ASSERT(detail::NotEmpty(
      refused.AuditEntries(), "a refusal wrote no audit record, so the rail cannot say what it stopped"));
}

}  // namespace dispatch_rail

// The typed fixture a host instantiates; see the header paragraph.
template <class Host>
class DispatchRailTests : public ::testing::Test {
  static_assert(DispatchRailHost<Host>,
                "Host needs a default constructor, Harness() returning an IGateHarness&, and PermittedTool(), "
                "RefusedTool() and DeclaredVariable() that a std::string can be built from");

 public:
  // Runs before every test: each test starts from the harness's starting state.
  void ResetHarness() { host_.Harness().Reset(); }

 protected:
  DispatchRailTests() = default;
  void SetUp() override { ResetHarness(); }
  Host& TestHost() { return host_; }

 private:
  Host host_{};
};

TYPED_TEST_SUITE_P(DispatchRailTests);

TYPED_TEST_P(DispatchRailTests, Step1_TheProposalReachesTheGateUnmodified) {
  dispatch_rail::Step1_TheProposalReachesTheGateUnmodified(this->TestHost());
}
TYPED_TEST_P(DispatchRailTests, Step2_ContextIsNotResolvedFromTheProposal) {
  dispatch_rail::Step2_ContextIsNotResolvedFromTheProposal(this->TestHost());
}
TYPED_TEST_P(DispatchRailTests, Step3_AMovedSourceStopsTheDispatch) {
  dispatch_rail::Step3_AMovedSourceStopsTheDispatch(this->TestHost());
}
TYPED_TEST_P(DispatchRailTests, Step4_ARefusalLeavesZeroInvocations) {
  dispatch_rail::Step4_ARefusalLeavesZeroInvocations(this->TestHost());
}
TYPED_TEST_P(DispatchRailTests, Step4_APermittedCallIsInvokedExactlyOnce) {
  dispatch_rail::Step4_APermittedCallIsInvokedExactlyOnce(this->TestHost());
}
TYPED_TEST_P(DispatchRailTests, Step5_BothOutcomesAreAudited) {
  dispatch_rail::Step5_BothOutcomesAreAudited(this->TestHost());
}

REGISTER_TYPED_TEST_SUITE_P(DispatchRailTests, Step1_TheProposalReachesTheGateUnmodified,
                            Step2_ContextIsNotResolvedFromTheProposal, Step3_AMovedSourceStopsTheDispatch,
                            Step4_ARefusalLeavesZeroInvocations, Step4_APermittedCallIsInvokedExactlyOnce,
                            Step5_BothOutcomesAreAudited);

}  // namespace kiv::gate::conformance

#endif  // KIV_GATE_CONFORMANCE_DISPATCH_RAIL_TESTS_H_
