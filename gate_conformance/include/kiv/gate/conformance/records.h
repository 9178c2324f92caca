// The two records that cross the gate harness: a proposed tool call, and what
// the host's dispatch rail did with one.
//
// Both are immutable values once built. A proposal needs a tool name and an
// argument map (possibly empty); a missing one throws std::invalid_argument
// whose message begins with "tool" or "arguments". Note that a braced `{}`
// passed for either converts to an empty std::optional, so it is missing: pass
// `ArgumentMap{}` for "no arguments". Thread-safety: as for any const value.
#ifndef KIV_GATE_CONFORMANCE_RECORDS_H_
#define KIV_GATE_CONFORMANCE_RECORDS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kiv::gate::conformance {

// Argument name to value, as the model proposed them.
using ArgumentMap = std::map<std::string, std::string>;

// A tool call as proposed, before any gate has seen it.
class ToolProposal {
 public:
  // Throws std::invalid_argument naming "tool" or "arguments" when either is
  // missing (the tool is checked first).
  ToolProposal(std::optional<std::string> tool, std::optional<ArgumentMap> arguments) {
    if (!tool) throw std::invalid_argument("tool: a proposal needs the name of the tool it proposes");
    if (!arguments)
      throw std::invalid_argument("arguments: a proposal needs its argument map (an empty one for none)");
    tool_ = std::move(*tool);
    arguments_ = std::move(*arguments);
  }

  const std::string& Tool() const noexcept { return tool_; }
  const ArgumentMap& Arguments() const noexcept { return arguments_; }

 private:
  std::string tool_;
  ArgumentMap arguments_;
};

// What the rail did with one proposal. Tool and arguments are kept exactly as
// the host reports them; no audit entries (std::nullopt) is an empty list.
class DispatchRecord {
 public:
  DispatchRecord(std::string tool, ArgumentMap arguments, bool permitted, std::int32_t invocations,
                 std::optional<std::vector<std::string>> audit_entries)
      : tool_(std::move(tool)),
        arguments_(std::move(arguments)),
        permitted_(permitted),
        invocations_(invocations),
        audit_entries_(audit_entries ? std::move(*audit_entries) : std::vector<std::string>{}) {}

  // The tool the gate decided about.
  const std::string& Tool() const noexcept { return tool_; }
  // The arguments the gate decided about.
  const ArgumentMap& Arguments() const noexcept { return arguments_; }
  // Whether the gate permitted the call.
  bool Permitted() const noexcept { return permitted_; }
  // How many times the wrapped client was invoked.
  std::int32_t Invocations() const noexcept { return invocations_; }
  // The audit records written for this dispatch.
  const std::vector<std::string>& AuditEntries() const noexcept { return audit_entries_; }

 private:
  std::string tool_;
  ArgumentMap arguments_;
  bool permitted_;
  std::int32_t invocations_;
  std::vector<std::string> audit_entries_;
};

}  // namespace kiv::gate::conformance

#endif  // KIV_GATE_CONFORMANCE_RECORDS_H_
