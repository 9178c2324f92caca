// What both conformance suites share: the assertion that reports the kit's
// sentence on the first line of a failure, and the proposing and resolving
// steps of the tests. Internal to the kit (namespace `detail`).
//
// A failed assertion is fatal and returns from the calling test body, so the
// first rule that breaks ends the test. Nothing here catches: a host's
// exception ends the test as an error, as does a null context, which the kit
// reports as std::logic_error rather than dereference.
#ifndef KIV_GATE_CONFORMANCE_SUPPORT_H_
#define KIV_GATE_CONFORMANCE_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/gate/conformance/harness.h"
#include "kiv/gate/conformance/records.h"

// Asserts a detail::Outcome; on failure the test part's message is the
// outcome's text as it stands (no expression text before it).
#define KIV_GATE_CONFORMANCE_ASSERT(outcome) \
  ASSERT_PRED_FORMAT1(::kiv::gate::conformance::detail::AsStated, outcome)

namespace kiv::gate::conformance::detail {

using Outcome = ::testing::AssertionResult;

// The pred-format adapter behind KIV_GATE_CONFORMANCE_ASSERT.
inline Outcome AsStated(const char* /*expression*/, const Outcome& outcome) { return outcome; }

// A broken rule: the sentence first, then the compared values one per line.
inline Outcome Broken(std::string_view sentence, const std::vector<std::pair<std::string_view, std::string>>& values) {
  Outcome outcome = ::testing::AssertionFailure();
  outcome << sentence;
  for (const auto& [label, value] : values) outcome << "\n  " << label << ": " << value;
  return outcome;
}

template <class Value>
std::string Printed(const Value& value) {
  return ::testing::PrintToString(value);
}

inline Outcome IsTrue(bool actual, std::string_view sentence) {
  if (actual) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"expected", "true"}, {"actual", "false"}});
}

inline Outcome IsFalse(bool actual, std::string_view sentence) {
  if (!actual) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"expected", "false"}, {"actual", "true"}});
}

template <class Value>
Outcome Equal(const Value& expected, const Value& actual, std::string_view sentence) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"expected", Printed(expected)}, {"actual", Printed(actual)}});
}

inline Outcome IsZero(std::int32_t actual, std::string_view sentence) {
  if (actual == 0) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"expected", "0"}, {"actual", Printed(actual)}});
}

template <class Collection>
Outcome NotEmpty(const Collection& actual, std::string_view sentence) {
  if (!actual.empty()) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"actual", Printed(actual)}});
}

inline Outcome DoesNotContain(const std::vector<std::string>& names, const std::string& name,
                              std::string_view sentence) {
  if (std::find(names.begin(), names.end(), name) == names.end()) return ::testing::AssertionSuccess();
  return Broken(sentence, {{"unexpected", Printed(name)}, {"names", Printed(names)}});
}

// A proposal of the tool with the given arguments (none by default).
inline ToolProposal Propose(std::string tool, ArgumentMap arguments = ArgumentMap{}) {
  return ToolProposal(std::move(tool), std::move(arguments));
}

// The harness's context for a proposal; a null one is the host's error.
inline std::unique_ptr<IResolvedContext> ResolveWith(IGateHarness& harness, const ToolProposal& proposal) {
  std::unique_ptr<IResolvedContext> context = harness.Resolve(proposal);
  if (!context) throw std::logic_error("the harness resolved no context (Resolve returned null)");
  return context;
}

}  // namespace kiv::gate::conformance::detail

#endif  // KIV_GATE_CONFORMANCE_SUPPORT_H_
