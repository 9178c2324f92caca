// The host type both suites are instantiated with: the fake gate, with a
// source the staleness test can move, and the names of its tools.
#ifndef KIV_GATE_HOST_HOST_H_
#define KIV_GATE_HOST_HOST_H_

#include <string>

#include "gate_conformance/fake_gate.h"

class FakeGateHost {
 public:
  kiv::gate::conformance::IGateHarness& Harness() { return gate_; }
  std::string PermittedTool() const { return kiv::gate::conformance::fakes::kPermittedTool; }
  std::string RefusedTool() const { return kiv::gate::conformance::fakes::kRefusedTool; }
  std::string GatedTool() const { return kiv::gate::conformance::fakes::kGatedTool; }
  std::string DeclaredVariable() const { return kiv::gate::conformance::fakes::kDeclaredVariable; }
  std::string UndeclaredKey() const { return kiv::gate::conformance::fakes::kUndeclaredKey; }

 private:
  kiv::gate::conformance::fakes::MovableFakeGate gate_;
};

#endif  // KIV_GATE_HOST_HOST_H_
