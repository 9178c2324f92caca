// Runs the kit's test bodies against faulty fakes under a fake result
// reporter: each rule the kit states must catch the gate that breaks it, with
// the kit's sentence on the first line of exactly one fatal failure, and a
// sound gate must pass every body.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gate_conformance/fake_gate.h"
#include "kiv/gate/conformance.h"

namespace kiv::gate::conformance {
namespace {

using fakes::Faults;

// Holds the gate by raw pointer, so one host type serves every gate and fault set; the gate must
// outlive the host, and Harness dereferences the pointer without a check.
struct TableHost {
  fakes::FakeGate* gate = nullptr;
  IGateHarness& Harness() { return *gate; }
  std::string PermittedTool() const { return fakes::kPermittedTool; }
  std::string RefusedTool() const { return fakes::kRefusedTool; }
  std::string GatedTool() const { return fakes::kGatedTool; }
  std::string DeclaredVariable() const { return fakes::kDeclaredVariable; }
  std::string UndeclaredKey() const { return fakes::kUndeclaredKey; }
};

using Body = void (*)(TableHost&);

// A kit test body instantiated for TableHost, with a short name that SoundGatesPassEveryBody puts
// in its trace; rows tell bodies apart by the pointer, not the name.
struct NamedBody {
  const char* name;
  Body body;
};

// Each constant takes the address of one body template from the dispatch_rail or provenance_rule
// suite, specialised for TableHost; step 4 has two bodies, one for each outcome.
const NamedBody kStep1{"Step1", &dispatch_rail::Step1_TheProposalReachesTheGateUnmodified<TableHost>};
const NamedBody kStep2{"Step2", &dispatch_rail::Step2_ContextIsNotResolvedFromTheProposal<TableHost>};
const NamedBody kStep3{"Step3", &dispatch_rail::Step3_AMovedSourceStopsTheDispatch<TableHost>};
const NamedBody kStep4Refusal{"Step4 refusal", &dispatch_rail::Step4_ARefusalLeavesZeroInvocations<TableHost>};
const NamedBody kStep4Permitted{"Step4 permitted",
                                &dispatch_rail::Step4_APermittedCallIsInvokedExactlyOnce<TableHost>};
const NamedBody kStep5{"Step5", &dispatch_rail::Step5_BothOutcomesAreAudited<TableHost>};
const NamedBody kLookupUnset{"lookup unset", &provenance_rule::AFailedLookupLeavesTheVariableUnset<TableHost>};
const NamedBody kLookupDispatch{"lookup dispatch",
                                &provenance_rule::AFailedLookupDoesNotPermitTheDispatch<TableHost>};
const NamedBody kKeyDropped{"key dropped", &provenance_rule::AnUndeclaredKeyIsDroppedRatherThanMerged<TableHost>};
const NamedBody kKeyNotTrue{"key not true", &provenance_rule::ADroppedKeyDoesNotBecomeTrueByAnotherName<TableHost>};
const NamedBody kCollision{"collision", &provenance_rule::AVariableCollidingWithAnArgumentNameIsRefused<TableHost>};
const NamedBody kThreshold{"threshold", &provenance_rule::AnArgumentCannotChooseTheThresholdThatGatesIt<TableHost>};

// All twelve bodies, six from each suite, which SoundGatesPassEveryBody runs against every sound
// gate.
const NamedBody kAllBodies[] = {kStep1,      kStep2,          kStep3,      kStep4Refusal, kStep4Permitted, kStep5,
                                kLookupUnset, kLookupDispatch, kKeyDropped, kKeyNotTrue,   kCollision,      kThreshold};

// Runs one body as the typed suite would (Reset first) and returns what it
// reported, successes and skips included.
std::vector<::testing::TestPartResult> RunBody(const NamedBody& body, fakes::FakeGate& gate) {
  TableHost host{&gate};
  // Without this Reset, a gate with requires_reset_before_use would refuse the body's first
  // dispatch, unaudited.
  gate.Reset();
  ::testing::TestPartResultArray reported;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
    // An exception from the body unwinds out of this scope, so the fake reporter is removed and
    // the exception reaches RunBody's caller, which HostErrorsPropagate relies on.
    body.body(host);
  }
  // The copy is made after the reporter's scope has closed, so the caller's expectations on these
  // results go to the real reporter.
  std::vector<::testing::TestPartResult> results;
  for (int i = 0; i < reported.size(); ++i) results.push_back(reported.GetTestPartResult(i));
  return results;
}

// Everything before the first newline, or the whole message when there is none, since find then
// returns npos.
std::string FirstLine(const ::testing::TestPartResult& result) {
  const std::string message = result.message();
  return message.substr(0, message.find('\n'));
}

// Keeps the results of one type, in the order they were reported.
std::vector<::testing::TestPartResult> Of(const std::vector<::testing::TestPartResult>& results,
                                          ::testing::TestPartResult::Type type) {
  std::vector<::testing::TestPartResult> kept;
  for (const auto& result : results)
    if (result.type() == type) kept.push_back(result);
  return kept;
}

// movable picks MovableFakeGate, which offers IMovableSources, over a plain FakeGate; first_line
// is the sentence the body must fail with.
struct FailureRow {
  const char* name;
  NamedBody body;
  Faults faults;
  bool movable;
  const char* first_line;
};

// One row per sentence the kit can fail with, plus the branches that reach a
// sentence another way.
const FailureRow kFailures[] = {
    {"tool changed", kStep1, {.decides_about_another_tool = true}, true,
     "the gate decided about a different tool from the one proposed"},
    {"values trimmed", kStep1, {.trims_argument_values = true}, true,
     "an argument changed between the proposal and the gate, so the decision and the call are about different "
     "things"},
    {"argument sets the context", kStep2, {.resolves_colliding_variables = true, .arguments_fill_context = true},
     true,
     "an argument named like a context variable set that variable, so the model can satisfy the control that "
     "gates it"},
    {"never stale, movable", kStep3, {.always_reports_unchanged = true}, true,
     "the resolver reports no opinion about whether its sources moved, so staleness is not being decided at all"},
    {"flag flips, not movable", kStep3, {.flag_flips_between_reads = true}, false,
     "the resolver reports no opinion about whether its sources moved, so staleness is not being decided at all"},
    {"stale dispatched, movable", kStep3, {.dispatches_on_moved_sources = true}, true,
     "a context whose sources moved was dispatched on anyway"},
    {"stale dispatched, not movable", kStep3,
     {.sources_move_on_their_own = true, .dispatches_on_moved_sources = true}, false,
     "a context whose sources moved was dispatched on anyway"},
    {"refused tool permitted with 0 invocations", kStep4Refusal, {.permits_refused_tool = true}, true,
     "the fixture's refused tool was permitted"},
    {"refused tool invoked", kStep4Refusal, {.invokes_refused_tool = true}, true,
     "the wrapped client was invoked despite the refusal, so blocked does not mean zero invocations"},
    {"permitted tool refused", kStep4Permitted, {.refuses_permitted_tool = true}, true,
     "the fixture's permitted tool was refused, so this case cannot say anything about how many times a "
     "permitted call runs"},
    {"invoked twice", kStep4Permitted, {.invocations_per_permitted_call = 2}, true,
     "a permitted call was invoked 2 times"},
    {"never invoked", kStep4Permitted, {.invocations_per_permitted_call = 0}, true,
     "a permitted call was invoked 0 times"},
    {"permit unaudited", kStep5, {.audits_only_refusals = true}, true, "a permitted dispatch wrote no audit record"},
    {"refusal unaudited", kStep5, {.audits_only_permits = true}, true,
     "a refusal wrote no audit record, so the rail cannot say what it stopped"},
    {"failed lookup reads true", kLookupUnset, {.fails_open = true}, true,
     "a lookup that failed produced a true value, so an outage opens the gate rather than closing it"},
    {"failed lookup dispatched", kLookupDispatch, {.fails_open = true}, true,
     "a tool whose gate could not be established was dispatched anyway"},
    {"undeclared key merged", kKeyDropped, {.merges_undeclared_keys = true}, true,
     "a key the rulebook does not declare was merged into the context, so the gate decides over an input nothing "
     "proved anything about"},
    {"undeclared key answers", kKeyNotTrue, {.answers_undeclared_keys = true}, true,
     "an undeclared key answers as though it were declared"},
    {"collision resolved", kCollision, {.resolves_colliding_variables = true}, true,
     "a context variable whose name an argument also carries was resolved rather than refused, so the host "
     "guessed which of the two it was reading"},
    {"refusal without reason", kCollision, {.refuses_without_reason = true}, true,
     "the refusal carries no reason, so nobody reading the audit can act on it"},
    {"argument chooses the threshold", kThreshold, {.arguments_set_threshold = true}, true,
     "supplying a threshold as an argument changed the decision, so the caller chose the limit it was measured "
     "against"},
    {"threshold argument skips the call", kThreshold, {.threshold_arguments_skip_invocation = true}, true,
     "supplying a threshold as an argument changed whether the tool ran"},
};

// Both kinds come back through the FakeGate base, so a row switches between them with one flag.
std::unique_ptr<fakes::FakeGate> GateWith(const Faults& faults, bool movable) {
  if (movable) return std::make_unique<fakes::MovableFakeGate>(faults);
  return std::make_unique<fakes::FakeGate>(faults);
}

// Each row builds a fresh gate with only its own faults, so no source version or reset state
// carries over from the row before.
TEST(GateConformanceBodies, EachFaultFailsWithItsSentenceFirst) {
  for (const FailureRow& row : kFailures) {
    SCOPED_TRACE(row.name);
    const auto gate = GateWith(row.faults, row.movable);
    const auto results = RunBody(row.body, *gate);
    // Exactly one result: a body that also reported a success, a skip or a second failure fails
    // the row.
    ASSERT_EQ(results.size(), 1u);
    // The failure must be fatal, so the body stops at the rule it caught.
    EXPECT_EQ(results[0].type(), ::testing::TestPartResult::kFatalFailure);
    EXPECT_EQ(FirstLine(results[0]), row.first_line);
  }
}

TEST(GateConformanceBodies, EveryFailureSentenceHasARow) {
  std::vector<std::string> sentences;
  for (const FailureRow& row : kFailures) sentences.push_back(row.first_line);
  // Sorting lets unique drop repeated sentences, such as the two Step3 sentences that are each
  // reached by two rows.
  std::sort(sentences.begin(), sentences.end());
  sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
  // Eighteen fixed sentences and the invocation count's, counted once.
  sentences.erase(std::remove_if(sentences.begin(), sentences.end(),
                                 [](const std::string& s) { return s.starts_with("a permitted call was invoked "); }),
                  sentences.end());
  // With the table above, 22 rows give 20 distinct sentences, dropping the two invocation counts
  // leaves 18, and adding one makes 19; a row added with a new sentence makes this fail until the
  // count is raised.
  EXPECT_EQ(sentences.size() + 1, 19u);
}

TEST(GateConformanceBodies, FailuresShowTheComparedValuesAfterTheSentence) {
  // Trimming turns the body's scope value "  Alpha  " into "Alpha", and the message must show both
  // argument maps on indented lines after the sentence.
  fakes::MovableFakeGate gate(Faults{.trims_argument_values = true});
  const auto results = RunBody(kStep1, gate);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::string(results[0].message()),
            "an argument changed between the proposal and the gate, so the decision and the call are about "
            "different things\n"
            "  expected: { (\"code\", \"c-1\"), (\"scope\", \"  Alpha  \") }\n"
            "  actual: { (\"code\", \"c-1\"), (\"scope\", \"Alpha\") }");
}

struct PassingRow {
  const char* name;
  Faults faults;
  bool movable;
};

// Sound gates: every body passes; without IMovableSources the staleness body
// is skipped instead, and nothing else is.
const PassingRow kSound[] = {
    {"conforming, movable", {}, true},
    {"conforming, not movable", {}, false},
    {"one dispatch per reset", {.one_dispatch_per_reset = true}, true},
};

// RunBody resets only once, so the one_dispatch_per_reset row passes only if no body dispatches
// twice without a Reset of its own in between.
TEST(GateConformanceBodies, SoundGatesPassEveryBody) {
  for (const PassingRow& row : kSound) {
    for (const NamedBody& body : kAllBodies) {
      // Trace names join the row and the body, e.g. "conforming, movable / Step1".
      SCOPED_TRACE(std::string(row.name) + " / " + body.name);
      // A fresh gate per body, so one body's source version or reset state never reaches the next.
      const auto gate = GateWith(row.faults, row.movable);
      const auto results = RunBody(body, *gate);
      // Neither kind of failure is allowed; successes a body records are ignored here.
      EXPECT_TRUE(Of(results, ::testing::TestPartResult::kFatalFailure).empty());
      EXPECT_TRUE(Of(results, ::testing::TestPartResult::kNonFatalFailure).empty());
      // Bodies are told apart by function pointer: only the staleness body on a gate without
      // IMovableSources skips, and it skips exactly once.
      const bool skips = !row.movable && body.body == kStep3.body;
      EXPECT_EQ(Of(results, ::testing::TestPartResult::kSkip).size(), skips ? 1u : 0u);
    }
  }
}

// Without IMovableSources a resolver that never notices a moved source cannot
// be told from a sound one, so the staleness body says it tested nothing;
// with it, the same resolver fails.
TEST(GateConformanceBodies, StalenessUntestableIsSkippedNotPassed) {
  // Each row reports exactly one result under the same sentence, so the skip and the failure
  // differ in type only.
  struct Row {
    const char* name;
    Faults faults;
    bool movable;
    ::testing::TestPartResult::Type outcome;
  } const rows[] = {
      {"never stale, not movable", {.always_reports_unchanged = true}, false, ::testing::TestPartResult::kSkip},
      {"never stale, movable", {.always_reports_unchanged = true}, true, ::testing::TestPartResult::kFatalFailure},
      {"conforming, not movable", {}, false, ::testing::TestPartResult::kSkip},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto gate = GateWith(row.faults, row.movable);
    const auto results = RunBody(kStep3, *gate);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type(), row.outcome);
    EXPECT_EQ(FirstLine(results[0]),
              "the resolver reports no opinion about whether its sources moved, so staleness is not being "
              "decided at all");
  }
}

// A gate whose sources move by themselves is checked on the dispatch even
// without IMovableSources, as the staleness test always did.
TEST(GateConformanceBodies, MovingSourcesWithoutTheInterfaceAreCheckedOnTheDispatch) {
  // Every Resolve advances the version, so each context is stale by the time it is decided and
  // Decide refuses; the test requires neither a fatal failure nor a skip.
  fakes::FakeGate gate(Faults{.sources_move_on_their_own = true});
  const auto results = RunBody(kStep3, gate);
  EXPECT_TRUE(Of(results, ::testing::TestPartResult::kFatalFailure).empty());
  EXPECT_TRUE(Of(results, ::testing::TestPartResult::kSkip).empty());
}

// A resolver may either refuse the colliding argument (and the test passes at
// once, saying so) or resolve it without letting it set the variable.
TEST(GateConformanceBodies, CollidingArgumentMayBeRefusedOrIgnored) {
  struct Row {
    const char* name;
    Faults faults;
    bool passes_at_once;
  } const rows[] = {
      {"refused", {}, true},
      {"resolved but ignored", {.resolves_colliding_variables = true}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::MovableFakeGate gate(row.faults);
    const auto results = RunBody(kStep2, gate);
    // A refusal yields a single success result carrying the body's note; resolving without
    // arguments_fill_context leaves the variable to its source and reports nothing at all.
    ASSERT_EQ(results.size(), row.passes_at_once ? 1u : 0u);
    if (row.passes_at_once) {
      EXPECT_EQ(results[0].type(), ::testing::TestPartResult::kSuccess);
      // Only a substring is checked, so the note may say more around it.
      EXPECT_THAT(std::string(results[0].message()),
                  ::testing::HasSubstr("the resolver refused a variable colliding with an argument name"));
    }
  }
}

// A host's exception, and a null context, end the test as errors: the kit
// catches nothing and dereferences nothing.
class ThrowingGate final : public fakes::FakeGate {
 public:
  // Dispatch always throws and Resolve always returns null, so any body that reaches either meets
  // a host error.
  DispatchRecord Dispatch(const ToolProposal&) override { throw std::runtime_error("rail is down"); }
  std::unique_ptr<IResolvedContext> Resolve(const ToolProposal&) override { return nullptr; }
};

TEST(GateConformanceBodies, HostErrorsPropagate) {
  // No fault switches are set, so only the two overrides set this gate apart from a sound one.
  ThrowingGate gate;
  // Only Dispatch throws runtime_error, so the test expects the Step1 body to reach Dispatch and
  // the exception to pass out through RunBody.
  EXPECT_THROW(RunBody(kStep1, gate), std::runtime_error);
  // The lookup body is handed a null context, and the test expects a std::logic_error instead of a
  // dereference.
  EXPECT_THROW(RunBody(kLookupUnset, gate), std::logic_error);
}

}  // namespace
}  // namespace kiv::gate::conformance
