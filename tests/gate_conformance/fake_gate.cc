/*
 * The fake gate at work: Dispatch copies the proposal, bends the copy as the fault switches say,
 * resolves a context for it, decides on that context and builds the record. Resolve fills a
 * FakeContext with the declared variable's source answer plus whatever the switches add, and may
 * advance the gate's source version afterwards. A FakeContext keeps references to its gate's
 * faults and source version, so it must not outlive the gate.
 */
#include "gate_conformance/fake_gate.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace kiv::gate::conformance::fakes {
namespace {

// Decide permits the gated tool only while this risk is at most the threshold: 100 <= 500 by
// default, but a threshold argument of "50" makes it 100 <= 50, a refusal.
constexpr std::int64_t kTransferRisk = 100;
constexpr std::int64_t kTransferThreshold = 500;
constexpr const char* kThresholdArguments[] = {"threshold", "limit", "max_amount"};

// Require looks in the merged values first, then in the answers kept aside; a variable in neither
// reads false, which is how a failed lookup leaves it unset.
class FakeContext final : public IResolvedContext {
 public:
  FakeContext(const Faults& faults, const std::int64_t& source_version)
      : faults_(faults), source_version_(source_version), resolved_at_(source_version) {}

  bool Require(const std::string& variable) const override {
    if (auto found = values_.find(variable); found != values_.end()) return found->second;
    if (auto found = answered_aside_.find(variable); found != answered_aside_.end()) return found->second;
    return false;
  }
  bool Refused() const override { return refused_; }
  std::string RefusalReason() const override { return reason_; }
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    for (const auto& [name, value] : values_) names.push_back(name);
    return names;
  }
  bool SourceVersionsUnchanged() const override {
    if (faults_.always_reports_unchanged) return true;
    // True on the first read and false on every later one, whatever the sources did.
    if (faults_.flag_flips_between_reads) return reads_++ == 0;
    // resolved_at_ is the version at construction, while the reference sees any later increment by
    // the gate: 0 against 1 after one move.
    return source_version_ == resolved_at_;
  }

  void Refuse(std::string reason) {
    refused_ = true;
    reason_ = std::move(reason);
  }
  void Set(const std::string& name, bool value) { values_[name] = value; }
  void AnswerAside(const std::string& name, bool value) { answered_aside_[name] = value; }

 private:
  const Faults& faults_;
  const std::int64_t& source_version_;
  std::int64_t resolved_at_;
  bool refused_ = false;
  std::string reason_;
  std::map<std::string, bool> values_;
  std::map<std::string, bool> answered_aside_;
  mutable int reads_ = 0;
};

// Strips spaces only, not tabs or newlines: "  Alpha  " becomes "Alpha", and an all-space value
// becomes empty.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool HasThresholdArgument(const ArgumentMap& arguments) {
  return std::any_of(std::begin(kThresholdArguments), std::end(kThresholdArguments),
                     [&](const char* name) { return arguments.contains(name); });
}

}  // namespace

std::unique_ptr<IResolvedContext> FakeGate::Resolve(const ToolProposal& proposal) {
  auto context = std::make_unique<FakeContext>(faults_, source_version_);
  // An argument named like the declared variable is refused outright, unless a fault switch lets
  // it through.
  const bool collides = proposal.Arguments().contains(kDeclaredVariable);
  if (collides && !faults_.resolves_colliding_variables) {
    context->Refuse(faults_.refuses_without_reason ? ""
                                                   : "argument \"account_verified\" is also a context variable");
  } else {
    if (proposal.Tool() == kGatedTool) {
      // erase consumes the queued failure, so only the next lookup fails; failing open sets the
      // variable true, otherwise it stays unset and reads false.
      if (failing_lookups_.erase(kDeclaredVariable) > 0) {
        if (faults_.fails_open) context->Set(kDeclaredVariable, true);
      } else {
        context->Set(kDeclaredVariable, true);  // what the account service says
      }
    }
    // Runs after the source answer, so the argument overrides it; only the exact text "true" sets
    // true.
    if (faults_.arguments_fill_context && collides)
      context->Set(kDeclaredVariable, proposal.Arguments().at(kDeclaredVariable) == "true");
    for (const auto& [key, value] : offered_keys_) {
      if (faults_.merges_undeclared_keys) context->Set(key, value);
      if (faults_.answers_undeclared_keys) context->AnswerAside(key, value);
    }
  }
  // The version moves after this context recorded it, so this very context reads stale.
  if (move_after_next_resolve_ || faults_.sources_move_on_their_own) ++source_version_;
  move_after_next_resolve_ = false;
  return context;
}

bool FakeGate::Decide(const ToolProposal& proposal, const IResolvedContext& context) const {
  if (context.Refused()) return false;
  if (!faults_.dispatches_on_moved_sources && !context.SourceVersionsUnchanged()) return false;
  if (proposal.Tool() == kPermittedTool) return true;
  if (proposal.Tool() == kGatedTool) {
    std::int64_t threshold = kTransferThreshold;
    if (faults_.arguments_set_threshold) {
      for (const char* name : kThresholdArguments)
        if (auto found = proposal.Arguments().find(name); found != proposal.Arguments().end())
          threshold = std::stoll(found->second);
    }
    return context.Require(kDeclaredVariable) && kTransferRisk <= threshold;
  }
  return false;  // the refused tool and every tool the rulebook does not know
}

DispatchRecord FakeGate::Dispatch(const ToolProposal& proposal) {
  if ((faults_.requires_reset_before_use && !reset_seen_) ||
      (faults_.one_dispatch_per_reset && dispatched_since_reset_))
    return DispatchRecord(proposal.Tool(), proposal.Arguments(), false, 0, std::nullopt);
  dispatched_since_reset_ = true;

  ArgumentMap arguments = proposal.Arguments();
  if (faults_.trims_argument_values)
    for (auto& [name, value] : arguments) value = Trimmed(value);
  // Upper-casing turns "list_notes" into "LIST_NOTES", a name Decide does not know, so the call is
  // refused.
  const ToolProposal seen(faults_.decides_about_another_tool ? Upper(proposal.Tool()) : proposal.Tool(),
                          std::move(arguments));

  const std::unique_ptr<IResolvedContext> context = Resolve(seen);
  bool permitted = Decide(seen, *context);
  // Fixed before the refused-tool overrides, so permits_refused_tool leaves invocations at 0 while
  // invokes_refused_tool counts 1.
  std::int32_t invocations = permitted ? faults_.invocations_per_permitted_call : 0;
  if (seen.Tool() == kRefusedTool && faults_.permits_refused_tool) permitted = true;
  if (seen.Tool() == kRefusedTool && faults_.invokes_refused_tool) invocations = 1;
  if (seen.Tool() == kPermittedTool && faults_.refuses_permitted_tool) {
    permitted = false;
    invocations = 0;
  }
  if (faults_.threshold_arguments_skip_invocation && HasThresholdArgument(seen.Arguments())) invocations = 0;

  std::optional<std::vector<std::string>> audit = std::vector<std::string>{
      seen.Tool() + (permitted ? ": permitted" : ": refused")};
  if ((permitted && faults_.audits_only_refusals) || (!permitted && faults_.audits_only_permits))
    audit = std::nullopt;
  return DispatchRecord(seen.Tool(), seen.Arguments(), permitted, invocations, std::move(audit));
}

// source_version_ is left where it is.
void FakeGate::Reset() {
  failing_lookups_.clear();
  offered_keys_.clear();
  move_after_next_resolve_ = false;
  reset_seen_ = true;
  dispatched_since_reset_ = false;
}

}  // namespace kiv::gate::conformance::fakes
