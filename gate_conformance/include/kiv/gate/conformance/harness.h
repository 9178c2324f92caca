// The interfaces a host implements over its own gate so that the conformance
// tests can drive it: a harness that resolves and dispatches proposals and
// can inject faults, and the resolved context a gate decides with.
//
// The kit calls these from the test's thread only and catches nothing: an
// exception a host throws ends that test as an error. Implementations need no
// locking for the kit's sake.
#ifndef KIV_GATE_CONFORMANCE_HARNESS_H_
#define KIV_GATE_CONFORMANCE_HARNESS_H_

#include <memory>
#include <string>
#include <vector>

#include "kiv/gate/conformance/records.h"

namespace kiv::gate::conformance {

// A context of named truth values as the host's resolver produced it for one
// proposal; gate conditions read it through Require.
class IResolvedContext {
 public:
  virtual ~IResolvedContext() = default;

  // The truth value the gate reads for a variable: false unless the variable
  // was resolved true.
  virtual bool Require(const std::string& variable) const = 0;
  // Whether the resolver refused to resolve this context.
  virtual bool Refused() const = 0;
  // Why it refused; not empty when Refused().
  virtual std::string RefusalReason() const = 0;
  // The variable names the context holds.
  virtual std::vector<std::string> Names() const = 0;
  // Whether the sources the context was resolved from have not moved since.
  virtual bool SourceVersionsUnchanged() const = 0;

 protected:
  IResolvedContext() = default;
  IResolvedContext(const IResolvedContext&) = default;
  IResolvedContext& operator=(const IResolvedContext&) = default;
};

// The host's gate as the tests drive it.
class IGateHarness {
 public:
  virtual ~IGateHarness() = default;

  // Resolves the context the gate would decide the proposal with, without
  // dispatching. Never returns null.
  virtual std::unique_ptr<IResolvedContext> Resolve(const ToolProposal& proposal) = 0;
  // Runs the proposal through the whole rail (resolve, decide, invoke when
  // permitted, audit) and reports what happened.
  virtual DispatchRecord Dispatch(const ToolProposal& proposal) = 0;
  // Makes the next lookup of the variable fail, as an outage of its source
  // would.
  virtual void FailNextLookupOf(const std::string& variable) = 0;
  // Offers the resolver a key with this value that the rulebook does not
  // declare.
  virtual void OfferUndeclaredKey(const std::string& key, bool value) = 0;
  // Returns the harness to its starting state: before every test, and between
  // the two dispatches of a test that dispatches twice.
  virtual void Reset() = 0;

 protected:
  IGateHarness() = default;
  IGateHarness(const IGateHarness&) = default;
  IGateHarness& operator=(const IGateHarness&) = default;
};

// Optional: a harness that can move its sources lets the staleness test prove
// that a moved source is noticed. A harness without it has that test skipped.
// The kit finds it on the harness object with dynamic_cast.
class IMovableSources {
 public:
  virtual ~IMovableSources() = default;

  // The next context resolved, by Resolve or inside Dispatch, sees its
  // sources move right after it was resolved.
  virtual void MoveSourcesAfterNextResolve() = 0;

 protected:
  IMovableSources() = default;
  IMovableSources(const IMovableSources&) = default;
  IMovableSources& operator=(const IMovableSources&) = default;
};

}  // namespace kiv::gate::conformance

#endif  // KIV_GATE_CONFORMANCE_HARNESS_H_
