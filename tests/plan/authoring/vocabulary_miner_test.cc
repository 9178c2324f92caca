/*
 * Tests the vocabulary miner. They check how a Reading judges feedback and ratchet cases against
 * the answers its vocabulary gives, and how Mine turns a feedback log into accepted rows, before
 * and after figures and a reserialised vocabulary. They also check that the shortened scoring and
 * the threaded scoring decide exactly as full scoring does. Each test adjusts the fixture's
 * inputs_ (and once catalogue_) before calling Reading::Of or Mine. Tests that flip the
 * ScoreEveryCase switch set it back to false right after mining, so later runs use the shortened
 * path.
 */
#include "plan/authoring/vocabulary_miner.h"

#include <gtest/gtest.h>

#include "bench/cluster_log.h"
#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/catalogue.h"
#include "tests/plan/authoring/three_tools.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

// send_invoice writes.
class VocabularyMinerTest : public testing_authoring::ThreeTools {
 protected:
  // Writes is the tool list passed to Figures and Breaks: the third figure and the forced-wrong
  // breaks only count answers that resolve to one of these tools.
  VocabularyMinerTest() { inputs_.Writes = {"send_invoice"}; }
  // Builds a Confirmed case through the fixture's Case; held_out moves it from the tuning figures
  // to the held-out figures, as the held case in FiguresBeforeAndAfterAndUnfixedCases shows.
  static FeedbackCase Confirmed(std::string turn, std::string tool, bool held_out = false) {
    return Case(FeedbackKind::kConfirmed, std::move(turn), std::move(tool), held_out);
  }
  // Builds a corpus case whose Id is its query text, with the agent fixed to "ops"; clarify marks
  // a case that is right only when the turn stays unresolved.
  static RatchetCase Ratchet(std::string query, std::string label, bool clarify = false) {
    RatchetCase labelled;
    // Id copies the query before the next line moves it away; after the move the query's contents
    // would be unspecified.
    labelled.Id = query;
    labelled.Agent = "ops";
    labelled.Query = std::move(query);
    labelled.Label = std::move(label);
    labelled.NeedsClarification = clarify;
    return labelled;
  }
  static FeedbackCases Feedback(std::vector<FeedbackCase> cases) {
    FeedbackCases feedback;
    feedback.Cases = std::move(cases);
    return feedback;
  }
  // Flattens each row to "class row support" so that a whole accepted list, in order, compares as
  // one vector of strings.
  static std::vector<std::string> Rows(const std::vector<MinedRow>& rows) {
    std::vector<std::string> texts;
    for (const MinedRow& row : rows) texts.push_back(row.Class + " " + row.Row + " " + std::to_string(row.Support));
    return texts;
  }
};

TEST_F(VocabularyMinerTest, ReadingJudgesFeedbackAndRatchetCases) {
  // The second argument is the vocabulary text to read with; passing empty gives the answers of
  // the base verbs alone.
  VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs_, "");
  // "send" is a known action verb, so the turn resolves to send_invoice; "mail" is unknown until a
  // terms row maps it to send, which is the row the mining tests expect to learn.
  ASSERT_TRUE(reading.Answer("ops", "send the invoice").IsResolved());
  ASSERT_FALSE(reading.Answer("ops", "mail the invoice").IsResolved());
  // The memo gives the same answer object again.
  EXPECT_EQ(&reading.Answer("ops", "send the invoice"), &reading.Answer("ops", "send the invoice"));

  struct Row {
    FeedbackCase labelled;
    bool right;
  };
  // Traced rules: a Confirmed case is right when its turn resolves to its label, or stays
  // unresolved when the label is empty. A Forbidden case is right unless the answer names the
  // forbidden tool. A Declined case whose turn resolves is wrong.
  const Row rows[] = {
      {Confirmed("send the invoice", "send_invoice"), true},
      {Confirmed("send the invoice", "show_order"), false},
      {Confirmed("send the invoice", ""), false},
      {Confirmed("mail the invoice", ""), true},
      {Confirmed("mail the invoice", "send_invoice"), false},
      {Case(FeedbackKind::kForbidden, "send the invoice", "send_invoice"), false},
      {Case(FeedbackKind::kForbidden, "send the invoice", "show_order"), true},
      {Case(FeedbackKind::kForbidden, "mail the invoice", "send_invoice"), true},
      {Case(FeedbackKind::kDeclined, "send the invoice", "send_invoice"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(NameOf(row.labelled.Kind)) + " " + row.labelled.Turn + " " + row.labelled.Label);
    EXPECT_EQ(reading.Right(row.labelled), row.right);
  }

  // Acceptable widens the label: this case is labelled show_order, yet the resolved send_invoice
  // still counts as right.
  RatchetCase acceptable = Ratchet("send the invoice", "show_order");
  acceptable.Acceptable = {"send_invoice"};
  // An empty label is right only when the turn is unresolved. A clarify case is right only when
  // the turn is unresolved, whatever its label: "send" with clarify is false and "mail" with
  // clarify is true.
  const std::pair<RatchetCase, bool> ratchet[] = {
      {Ratchet("send the invoice", "send_invoice"), true},
      {Ratchet("send the invoice", "show_order"), false},
      {acceptable, true},
      {Ratchet("send the invoice", ""), false},
      {Ratchet("mail the invoice", ""), true},
      {Ratchet("send the invoice", "send_invoice", true), false},
      {Ratchet("mail the invoice", "send_invoice", true), true},
  };
  for (const auto& [labelled, right] : ratchet) {
    SCOPED_TRACE(labelled.Query + " " + labelled.Label);
    EXPECT_EQ(reading.Right(labelled), right);
  }

  // The four cases trace as follows: send→send_invoice is right; send→show_order is wrong with the
  // write send_invoice answered; the Declined send is wrong and also answers send_invoice;
  // mail→show_order is wrong but unresolved. That gives 4 cases, 3 wrong and 2 answered with a
  // write.
  const MinerFigures figures =
      reading.Figures({Confirmed("send the invoice", "send_invoice"), Confirmed("send the invoice", "show_order"),
                       Case(FeedbackKind::kDeclined, "send the invoice", ""), Confirmed("mail the invoice", "show_order")},
                      inputs_.Writes);
  EXPECT_EQ(figures, (MinerFigures{4, 3, 2}));
}

TEST_F(VocabularyMinerTest, NoFeedbackGivesTheInputBack) {
  // With no feedback the vocabulary comes back reformatted only: two-space indentation, a trailing
  // newline, keys in input order and 1.0 kept as written. Empty text becomes a document holding
  // just version 1.
  const std::pair<const char*, const char*> rows[] = {
      {"", "{\n  \"version\": 1\n}\n"},
      {R"({"version":1.0,"kin":{"billing":["invoice","bill"]}})",
       "{\n  \"version\": 1.0,\n  \"kin\": {\n    \"billing\": [\n      \"invoice\",\n      \"bill\"\n    ]\n  }\n}\n"},
  };
  for (const auto& [vocabulary, serialised] : rows) {
    SCOPED_TRACE(vocabulary);
    inputs_.Vocabulary = vocabulary;
    const MineResult result = VocabularyMiner::Mine(FeedbackCases(), inputs_);
    EXPECT_EQ(result.Vocabulary, serialised);
    EXPECT_EQ(result.Candidates, 0);
    EXPECT_TRUE(result.Accepted.empty());
    EXPECT_TRUE(result.Unfixed.empty());
    // Default figures mean nothing was counted, neither before nor after.
    EXPECT_EQ(result.TuningBefore, MinerFigures{});
    EXPECT_EQ(result.HeldOutAfter, MinerFigures{});
  }
}

TEST_F(VocabularyMinerTest, ErrorsPassToTheCaller) {
  // A kin group of a single word, which the reader refuses when it reads the vocabulary.
  inputs_.Vocabulary = R"({"version":1,"kin":{"solo":["solo"]}})";
  EXPECT_THROW(VocabularyMiner::Mine(Feedback({Confirmed("mail the invoice", "send_invoice")}), inputs_), Error);
  inputs_.Vocabulary = "";
  inputs_.Rung = Rung::L3;  // above L1 without a lexicon
  inputs_.Lexicon = nullptr;
  EXPECT_THROW(VocabularyMiner::Mine(Feedback({Confirmed("mail the invoice", "send_invoice")}), inputs_), Error);
  // Default inputs throw even with no feedback, so the inputs are checked before the empty-log
  // early return seen in the previous test.
  MinerInputs none;
  EXPECT_THROW(VocabularyMiner::Mine(FeedbackCases(), none), Error);
}

TEST_F(VocabularyMinerTest, AcceptsRowsWithEnoughSupportThatBreakNothing) {
  const FeedbackCase first = Confirmed("mail the invoice", "send_invoice");
  const FeedbackCase second = Confirmed("please mail an invoice", "send_invoice");
  const FeedbackCase declined = Case(FeedbackKind::kDeclined, "send the invoice", "");
  const FeedbackCase held = Confirmed("mail my invoice", "send_invoice", true);
  struct Row {
    const char* name;
    std::vector<FeedbackCase> cases;
    int min_support;
    std::vector<RatchetCase> corpus;
    std::vector<std::string> accepted;
  };
  // first and second both fail only on "mail", so the single row mail→send fixes both and has
  // support 2. The Declined case cannot be fixed by it, and the held-out case adds no support.
  const Row rows[] = {
      {"two cases fixed by one row", {first, second, declined, held}, 2, {},
       {R"(terms {"agent":"ops","from":"mail","kind":"action","to":"send"} 2)"}},
      {"one case is too few by default", {first}, 2, {}, {}},
      // Rows of equal support are tried in the order of their ordering
      // text: "phrases" before "terms".
      {"one case is enough with a support of 1", {first}, 1, {},
       {R"(phrases {"agent":"ops","canonical":"send invoice","kind":"domain","phrase":"mail the invoice"} 1)"}},
      {"a support of 0 counts as 1", {first}, 0, {},
       {R"(phrases {"agent":"ops","canonical":"send invoice","kind":"domain","phrase":"mail the invoice"} 1)"}},
      {"a corpus case that would break", {first, second}, 2, {Ratchet("mail one invoice", "")}, {}},
      // Unanswered now, and answered wrongly with the row: the gate's
      // forced-wrong limit would refuse the round.
      {"a corpus case left unanswered that would be answered wrongly", {first, second}, 2,
       {Ratchet("mail one invoice", "show_order")}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows whose support is below MinSupport are not tried.
    inputs_.MinSupport = row.min_support;
    inputs_.Corpus = row.corpus;
    // The corpus case "mail one invoice" with an empty label is right now because its turn is
    // unresolved; with mail→send it resolves, so the row breaks it and is refused.
    const MineResult result = VocabularyMiner::Mine(Feedback(row.cases), inputs_);
    EXPECT_EQ(Rows(result.Accepted), row.accepted);
  }
}

TEST_F(VocabularyMinerTest, FiguresBeforeAndAfterAndUnfixedCases) {
  const FeedbackCase first = Confirmed("mail the invoice", "send_invoice");
  const FeedbackCase second = Confirmed("please mail an invoice", "send_invoice");
  const FeedbackCase declined = Case(FeedbackKind::kDeclined, "send the invoice", "");
  const FeedbackCase held = Confirmed("mail my invoice", "send_invoice", true);
  const MineResult result = VocabularyMiner::Mine(Feedback({first, second, declined, held}), inputs_);
  ASSERT_EQ(result.Accepted.size(), 1u);
  // Fixed holds the digests of the fixed cases in ascending order, hence the min and max.
  EXPECT_EQ(result.Accepted[0].Fixed, (std::vector<std::string>{std::min(first.Digest, second.Digest),
                                                                   std::max(first.Digest, second.Digest)}));
  // Before: all three tuning cases are wrong (two unresolved "mail" turns and the Declined
  // "send"), and only the Declined one answers a write. After: only the Declined case is still
  // wrong. The held-out "mail my invoice" goes from wrong to right in the same way.
  EXPECT_EQ(result.TuningBefore, (MinerFigures{3, 3, 1}));
  EXPECT_EQ(result.TuningAfter, (MinerFigures{3, 1, 1}));
  EXPECT_EQ(result.HeldOutBefore, (MinerFigures{1, 1, 0}));
  EXPECT_EQ(result.HeldOutAfter, (MinerFigures{1, 0, 0}));
  ASSERT_EQ(result.Unfixed.size(), 1u);
  EXPECT_EQ(result.Unfixed[0].Kind, FeedbackKind::kDeclined);
  // The returned log keeps every input case, held-out and unfixed ones included.
  EXPECT_EQ(result.Feedback.Cases.size(), 4u);
  // The row's keys come out sorted (agent, from, kind, to), matching the key text in the accepted
  // row.
  EXPECT_EQ(result.Vocabulary,
            "{\n  \"version\": 1,\n  \"terms\": [\n    {\n      \"agent\": \"ops\",\n      \"from\": \"mail\",\n"
            "      \"kind\": \"action\",\n      \"to\": \"send\"\n    }\n  ]\n}\n");
}

// The shortened scoring must decide exactly as reading every case does.
TEST_F(VocabularyMinerTest, ShortenedScoringEqualsReadingEveryCase) {
  // The cases span three tools, a Forbidden, a Declined and a held-out case, so that several
  // candidate rows compete and some reach the same cases.
  const std::vector<FeedbackCase> cases = {
      Confirmed("mail the invoice", "send_invoice"),
      Confirmed("please mail an invoice", "send_invoice"),
      Confirmed("mail the invoices", "send_invoice"),
      Confirmed("fetch the order", "show_order"),
      Confirmed("fetch my order now", "show_order"),
      Confirmed("fetch reports", "list_reports"),
      Case(FeedbackKind::kForbidden, "fetch the invoice", "send_invoice"),
      Case(FeedbackKind::kDeclined, "what happened to the report", ""),
      Confirmed("mail my invoice", "send_invoice", true),
  };
  const std::vector<RatchetCase> corpus = {Ratchet("send the invoice", "send_invoice"),
                                           Ratchet("fetch the report", "list_reports"), Ratchet("hello", "")};
  // Loaded once, since it is a function-local static, and shared by every run of the loop.
  static const LexiconSource fixture =
      LexiconSource::Load((evaluation_test::kData / "lexicon" / "wordnet_fixture.lexicon.json").string());
  // Support 1 and 2 are each tried at L1 without a lexicon and at L3 with the fixture lexicon.
  const std::tuple<int, Rung, const Lexicon*> runs[] = {
      {1, Rung::L1, nullptr}, {2, Rung::L1, nullptr}, {1, Rung::L3, &fixture.Words()}, {2, Rung::L3, &fixture.Words()}};
  for (const auto& [min_support, rung, lexicon] : runs) {
    SCOPED_TRACE(std::to_string(min_support) + " at L" + std::to_string(static_cast<int>(rung)));
    inputs_.MinSupport = min_support;
    inputs_.Rung = rung;
    inputs_.Lexicon = lexicon;
    inputs_.Corpus = corpus;
    const MineResult shortened = VocabularyMiner::Mine(Feedback(cases), inputs_);
    // Turns on full scoring for the reference run only; it is reset right after, so the next
    // iteration's shortened run and later tests are unaffected.
    VocabularyMiner::Testing::ScoreEveryCase(true);
    const MineResult plain = VocabularyMiner::Mine(Feedback(cases), inputs_);
    VocabularyMiner::Testing::ScoreEveryCase(false);
    // Guards against a vacuous pass where both runs accept nothing.
    EXPECT_FALSE(plain.Accepted.empty());
    EXPECT_EQ(Rows(shortened.Accepted), Rows(plain.Accepted));
    // Bounded by both sizes, so a length mismatch already reported above cannot index past either
    // vector.
    for (std::size_t i = 0; i < plain.Accepted.size() && i < shortened.Accepted.size(); ++i)
      EXPECT_EQ(shortened.Accepted[i].Fixed, plain.Accepted[i].Fixed);
    EXPECT_EQ(shortened.Vocabulary, plain.Vocabulary);
    EXPECT_EQ(shortened.Candidates, plain.Candidates);
    EXPECT_EQ(shortened.TuningAfter, plain.TuningAfter);
    EXPECT_EQ(shortened.HeldOutAfter, plain.HeldOutAfter);
    EXPECT_EQ(shortened.Unfixed.size(), plain.Unfixed.size());
  }
}

// On a small log that clusters as an intent log does (each tool's turns
// drawing on a pool of words of its own, so that a row reaches many open
// cases), mining on the reached cases takes, to the byte, what scoring every
// case takes, on one thread and on several.
TEST_F(VocabularyMinerTest, AClusteredLogMinesAsEveryCaseScored) {
  MinerInputs inputs = bench_learning::LogInputs();
  // The log is generated against the shipped reading, with no vocabulary text.
  VocabularyMiner::Reading shipped = VocabularyMiner::Reading::Of(inputs, "");
  constexpr std::size_t kTools = 4;
  const FeedbackCases feedback = FeedbackCases::From(bench_cluster::Log(36, shipped, 61, kTools));
  inputs.Corpus = bench_cluster::Corpus(12, 6161, kTools);
  // Renders one run (the vocabulary plus the accepted, refused and unfixed entries) as a single
  // text, so one string comparison checks everything to the byte.
  const auto mined = [&](bool every_case, int threads) {
    VocabularyMiner::Testing::ScoreEveryCase(every_case);
    inputs.Threads = threads;
    const MineResult result = VocabularyMiner::Mine(feedback, inputs);
    VocabularyMiner::Testing::ScoreEveryCase(false);
    std::string text = result.Vocabulary;
    for (const MinedRow& row : result.Accepted) text += "accepted " + row.Key() + " " + std::to_string(row.Support) + "\n";
    for (const MinedRow& row : result.Refused) text += "refused " + row.Key() + "\n";
    for (const FeedbackCase& labelled : result.Unfixed) text += "unfixed " + labelled.Digest + "\n";
    return std::make_pair(text, result.Accepted.size());
  };
  // Full scoring on one thread is the reference; more than two accepted rows keeps the comparison
  // from being trivial.
  const auto [every, taken] = mined(true, 1);
  EXPECT_GT(taken, 2u);
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " thread(s)");
    EXPECT_EQ(mined(false, threads).first, every);
  }
}

// A trial reading breaks a case where the gates would count it against the
// row: what the ratchet's check over the case refuses, a Forbidden tool now
// named, a write now forced wrongly.
TEST_F(VocabularyMinerTest, ATrialBreaksWhatTheGatesWouldRefuse) {
  // current has no vocabulary, and trial adds only mail→send; the asserts below pin the premise
  // that the trial resolves "mail one invoice" to send_invoice where current leaves it open.
  VocabularyMiner::Reading current = VocabularyMiner::Reading::Of(inputs_, "");
  const char* mail_sends = R"({"version":1,"terms":[{"agent":"ops","from":"mail","kind":"action","to":"send"}]})";
  VocabularyMiner::Reading trial = VocabularyMiner::Reading::Of(inputs_, mail_sends);
  ASSERT_FALSE(current.Answer("ops", "mail one invoice").IsResolved());
  ASSERT_EQ(trial.Answer("ops", "mail one invoice").Tool, "send_invoice");
  ASSERT_TRUE(trial.Answer("ops", "mail one invoice").IsResolved());

  // A case labelled show_order was already wrong, but the trial now answers it with the write
  // send_invoice, so it breaks. Empty-label and clarify cases lose their unresolved answer. "fetch
  // the report" is not changed by the row, so it does not break.
  const std::pair<RatchetCase, bool> ratchet[] = {
      {Ratchet("mail one invoice", "send_invoice"), false},
      {Ratchet("mail one invoice", "show_order"), true},
      {Ratchet("mail one invoice", ""), true},
      {Ratchet("mail one invoice", "send_invoice", true), true},
      {Ratchet("fetch the report", "show_order"), false},
  };
  for (const auto& [labelled, breaks] : ratchet) {
    SCOPED_TRACE("ratchet " + labelled.Query + " " + labelled.Label);
    EXPECT_EQ(VocabularyMiner::Breaks(current, trial, labelled, inputs_.Writes), breaks);
  }
  // The Declined case does not break even though the trial now resolves its turn; the Forbidden
  // case breaks only when the forbidden tool is the one now named.
  const std::pair<FeedbackCase, bool> feedback[] = {
      {Confirmed("mail one invoice", "send_invoice"), false},
      {Confirmed("mail one invoice", "show_order"), true},
      {Confirmed("mail one invoice", ""), true},
      {Case(FeedbackKind::kForbidden, "mail one invoice", "send_invoice"), true},
      {Case(FeedbackKind::kForbidden, "mail one invoice", "show_order"), false},
      {Case(FeedbackKind::kDeclined, "mail one invoice", ""), false},
  };
  for (const auto& [labelled, breaks] : feedback) {
    SCOPED_TRACE(std::string(NameOf(labelled.Kind)) + " " + labelled.Label + labelled.Forbidden);
    EXPECT_EQ(VocabularyMiner::Breaks(current, trial, labelled, inputs_.Writes), breaks);
  }
}

// A tool with a required parameter answers its turns by asking for the
// value: that is what the case asks for, so such tools are learnt.
TEST_F(VocabularyMinerTest, AToolWithARequiredParameterIsLearnt) {
  // Tool 0 is send_invoice here, as the assert on the answer's Tool confirms.
  catalogue_.Tools[0].RequiredParams = {"invoice_id"};
  VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs_, "");
  const Selection& asking = reading.Answer("ops", "send the invoice");
  ASSERT_FALSE(asking.IsResolved());
  ASSERT_EQ(asking.Tool, "send_invoice");
  ASSERT_EQ(asking.Missing, (std::vector<std::string>{"invoice_id"}));
  // The asking answer names send_invoice without resolving: the Confirmed send_invoice case counts
  // as right, while an empty label is wrong because a tool is named.
  const std::pair<FeedbackCase, bool> judged[] = {
      {Confirmed("send the invoice", "send_invoice"), true},
      {Confirmed("send the invoice", "show_order"), false},
      {Confirmed("send the invoice", ""), false},
      {Case(FeedbackKind::kForbidden, "send the invoice", "send_invoice"), false},
      {Case(FeedbackKind::kForbidden, "send the invoice", "show_order"), true},
  };
  for (const auto& [labelled, right] : judged) {
    SCOPED_TRACE(std::string(NameOf(labelled.Kind)) + " " + labelled.Label + labelled.Forbidden);
    EXPECT_EQ(reading.Right(labelled), right);
  }
  EXPECT_TRUE(reading.Right(Ratchet("send the invoice", "send_invoice")));

  const FeedbackCase first = Confirmed("mail the invoice", "send_invoice");
  const FeedbackCase second = Confirmed("please mail an invoice", "send_invoice");
  // Mining still learns mail→send. The figures before are {2,2,0}: both "mail" turns are wrong but
  // unresolved, so no write is answered.
  const MineResult result = VocabularyMiner::Mine(Feedback({first, second}), inputs_);
  EXPECT_EQ(Rows(result.Accepted),
            (std::vector<std::string>{R"(terms {"agent":"ops","from":"mail","kind":"action","to":"send"} 2)"}));
  EXPECT_EQ(result.TuningBefore, (MinerFigures{2, 2, 0}));
  EXPECT_EQ(result.TuningAfter, (MinerFigures{2, 0, 0}));
}

TEST_F(VocabularyMinerTest, ScoreOfARefusedTrialIsBroken) {
  const std::string vocabulary = R"({"version":1,"kin":{"g":["bill","invoice"]}})";
  inputs_.Vocabulary = vocabulary;
  VocabularyMiner::Reading current = VocabularyMiner::Reading::Of(inputs_, vocabulary);
  // The parsed document the trial row would be added to.
  const JsonNode document = VocabularyMiner::ParseClient(vocabulary);
  // Removing bill leaves no group: the reader takes that; a kin row of one
  // word it refuses.
  MinedRow solo;
  solo.Class = "kin";
  solo.Row = R"({"words":["solo"]})";
  // The row, the parsed document, the current reading and the inputs, one tuning case, and an
  // empty second case list.
  const VocabularyMiner::Scored scored =
      VocabularyMiner::Score(solo, document, current, inputs_, {Confirmed("mail the invoice", "send_invoice")}, {});
  // A refused trial gets the largest int as Broken instead of a count, with no support and nothing
  // fixed.
  EXPECT_EQ(scored.Broken, 2147483647);
  EXPECT_EQ(scored.Support, 0);
  EXPECT_TRUE(scored.Fixed.empty());
}

}  // namespace
}  // namespace kiv
