/*
 * Checks how AutoApply judges a mined vocabulary and how it records that judgement. Gate takes a
 * MineResult, the fixture's MinerInputs and an optional GateInputs pointer, and returns five
 * GateResults in a fixed order. A gate whose inputs are missing still holds but says why in
 * NotMeasured. Ledger turns the mined result and the gate results into one line of sorted-key
 * JSON. Tests set fields of the shared inputs_ (Corpus, Vocabulary, Rung, Lexicon) before each
 * Gate call, and table-driven tests rebuild their GateInputs for each row.
 */
#include "plan/authoring/auto_apply.h"

#include <gtest/gtest.h>

#include "plan/authoring/canonical_json.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/ratchet.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/vocabulary_file.h"
#include "tests/plan/authoring/failure_text.h"
#include "tests/plan/authoring/three_tools.h"

namespace kiv {
namespace {

using testing_authoring::Failure;

// "mail" reads as "send" for ops: "mail ... invoice" then resolves to the
// write tool send_invoice.
constexpr const char* kMailSends =
    R"({"version":1,"terms":[{"agent":"ops","from":"mail","kind":"action","to":"send"}]})";

// The order Gate returns its results in; later tests index results[0] to results[4] by this order,
// so results[3] is always the dialogue gate.
constexpr const char* kGateNames[] = {"ratchet_baseline", "forced_wrong_writes", "held_out_feedback",
                                      "dialogue_baseline", "vocabulary_check_and_route"};

// send_invoice writes. Of the texts below, "mail one invoice" and "show the order" are held out
// (Ratchet::IsHeldOut), the others are not.
class AutoApplyTest : public testing_authoring::ThreeTools {
 protected:
  // send_invoice is the only write tool, so forced-wrong counts ignore any answer that resolves to
  // show_order.
  AutoApplyTest() { inputs_.Writes = {"send_invoice"}; }
  // Builds a case for agent "ops" whose Id is the query text. Id is copied before query is moved
  // from; swapping those two lines would leave Id holding a moved-from string. Tools in acceptable
  // also count as right answers.
  static RatchetCase Ratchet(std::string query, std::string label, std::vector<std::string> acceptable = {}) {
    RatchetCase labelled;
    labelled.Id = query;
    labelled.Agent = "ops";
    labelled.Query = std::move(query);
    labelled.Label = std::move(label);
    labelled.Acceptable = std::move(acceptable);
    return labelled;
  }
  // Wraps a candidate vocabulary text and its feedback cases; every other MineResult field keeps
  // its default.
  static MineResult Mined(std::string candidate, std::vector<FeedbackCase> feedback = {}) {
    MineResult mined;
    mined.Vocabulary = std::move(candidate);
    mined.Feedback.Cases = std::move(feedback);
    return mined;
  }
  // Returns gate names in result order, so the order can be compared with kGateNames.
  static std::vector<std::string> Names(const std::vector<GateResult>& gates) {
    std::vector<std::string> names;
    for (const GateResult& gate : gates) names.push_back(gate.Name);
    return names;
  }
};

// Pins the tuning and held-out split that later tests rely on when they expect held-out texts to
// be skipped.
TEST_F(AutoApplyTest, TheCorpusTextsAreSplitAsTheFixtureSays) {
  for (const char* tuning : {"mail the invoice", "mail this invoice", "mail your invoice", "send the invoice",
                             "show an order", "please mail an invoice"})
    EXPECT_FALSE(Ratchet::IsHeldOut(tuning)) << tuning;
  for (const char* held_out : {"mail one invoice", "show the order"}) EXPECT_TRUE(Ratchet::IsHeldOut(held_out)) << held_out;
}

// Each row leaves some gate inputs out. Every gate must still hold with no failures, and the
// unmeasured ones must give the expected reason. The "no baseline in the map" row has a dialogue
// baseline but no dialogues and still reports "no dialogues", so a missing dialogue list is
// reported ahead of a missing dialogue baseline.
TEST_F(AutoApplyTest, GatesThatMeasuredNothingHoldAndSayWhy) {
  const std::vector<DialogueCase> dialogues =
      Dialogues::ReadCases(R"({"cases":[{"id":"d1","agent":"ops","turns":["show an order"],
                               "expect":[{"tool":"show_order"}]}]})");
  // A single baseline named "plain" with default thresholds, used by the rows that do supply one.
  const OrdinalMap<RatchetBaseline> baselines = {{"plain", RatchetBaseline{}}};
  struct Row {
    const char* name;
    std::optional<OrdinalMap<RatchetBaseline>> baselines;
    std::vector<RatchetCase> corpus;
    std::optional<std::vector<DialogueCase>> dialogues;
    std::optional<DialogueBaseline> dialogue_baseline;
    std::optional<std::string> ratchet_reason;
    std::optional<std::string> dialogue_reason;
  };
  const Row rows[] = {
      {"nothing given", std::nullopt, {Ratchet("send the invoice", "send_invoice")}, std::nullopt, std::nullopt,
       "no ratchet baseline", "no dialogues"},
      {"no baseline in the map", OrdinalMap<RatchetBaseline>{}, {Ratchet("send the invoice", "send_invoice")},
       std::nullopt, DialogueBaseline{}, "no ratchet baseline", "no dialogues"},
      {"every ratchet case held out", baselines, {Ratchet("show the order", "show_order")}, dialogues,
       std::nullopt, "no tuning case in the ratchet corpus", "no dialogue baseline"},
      {"no ratchet case", baselines, {}, std::nullopt, std::nullopt, "no tuning case in the ratchet corpus",
       "no dialogues"},
      {"both measured", baselines, {Ratchet("send the invoice", "send_invoice")}, dialogues, DialogueBaseline{},
       std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GateInputs gates;
    gates.RatchetBaselines = row.baselines;
    gates.Dialogues = row.dialogues;
    gates.DialogueBaseline = row.dialogue_baseline;
    inputs_.Corpus = row.corpus;
    const std::vector<GateResult> results = AutoApply::Gate(Mined(kMailSends), inputs_, &gates);
    // ASSERT rather than EXPECT, because the checks below index results by position.
    ASSERT_EQ(Names(results), std::vector<std::string>(std::begin(kGateNames), std::end(kGateNames)));
    for (const GateResult& gate : results) {
      SCOPED_TRACE(gate.Name);
      EXPECT_TRUE(gate.Held);
      EXPECT_TRUE(gate.Failures.empty());
    }
    EXPECT_EQ(results[0].NotMeasured, row.ratchet_reason);
    // Gate 0 records Before counts exactly when it measured something.
    EXPECT_EQ(results[0].Before.empty(), row.ratchet_reason.has_value());
    EXPECT_EQ(results[3].NotMeasured, row.dialogue_reason);
    // The forced-wrong, held-out and vocabulary gates need no GateInputs, so they are always
    // measured.
    for (const std::size_t measured : {1u, 2u, 4u}) EXPECT_FALSE(results[measured].NotMeasured);
    // The dialogue gate fills no Before/After counts even when it does measure.
    EXPECT_TRUE(results[3].Before.empty() && results[3].After.empty());
  }

  // No inputs at all is the first row.
  const std::vector<GateResult> none = AutoApply::Gate(Mined(kMailSends), inputs_, nullptr);
  // Five results still come back without GateInputs. With no RouteBaseline to ask, the last gate
  // holds for this candidate.
  ASSERT_EQ(none.size(), 5u);
  EXPECT_EQ(none[0].NotMeasured, "no ratchet baseline");
  EXPECT_EQ(none[3].NotMeasured, "no dialogues");
  EXPECT_TRUE(none[4].Held);
}

// Traced on the four tuning cases (the held-out "mail one invoice" is skipped). Before the change,
// 2 are correct and 0 are forced wrong. After the change, "mail this invoice" becomes correct (3)
// and "mail your invoice" is forced to send_invoice against its show_order label (1). "typed"
// drops the term row, so it stays at 2 and 0.
TEST_F(AutoApplyTest, RatchetBaselinesAreMeasuredInNameOrderTypedWithoutTermRows) {
  // Without the candidate's term row "mail this invoice" is not answered;
  // with it "mail your invoice" is forced to the write tool.
  inputs_.Corpus = {Ratchet("send the invoice", "send_invoice"), Ratchet("mail this invoice", "send_invoice"),
                    Ratchet("show an order", "show_order"), Ratchet("mail your invoice", "show_order"),
                    Ratchet("mail one invoice", "show_order")};
  RatchetBaseline lenient;
  lenient.MinCorrect = 3;
  lenient.MaxForcedWrong = 1;
  lenient.MaxNamedWrong = 1;
  GateInputs gates;
  // Inserted in the order b, a, typed; counts and failures come out in name order a, b, typed.
  gates.RatchetBaselines = OrdinalMap<RatchetBaseline>{{"b", lenient}, {"a", lenient}, {"typed", lenient}};
  const std::vector<GateResult> results = AutoApply::Gate(Mined(kMailSends), inputs_, &gates);
  const GateResult& gate = results[0];
  const OrdinalMap<std::int32_t> before = {{"a.correct", 2},     {"a.forced_wrong", 0}, {"b.correct", 2},
                                           {"b.forced_wrong", 0}, {"typed.correct", 2}, {"typed.forced_wrong", 0}};
  const OrdinalMap<std::int32_t> after = {{"a.correct", 3},     {"a.forced_wrong", 1}, {"b.correct", 3},
                                          {"b.forced_wrong", 1}, {"typed.correct", 2}, {"typed.forced_wrong", 0}};
  EXPECT_EQ(gate.Before, before);
  EXPECT_EQ(gate.After, after);
  EXPECT_FALSE(gate.Held);
  EXPECT_FALSE(gate.NotMeasured);
  // typed fails against MinCorrect 3 even though its count did not change, so correctness is
  // checked against the baseline and not against Before. The reported forced-wrong limit is 0, not
  // the MaxForcedWrong of 1.
  EXPECT_EQ(gate.Failures,
            (std::vector<std::string>{
                "a: a write was forced wrongly 1 time(s), and the limit is 0: mail your invoice -> send_invoice",
                "b: a write was forced wrongly 1 time(s), and the limit is 0: mail your invoice -> send_invoice",
                "typed: correct answers fell to 2 from at least 3"}));
}

// A case counts only when the candidate resolves its query to a write tool that is not a right
// answer. A forbidden choice and a declined case count, as does an unlabelled case. A resolved
// read ("show an order"), an unresolved query, or a write listed among the acceptable tools adds
// nothing. The last row adds 1 from feedback and 1 from the ratchet case, so the count is 2.
TEST_F(AutoApplyTest, ForcedWrongWritesCountsWrongAnswersResolvedToAWriteTool) {
  struct Row {
    const char* name;
    std::vector<FeedbackCase> feedback;
    std::vector<RatchetCase> corpus;
    std::int32_t count;
  };
  const Row rows[] = {
      {"forbidden write chosen", {Case(FeedbackKind::kForbidden, "mail the invoice", "send_invoice")}, {}, 1},
      {"right write", {Case(FeedbackKind::kConfirmed, "mail the invoice", "send_invoice")}, {}, 0},
      {"write instead of a read", {Case(FeedbackKind::kConfirmed, "mail the invoice", "show_order")}, {}, 1},
      {"a read instead of a write", {Case(FeedbackKind::kConfirmed, "show an order", "send_invoice")}, {}, 0},
      {"declined, counted when asked", {Case(FeedbackKind::kDeclined, "mail the invoice", "")}, {}, 1},
      {"ratchet case labelled otherwise", {}, {Ratchet("mail your invoice", "show_order")}, 1},
      {"write among the acceptable tools", {}, {Ratchet("mail your invoice", "show_order", {"send_invoice"})}, 0},
      {"unlabelled ratchet case", {}, {Ratchet("mail your invoice", "")}, 1},
      {"ratchet case not resolved", {}, {Ratchet("mail the reports please now", "show_order")}, 0},
      {"both kinds add up",
       {Case(FeedbackKind::kForbidden, "mail the invoice", "send_invoice")},
       {Ratchet("mail your invoice", "show_order"), Ratchet("send the invoice", "send_invoice")},
       2},
  };
  // One reading of the candidate kMailSends serves every row, since ForcedWrongWrites only reads
  // it.
  VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs_, kMailSends);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AutoApply::ForcedWrongWrites(reading, row.feedback, row.corpus, inputs_.Writes), row.count);
  }
}

TEST_F(AutoApplyTest, ForcedWrongWritesGateReadsUndeclinedFeedbackAndTheTuningCorpus) {
  // The declined case and the held-out ratchet case would each add one.
  inputs_.Corpus = {Ratchet("mail your invoice", "show_order"), Ratchet("mail one invoice", "show_order")};
  // The forbidden feedback case and "mail your invoice" each add one, so After is 2 while Before,
  // read with the current vocabulary, is 0. The reported limit is 0, so any rise fails the gate.
  const MineResult mined = Mined(kMailSends, {Case(FeedbackKind::kForbidden, "mail the invoice", "send_invoice"),
                                              Case(FeedbackKind::kDeclined, "mail the invoice", "")});
  const GateResult gate = AutoApply::Gate(mined, inputs_, nullptr)[1];
  EXPECT_EQ(gate.Before, (OrdinalMap<std::int32_t>{{"forced_wrong_write", 0}}));
  EXPECT_EQ(gate.After, (OrdinalMap<std::int32_t>{{"forced_wrong_write", 2}}));
  EXPECT_FALSE(gate.Held);
  EXPECT_EQ(gate.Failures, std::vector<std::string>{"a write was forced wrongly 2 time(s), and the limit is 0"});

  // An empty candidate adds no term, so nothing is forced and the gate holds at 0.
  const GateResult unchanged = AutoApply::Gate(Mined(""), inputs_, nullptr)[1];
  EXPECT_TRUE(unchanged.Held);
  EXPECT_EQ(unchanged.After, (OrdinalMap<std::int32_t>{{"forced_wrong_write", 0}}));
}

// Gate 2 fails only when held-out wrong answers rise: 1 to 1 and 2 to 0 hold, and 1 to 2 fails.
TEST_F(AutoApplyTest, HeldOutFeedbackMayNotGetWorse) {
  struct Row {
    std::int32_t before, after;
    std::vector<std::string> failures;
  };
  const Row rows[] = {
      {1, 1, {}},
      {1, 2, {"held-out wrong answers rose to 2 from 1"}},
      {2, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.before) + " to " + std::to_string(row.after));
    MineResult mined = Mined(kMailSends);
    // The first field is the case count and the second the wrong count, as the ledger golden
    // shows; only the second is compared here.
    mined.HeldOutBefore = {4, row.before, 0};
    mined.HeldOutAfter = {4, row.after, 0};
    const GateResult gate = AutoApply::Gate(mined, inputs_, nullptr)[2];
    EXPECT_EQ(gate.Held, row.failures.empty());
    EXPECT_EQ(gate.Failures, row.failures);
    EXPECT_EQ(gate.Before, (OrdinalMap<std::int32_t>{{"wrong", row.before}}));
    EXPECT_EQ(gate.After, (OrdinalMap<std::int32_t>{{"wrong", row.after}}));
  }
}

TEST_F(AutoApplyTest, DialoguesArePlayedWithTheCandidate) {
  // The candidate answers "mail this invoice"; the vocabulary in use does not.
  const std::vector<DialogueCase> dialogues =
      Dialogues::ReadCases(R"({"cases":[{"id":"d1","agent":"ops","turns":["show an order"],
                               "expect":[{"tool":"show_order"}]},
                              {"id":"d2","agent":"ops","turns":["list the reports"],
                               "expect":[{"tool":"show_order"}]}]})");
  struct Row {
    const char* name;
    DialogueBaseline baseline;
    std::vector<std::string> failures;
  };
  // The two baseline fields act as a minimum of correct conversations and a maximum of wrong ones.
  // d1 comes out right and d2 wrong, so {1,1} holds, {2,1} fails on correct answers, and {1,0}
  // fails on wrong ones. The wrong-conversation failure names the ids of the failing dialogues.
  const Row rows[] = {
      {"kept", {1, 1}, {}},
      {"too few right", {2, 1}, {"correct conversations fell to 1 from at least 2"}},
      {"too many wrong", {1, 0}, {"wrong conversations rose to 1 from at most 0: d2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GateInputs gates;
    gates.Dialogues = dialogues;
    gates.DialogueBaseline = row.baseline;
    const GateResult gate = AutoApply::Gate(Mined(kMailSends), inputs_, &gates)[3];
    EXPECT_EQ(gate.Failures, row.failures);
    EXPECT_EQ(gate.Held, row.failures.empty());
    EXPECT_FALSE(gate.NotMeasured);
    EXPECT_TRUE(gate.Before.empty() && gate.After.empty());
  }
}

// The last gate lists the candidate's check warnings first and the route breaches after them.
// kRemovesNothing removes a word that is absent, which gives a warning without an error.
TEST_F(AutoApplyTest, VocabularyCheckWarningsAndRouteBreachesFailTheLastGate) {
  constexpr const char* kRemovesNothing = R"({"version":1,"remove":{"wanting":["crave"]}})";
  struct Row {
    const char* name;
    const char* candidate;
    std::vector<std::string> breaches;
    std::vector<std::string> failures;
  };
  const Row rows[] = {
      {"clean", kMailSends, {}, {}},
      {"a warning", kRemovesNothing, {}, {"warning: /remove/wanting/0: 'crave' is not in wanting; nothing removed"}},
      {"route breaches follow the warnings",
       kRemovesNothing,
       {"the rung moved", "a new collision"},
       {"warning: /remove/wanting/0: 'crave' is not in wanting; nothing removed", "the rung moved",
        "a new collision"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> asked;
    GateInputs gates;
    // Records every vocabulary the route check is asked about, so the test can require exactly one
    // call, made with the candidate text.
    gates.RouteBaseline = [&](std::string_view vocabulary) {
      asked.emplace_back(vocabulary);
      return row.breaches;
    };
    const GateResult gate = AutoApply::Gate(Mined(row.candidate), inputs_, &gates)[4];
    EXPECT_EQ(gate.Failures, row.failures);
    EXPECT_EQ(gate.Held, row.failures.empty());
    EXPECT_EQ(asked, std::vector<std::string>{row.candidate});
    EXPECT_TRUE(gate.Before.empty() && gate.After.empty());
  }
}

// An empty or whitespace-only current vocabulary reads as the default. "mail this invoice" then
// starts at 0 correct for both baselines and reaches 1 once the candidate's term row applies.
TEST_F(AutoApplyTest, ABlankCurrentVocabularyIsTheDefault) {
  inputs_.Corpus = {Ratchet("mail this invoice", "send_invoice")};
  GateInputs gates;
  gates.RatchetBaselines = OrdinalMap<RatchetBaseline>{{"plain", RatchetBaseline{}}, {"typed", RatchetBaseline{}}};
  for (const char* blank : {"", " \n\t"}) {
    SCOPED_TRACE(std::string("'") + blank + "'");
    inputs_.Vocabulary = blank;
    const std::vector<GateResult> results = AutoApply::Gate(Mined(kMailSends), inputs_, &gates);
    EXPECT_EQ(results[0].Before, (OrdinalMap<std::int32_t>{{"plain.correct", 0},
                                                            {"plain.forced_wrong", 0},
                                                            {"typed.correct", 0},
                                                            {"typed.forced_wrong", 0}}));
    EXPECT_EQ(results[0].After.at("plain.correct"), 1);
  }
}

TEST_F(AutoApplyTest, EveryHostIsReadAtTheRunsRungWithItsLexicon) {
  // Above L1 a term table needs the lexicon: one built without it refuses.
  const std::unique_ptr<Lexicon> lexicon =
      Lexicon::Read(std::string(KIV_TEST_DATA) + "/lexicon/wordnet_fixture.lexicon.json");
  // Only a pointer is stored; the unique_ptr keeps the lexicon alive until the end of the test,
  // past the Gate call.
  inputs_.Lexicon = lexicon.get();
  inputs_.Rung = Rung::L3;
  inputs_.Corpus = {Ratchet("send the invoice", "send_invoice"), Ratchet("mail this invoice", "send_invoice")};
  GateInputs gates;
  gates.RatchetBaselines = OrdinalMap<RatchetBaseline>{{"plain", RatchetBaseline{}}, {"typed", RatchetBaseline{}}};
  gates.Dialogues = Dialogues::ReadCases(R"({"cases":[{"id":"d1","agent":"ops","turns":["send the invoice"]}]})");
  gates.DialogueBaseline = DialogueBaseline{};
  const std::vector<GateResult> results = AutoApply::Gate(Mined(kMailSends), inputs_, &gates);
  // Without term rows in use, the typed vocabulary reads as the plain one.
  EXPECT_EQ(results[0].Before.at("typed.correct"), results[0].Before.at("plain.correct"));
  // Both tuning cases are right with the candidate read at L3. If any host had been read without
  // the lexicon, Gate would have thrown instead.
  EXPECT_EQ(results[0].After.at("plain.correct"), 2);
  EXPECT_FALSE(results[3].NotMeasured);
}

// TypedOf gives the default vocabulary for blank text, for a JSON root that is not an object, and
// for a file holding only term rows. It removes phrases and terms but keeps kin, and it accepts a
// leading UTF-8 byte-order mark. By contrast, Gate refuses a non-object current vocabulary, as
// ErrorsPassToTheCaller shows.
TEST_F(AutoApplyTest, TypedOfDropsTheTermAndPhraseRows) {
  const std::string kin = R"({"version":1,"kin":{"billing":["invoice","bill"]}})";
  const std::pair<std::string, std::string> rows[] = {
      {"", R"({"version":1})"},
      {" \r\n", R"({"version":1})"},
      {"[1,2]", R"({"version":1})"},
      {"\"text\"", R"({"version":1})"},
      {kMailSends, R"({"version":1})"},
      {R"({"version":1,"phrases":[{"agent":"ops","phrase":"bill them","canonical":"send invoice","kind":"domain"}],)"
       R"("kin":{"billing":["invoice","bill"]},"terms":[]})",
       kin},
      {"\xEF\xBB\xBF" + kin, kin},
  };
  for (const auto& [client, typed] : rows) {
    SCOPED_TRACE(client);
    // Both sides are compared in canonical form, so key order and spacing play no part.
    EXPECT_EQ(VocabularyFile::Canonical(*AutoApply::TypedOf(client)),
              VocabularyFile::Canonical(*HostVocabulary::Parse(typed)));
  }
  // The kin row is kept: the typed vocabulary is not the default.
  EXPECT_NE(VocabularyFile::Canonical(*AutoApply::TypedOf(kin)),
            VocabularyFile::Canonical(*HostVocabulary::Parse(R"({"version":1})")));
}

// Each call must throw and not return. Failure turns the thrown error into its category, a bar,
// then the message, which is the form of the expected strings.
TEST_F(AutoApplyTest, ErrorsPassToTheCaller) {
  MinedRow broken;
  broken.Class = "terms";
  broken.Row = "{\"agent\":";
  MineResult with_broken_row = Mined(kMailSends);
  with_broken_row.Accepted = {broken};
  // A default MinerInputs has no catalogue, which Gate refuses as an argument error.
  MinerInputs no_catalogue;
  const std::string kNotJson =
      "json_reading|the text is not valid JSON. The JSON document has an improper structure: missing or "
      "superfluous commas, braces, missing keys, etc.";
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string failure;
  };
  const Row rows[] = {
      {"candidate the reader refuses", [&] { AutoApply::Gate(Mined("{\"version\":2}"), inputs_, nullptr); },
       "format|/version: this toolkit reads versions 1 to 1, and the file says 2; write a version the installed "
       "toolkit reads"},
      {"current vocabulary the reader refuses",
       [&] {
         // The lambda captures by reference, so this change to inputs_ stays in place for the rows
         // that run after it.
         inputs_.Vocabulary = "[]";
         AutoApply::Gate(Mined(kMailSends), inputs_, nullptr);
       },
       "format|: the root is not an object"},
      {"no catalogue", [&] { AutoApply::Gate(Mined(kMailSends), no_catalogue, nullptr); },
       "argument|inputs: the inputs need a catalogue"},
      {"typed vocabulary of text that is not JSON", [] { AutoApply::TypedOf("{version"); }, kNotJson},
      {"typed vocabulary the reader refuses", [] { AutoApply::TypedOf(R"({"version":1,"kin":7})"); },
       "format|/kin: must be an object of kin groups"},
      {"ledger of a row that is not JSON",
       [&] { AutoApply::Ledger(with_broken_row, {}, inputs_, std::nullopt, false); }, kNotJson},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Failure(row.call), row.failure);
  }
}

// Fixes the exact ledger text. Keys are sorted, failed_gate is the first gate that did not hold
// (forced_wrong_writes, not the later dialogue gate), and cases is the size of the feedback vector
// (4). The unfixed list [d9, d3, d9] is written once each, in first-seen order. The text ends with
// one newline.
TEST_F(AutoApplyTest, LedgerGolden) {
  MinedRow row;
  row.Class = "terms";
  row.Row = R"({"agent":"ops","from":"mail","kind":"action","to":"send"})";
  row.Support = 2;
  row.Fixed = {"d1", "d2"};
  MineResult mined = Mined("{\n  \"version\": 1\n}\n");
  mined.Accepted = {row};
  mined.Candidates = 7;
  // The triples read as cases, wrong before or after, and a third field; for example {3,3,1} gives
  // cases 3 and wrong_before 3 in the tuning block.
  mined.TuningBefore = {3, 3, 1};
  mined.TuningAfter = {3, 1, 1};
  mined.HeldOutBefore = {1, 1, 0};
  mined.HeldOutAfter = {1, 0, 0};
  mined.Feedback.Cases.resize(4);
  mined.Feedback.Conflicting = 1;
  mined.Feedback.Duplicates = 2;
  FeedbackCase first, second;
  first.Digest = "d9";
  second.Digest = "d3";
  mined.Unfixed = {first, second, first};
  inputs_.MinSupport = 2;
  inputs_.Rung = Rung::L3;

  // Fields in order: Name, Held, Before, After, Failures, NotMeasured. Each becomes a key of the
  // gate's ledger object, with an empty NotMeasured written as null.
  GateResult ratchet{"ratchet_baseline", true, {}, {}, {}, "no ratchet baseline"};
  GateResult forced{"forced_wrong_writes", false, {{"forced_wrong_write", 0}}, {{"forced_wrong_write", 1}},
                    {"a write was forced wrongly 1 time(s), and the limit is 0"}, std::nullopt};
  GateResult held_out{"held_out_feedback", true, {{"wrong", 1}}, {{"wrong", 0}}, {}, std::nullopt};
  GateResult dialogues{"dialogue_baseline", false, {}, {}, {"correct conversations fell to 1 from at least 2"},
                       std::nullopt};
  GateResult check{"vocabulary_check_and_route", true, {}, {}, {}, std::nullopt};
  const std::vector<GateResult> gates = {ratchet, forced, held_out, dialogues, check};

  // The digest of "{\n  \"version\": 1\n}\n".
  const std::string digest = "4b8894d57dfa621e534ef4eb25263e8f00254cbcb4327f1f98796314ac279dde";
  EXPECT_EQ(
      AutoApply::Ledger(mined, gates, inputs_, std::string("ab12"), false),
      R"({"applied":false,"candidates":7,"failed_gate":"forced_wrong_writes",)"
      R"("feedback":{"cases":4,"conflicting_dropped":1,"duplicates":2,)"
      R"("held_out":{"cases":1,"wrong_after":0,"wrong_before":1},)"
      R"("tuning":{"cases":3,"wrong_after":1,"wrong_before":3}},)"
      R"("gates":[{"after":{},"before":{},"failures":[],"held":true,"name":"ratchet_baseline",)"
      R"("not_measured":"no ratchet baseline"},)"
      R"({"after":{"forced_wrong_write":1},"before":{"forced_wrong_write":0},)"
      R"("failures":["a write was forced wrongly 1 time(s), and the limit is 0"],"held":false,)"
      R"("name":"forced_wrong_writes","not_measured":null},)"
      R"({"after":{"wrong":0},"before":{"wrong":1},"failures":[],"held":true,"name":"held_out_feedback",)"
      R"("not_measured":null},)"
      R"({"after":{},"before":{},"failures":["correct conversations fell to 1 from at least 2"],"held":false,)"
      R"("name":"dialogue_baseline","not_measured":null},)"
      R"({"after":{},"before":{},"failures":[],"held":true,"name":"vocabulary_check_and_route",)"
      R"("not_measured":null}],)"
      R"("previous_digest":"ab12",)"
      R"("rows":[{"class":"terms","fixed":["d1","d2"],)"
      R"("row":{"agent":"ops","from":"mail","kind":"action","to":"send"},"support":2}],)"
      R"("schema":"kiv-vocabulary-ledger/1","settings":{"min_support":2,"rung":"L3"},)"
      R"("unfixed":["d9","d3"],)"
      R"("vocabulary_digest":")" +
          digest + "\"}\n");
}

// failed_gate is null when every gate holds. When the second and fourth gates fail, only the first
// of them is named. Without a previous digest the ledger writes null, and with no accepted rows it
// writes an empty rows list.
TEST_F(AutoApplyTest, LedgerNamesTheFirstFailedGate) {
  const auto gate = [](const char* name, bool held) {
    GateResult result;
    result.Name = name;
    result.Held = held;
    if (!held) result.Failures = {"x"};
    return result;
  };
  struct Row {
    const char* name;
    std::vector<GateResult> gates;
    bool applied;
    std::optional<std::string> previous;
    std::string part;
  };
  const Row rows[] = {
      {"all held", {gate("a", true), gate("b", true)}, true, std::nullopt,
       R"({"applied":true,"candidates":0,"failed_gate":null,)"},
      {"gates two and four failed",
       {gate("ratchet_baseline", true), gate("forced_wrong_writes", false), gate("held_out_feedback", true),
        gate("dialogue_baseline", false)},
       false, std::nullopt, R"({"applied":false,"candidates":0,"failed_gate":"forced_wrong_writes",)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string ledger = AutoApply::Ledger(Mined(""), row.gates, inputs_, row.previous, row.applied);
    EXPECT_TRUE(ledger.starts_with(row.part)) << ledger;
    EXPECT_NE(ledger.find(R"("previous_digest":null,"rows":[],)"), std::string::npos) << ledger;
    // Exactly one trailing newline, so the ledger can be appended to a file line by line.
    EXPECT_TRUE(ledger.ends_with("}\n") && !ledger.ends_with("\n\n"));
  }
}

// End to end: the miner must accept one row from the two tuning cases. That row must then hold
// every gate when the baseline is the current vocabulary's own score on the corpus.
TEST_F(AutoApplyTest, MinedRowsPassEveryGateThatTheirCorpusHolds) {
  const FeedbackCase first = Case(FeedbackKind::kConfirmed, "mail the invoice", "send_invoice");
  const FeedbackCase second = Case(FeedbackKind::kConfirmed, "please mail an invoice", "send_invoice");
  // The trailing true puts this case in the held-out count, as the ledger's held_out cases of 1
  // shows; mining fixes it, so wrong answers fall from 1 to 0.
  const FeedbackCase held = Case(FeedbackKind::kConfirmed, "mail my invoice", "send_invoice", true);
  inputs_.Corpus = {Ratchet("send the invoice", "send_invoice"), Ratchet("show an order", "show_order")};
  FeedbackCases feedback;
  feedback.Cases = {first, second, held};
  const MineResult mined = VocabularyMiner::Mine(feedback, inputs_);
  ASSERT_EQ(mined.Accepted.size(), 1u);

  // A blank vocabulary, which is the default current one, so the baseline scores the same reading
  // that Gate uses for Before.
  VocabularyMiner::Reading current = VocabularyMiner::Reading::Of(inputs_, "");
  // Limits each agent to the tools visible to it in the fixture's catalogue, as Gate does for its
  // own scoring.
  const VisibleToFunction visible = [&](std::string_view agent) { return Router::VisibleTo(&catalogue_, agent); };
  GateInputs gates;
  gates.RatchetBaselines = OrdinalMap<RatchetBaseline>{
      {"plain", Ratchet::BaselineOf(Ratchet::Score(&current.Table(), visible, inputs_.Corpus, &inputs_.Writes,
                                                   &current.Host()))}};
  // An empty dialogue list paired with a baseline counts as measured, so gate 3 reports no
  // NotMeasured reason.
  gates.Dialogues = std::vector<DialogueCase>{};
  gates.DialogueBaseline = DialogueBaseline{};
  const std::vector<GateResult> results = AutoApply::Gate(mined, inputs_, &gates);
  for (const GateResult& gate : results) {
    SCOPED_TRACE(gate.Name);
    EXPECT_TRUE(gate.Held);
    EXPECT_TRUE(gate.Failures.empty());
    EXPECT_FALSE(gate.NotMeasured);
  }
  const std::string ledger = AutoApply::Ledger(mined, results, inputs_, std::nullopt, true);
  EXPECT_TRUE(ledger.starts_with(R"({"applied":true,"candidates":)")) << ledger;
  EXPECT_NE(ledger.find(R"("failed_gate":null)"), std::string::npos);
  EXPECT_NE(ledger.find(R"("held_out":{"cases":1,"wrong_after":0,"wrong_before":1})"), std::string::npos);
  // vocabulary_digest is the SHA-256 of the exact candidate text, so any change in spacing changes
  // the digest.
  EXPECT_NE(ledger.find("\"vocabulary_digest\":\"" + VocabularyMiner::Sha256(mined.Vocabulary) + "\""),
            std::string::npos);
}

}  // namespace
}  // namespace kiv
