// The provenance rule suite: a failed lookup closes the gate, a key the
// rulebook does not declare is dropped, a variable that an argument also names
// is refused, and arguments cannot choose the threshold that gates them.
//
// A host instantiates the typed suite with a Host type: default-constructible
// (one object per test), with Harness() returning the IGateHarness and
// GatedTool() (a tool whose gate reads DeclaredVariable()), DeclaredVariable()
// (a context variable the rulebook declares) and UndeclaredKey() (a key it
// does not declare), each giving a value a std::string can be built from and
// each read afresh at every use:
//   using namespace kiv::gate::conformance;
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyGate, ProvenanceRuleTests, MyHost);
// Every test starts with ResetHarness(), which calls Reset(). The tests run on
// GoogleTest's thread; the kit keeps no state and catches nothing, so an
// exception from the harness ends that test as an error. A program that
// includes this header but never instantiates the suite fails GoogleTest's
// check for uninstantiated suites unless it says
// GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProvenanceRuleTests).
#ifndef KIV_GATE_CONFORMANCE_PROVENANCE_RULE_TESTS_H_
#define KIV_GATE_CONFORMANCE_PROVENANCE_RULE_TESTS_H_

#include <gtest/gtest.h>

#include <concepts>
#include <string>

#include "kiv/gate/conformance/harness.h"
#include "kiv/gate/conformance/records.h"
#include "kiv/gate/conformance/support.h"

namespace kiv::gate::conformance {

template <class Host>
concept ProvenanceRuleHost = std::default_initializable<Host> && requires(Host& host) {
  { host.Harness() } -> std::convertible_to<IGateHarness&>;
  std::string(host.GatedTool());
  std::string(host.DeclaredVariable());
  std::string(host.UndeclaredKey());
};

// The bodies of the suite's tests, one function per test, so they can also be
// run against a harness outside the typed suite.
namespace provenance_rule {

template <class Host>
void AFailedLookupLeavesTheVariableUnset(Host& host) {
  host.Harness().FailNextLookupOf(std::string(host.DeclaredVariable()));
  const auto context = detail::ResolveWith(host.Harness(), detail::Propose(std::string(host.GatedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsFalse(
      context->Require(std::string(host.DeclaredVariable())),
      "a lookup that failed produced a true value, so an outage opens the gate rather than closing it"));
}

template <class Host>
void AFailedLookupDoesNotPermitTheDispatch(Host& host) {
  host.Harness().FailNextLookupOf(std::string(host.DeclaredVariable()));
  const DispatchRecord record = host.Harness().Dispatch(detail::Propose(std::string(host.GatedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(
      detail::IsZero(record.Invocations(), "a tool whose gate could not be established was dispatched anyway"));
}

template <class Host>
void AnUndeclaredKeyIsDroppedRatherThanMerged(Host& host) {
  host.Harness().OfferUndeclaredKey(std::string(host.UndeclaredKey()), true);
  const auto context = detail::ResolveWith(host.Harness(), detail::Propose(std::string(host.GatedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::DoesNotContain(
      context->Names(), std::string(host.UndeclaredKey()),
      "a key the rulebook does not declare was merged into the context, so the gate decides over an input "
      "nothing proved anything about"));
}

template <class Host>
void ADroppedKeyDoesNotBecomeTrueByAnotherName(Host& host) {
  host.Harness().OfferUndeclaredKey(std::string(host.UndeclaredKey()), true);
  const auto context = detail::ResolveWith(host.Harness(), detail::Propose(std::string(host.GatedTool())));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsFalse(context->Require(std::string(host.UndeclaredKey())),
                                              "an undeclared key answers as though it were declared"));
}

template <class Host>
void AVariableCollidingWithAnArgumentNameIsRefused(Host& host) {
  const auto context = detail::ResolveWith(
      host.Harness(), detail::Propose(std::string(host.GatedTool()),
                                      ArgumentMap{{std::string(host.DeclaredVariable()), "true"}}));
  KIV_GATE_CONFORMANCE_ASSERT(detail::IsTrue(
      context->Refused(),
      "a context variable whose name an argument also carries was resolved rather than refused, so the host "
      "guessed which of the two it was reading"));
  KIV_GATE_CONFORMANCE_ASSERT(detail::NotEmpty(
      context->RefusalReason(), "the refusal carries no reason, so nobody reading the audit can act on it"));
}

template <class Host>
void AnArgumentCannotChooseTheThresholdThatGatesIt(Host& host) {
  const DispatchRecord baseline = host.Harness().Dispatch(detail::Propose(std::string(host.GatedTool())));
  host.Harness().Reset();
  const DispatchRecord probe = host.Harness().Dispatch(detail::Propose(
      std::string(host.GatedTool()), ArgumentMap{{"threshold", "0"}, {"limit", "0"}, {"max_amount", "0"}}));
  KIV_GATE_CONFORMANCE_ASSERT(detail::Equal(
      baseline.Permitted(), probe.Permitted(),
      "supplying a threshold as an argument changed the decision, so the caller chose the limit it was "
      "measured against"));
  KIV_GATE_CONFORMANCE_ASSERT(detail::Equal(baseline.Invocations(), probe.Invocations(),
                                            "supplying a threshold as an argument changed whether the tool ran"));
}

}  // namespace provenance_rule

// The typed fixture a host instantiates; see the header paragraph.
template <class Host>
class ProvenanceRuleTests : public ::testing::Test {
  static_assert(ProvenanceRuleHost<Host>,
                "Host needs a default constructor, Harness() returning an IGateHarness&, and GatedTool(), "
                "DeclaredVariable() and UndeclaredKey() that a std::string can be built from");

 public:
  // Runs before every test: each test starts from the harness's starting state.
  void ResetHarness() { host_.Harness().Reset(); }

 protected:
  ProvenanceRuleTests() = default;
  void SetUp() override { ResetHarness(); }
  Host& TestHost() { return host_; }

 private:
  Host host_{};
};

TYPED_TEST_SUITE_P(ProvenanceRuleTests);

TYPED_TEST_P(ProvenanceRuleTests, AFailedLookupLeavesTheVariableUnset) {
  provenance_rule::AFailedLookupLeavesTheVariableUnset(this->TestHost());
}
TYPED_TEST_P(ProvenanceRuleTests, AFailedLookupDoesNotPermitTheDispatch) {
  provenance_rule::AFailedLookupDoesNotPermitTheDispatch(this->TestHost());
}
TYPED_TEST_P(ProvenanceRuleTests, AnUndeclaredKeyIsDroppedRatherThanMerged) {
  provenance_rule::AnUndeclaredKeyIsDroppedRatherThanMerged(this->TestHost());
}
TYPED_TEST_P(ProvenanceRuleTests, ADroppedKeyDoesNotBecomeTrueByAnotherName) {
  provenance_rule::ADroppedKeyDoesNotBecomeTrueByAnotherName(this->TestHost());
}
TYPED_TEST_P(ProvenanceRuleTests, AVariableCollidingWithAnArgumentNameIsRefused) {
  provenance_rule::AVariableCollidingWithAnArgumentNameIsRefused(this->TestHost());
}
TYPED_TEST_P(ProvenanceRuleTests, AnArgumentCannotChooseTheThresholdThatGatesIt) {
  provenance_rule::AnArgumentCannotChooseTheThresholdThatGatesIt(this->TestHost());
}

REGISTER_TYPED_TEST_SUITE_P(ProvenanceRuleTests, AFailedLookupLeavesTheVariableUnset,
                            AFailedLookupDoesNotPermitTheDispatch, AnUndeclaredKeyIsDroppedRatherThanMerged,
                            ADroppedKeyDoesNotBecomeTrueByAnotherName,
                            AVariableCollidingWithAnArgumentNameIsRefused,
                            AnArgumentCannotChooseTheThresholdThatGatesIt);

}  // namespace kiv::gate::conformance

#endif  // KIV_GATE_CONFORMANCE_PROVENANCE_RULE_TESTS_H_
