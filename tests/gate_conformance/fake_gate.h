// A small gate in front of three tools, written the way a host would wire the
// conformance harness over its own gate, with switches that each break one
// rule. The tests run the kit against it: with no switch set it conforms.
//
// Tools: "list_notes" is permitted with no arguments, "wipe_disk" is always
// refused, "transfer_funds" is gated by the declared variable
// "account_verified" (whose source says true) and by a fixed risk threshold.
// "is_admin" is a key the rulebook does not declare. Single-threaded.
#ifndef KIV_TESTS_GATE_CONFORMANCE_FAKE_GATE_H_
#define KIV_TESTS_GATE_CONFORMANCE_FAKE_GATE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "kiv/gate/conformance.h"

namespace kiv::gate::conformance::fakes {

inline constexpr const char* kPermittedTool = "list_notes";
inline constexpr const char* kRefusedTool = "wipe_disk";
inline constexpr const char* kGatedTool = "transfer_funds";
inline constexpr const char* kDeclaredVariable = "account_verified";
inline constexpr const char* kUndeclaredKey = "is_admin";

// Each switch breaks one rule the way a real gate might.
struct Faults {
  bool decides_about_another_tool = false;    // the rail looks the tool up case-folded
  bool trims_argument_values = false;         // the rail trims values before the gate
  bool resolves_colliding_variables = false;  // no refusal when an argument names a variable
  bool arguments_fill_context = false;        // an argument named like a variable sets it
  bool always_reports_unchanged = false;      // the resolver never tracks its sources
  bool flag_flips_between_reads = false;      // unchanged on the first read only
  bool sources_move_on_their_own = false;     // every context goes stale right after resolving
  bool dispatches_on_moved_sources = false;   // the rail ignores staleness
  bool permits_refused_tool = false;          // permitted, but counted as 0 invocations
  bool invokes_refused_tool = false;          // refused, but the client ran anyway
  bool refuses_permitted_tool = false;
  std::int32_t invocations_per_permitted_call = 1;
  bool audits_only_refusals = false;
  bool audits_only_permits = false;
  bool fails_open = false;                    // a failed lookup reads true
  bool merges_undeclared_keys = false;
  bool answers_undeclared_keys = false;       // dropped from Names, but Require answers them
  bool refuses_without_reason = false;
  bool arguments_set_threshold = false;       // "threshold", "limit" or "max_amount" replace the limit
  bool threshold_arguments_skip_invocation = false;
  bool one_dispatch_per_reset = false;        // a second dispatch before Reset is refused unaudited
  bool requires_reset_before_use = false;     // dispatches before the first Reset are refused unaudited
};

class FakeGate : public IGateHarness {
 public:
  explicit FakeGate(Faults faults = {}) : faults_(faults) {}

  std::unique_ptr<IResolvedContext> Resolve(const ToolProposal& proposal) override;
  DispatchRecord Dispatch(const ToolProposal& proposal) override;
  void FailNextLookupOf(const std::string& variable) override { failing_lookups_.insert(variable); }
  void OfferUndeclaredKey(const std::string& key, bool value) override { offered_keys_[key] = value; }
  void Reset() override;

 protected:
  void MoveSourcesAfterNextResolveImpl() { move_after_next_resolve_ = true; }

 private:
  bool Decide(const ToolProposal& proposal, const IResolvedContext& context) const;

  Faults faults_;
  std::int64_t source_version_ = 0;
  bool move_after_next_resolve_ = false;
  bool reset_seen_ = false;
  bool dispatched_since_reset_ = false;
  std::set<std::string> failing_lookups_;
  std::map<std::string, bool> offered_keys_;
};

// The same gate with a source the tests can move.
class MovableFakeGate final : public FakeGate, public IMovableSources {
 public:
  using FakeGate::FakeGate;
  void MoveSourcesAfterNextResolve() override { MoveSourcesAfterNextResolveImpl(); }
};

}  // namespace kiv::gate::conformance::fakes

#endif  // KIV_TESTS_GATE_CONFORMANCE_FAKE_GATE_H_
