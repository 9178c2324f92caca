// Mining on several threads gives what mining on one gives. Also built into
// the concurrency test program, so that ThreadSanitizer watches the support
// pass's workers share the first reading.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "plan/authoring/auto_apply.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "tests/plan/authoring/three_tools.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

class VocabularyMinerThreadsTest : public testing_authoring::ThreeTools {
 protected:
  VocabularyMinerThreadsTest() { inputs_.Writes = {"send_invoice"}; }
  ~VocabularyMinerThreadsTest() override {
    VocabularyMiner::Testing::Threads(0);
    VocabularyMiner::Testing::ScoreEveryCase(false);
  }
  // The ledger of the run on `threads` workers (the inputs' count), with no
  // gates, and the rows it refused.
  std::string Mined(const FeedbackCases& feedback, int threads, bool every_case) {
    inputs_.Threads = threads;
    VocabularyMiner::Testing::ScoreEveryCase(every_case);
    const MineResult mined = VocabularyMiner::Mine(feedback, inputs_);
    std::string text = AutoApply::Ledger(mined, {}, inputs_, std::nullopt, false);
    for (const MinedRow& row : mined.Refused) text += "refused " + row.Class + " " + row.Row + "\n";
    text += "accepted " + std::to_string(mined.Accepted.size()) + "\n";
    return text;
  }
  // A log of twelve Confirmed cases over the three tools, a Forbidden, a
  // Declined and a held-out one, and a corpus case that no row may break.
  FeedbackCases ThreeToolLog() {
    FeedbackCases feedback;
    feedback.Cases = {
        Case(FeedbackKind::kConfirmed, "mail the invoice", "send_invoice"),
        Case(FeedbackKind::kConfirmed, "please mail an invoice", "send_invoice"),
        Case(FeedbackKind::kConfirmed, "mail the invoices", "send_invoice"),
        Case(FeedbackKind::kConfirmed, "dispatch my bill", "send_invoice"),
        Case(FeedbackKind::kConfirmed, "dispatch the bill today", "send_invoice"),
        Case(FeedbackKind::kConfirmed, "fetch the order", "show_order"),
        Case(FeedbackKind::kConfirmed, "fetch my order now", "show_order"),
        Case(FeedbackKind::kConfirmed, "display my purchase", "show_order"),
        Case(FeedbackKind::kConfirmed, "display the purchase please", "show_order"),
        Case(FeedbackKind::kConfirmed, "fetch reports", "list_reports"),
        Case(FeedbackKind::kConfirmed, "enumerate the summaries", "list_reports"),
        Case(FeedbackKind::kConfirmed, "enumerate summaries for me", "list_reports"),
        Case(FeedbackKind::kForbidden, "fetch the invoice", "send_invoice"),
        Case(FeedbackKind::kDeclined, "what happened to the report", ""),
        Case(FeedbackKind::kConfirmed, "mail my invoice", "send_invoice", true),
    };
    RatchetCase sent;
    sent.Id = "sent";
    sent.Agent = "ops";
    sent.Query = "send the invoice";
    sent.Label = "send_invoice";
    inputs_.Corpus = {sent};
    return feedback;
  }
};

// Each run mines the same log on one thread and on several, scoring only the
// cases a row reaches and scoring every case, at L1 without a lexicon
// (trials copy the first reading's term table) and at L3 with one (each trial
// builds its own).
TEST_F(VocabularyMinerThreadsTest, SeveralThreadsMineWhatOneMines) {
  const FeedbackCases feedback = ThreeToolLog();
  static const LexiconSource fixture =
      LexiconSource::Load((evaluation_test::kData / "lexicon" / "wordnet_fixture.lexicon.json").string());
  const std::tuple<Rung, const Lexicon*, bool> runs[] = {{Rung::L1, nullptr, false},
                                                         {Rung::L1, nullptr, true},
                                                         {Rung::L3, &fixture.Words(), false},
                                                         {Rung::L3, &fixture.Words(), true}};
  for (const auto& [rung, lexicon, every_case] : runs) {
    SCOPED_TRACE("L" + std::to_string(static_cast<int>(rung)) + (every_case ? ", every case" : ""));
    inputs_.Rung = rung;
    inputs_.Lexicon = lexicon;
    inputs_.MinSupport = 2;
    const std::string one = Mined(feedback, 1, every_case);
    EXPECT_EQ(one.find("accepted 0\n"), std::string::npos) << one;
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      EXPECT_EQ(Mined(feedback, threads, every_case), one);
    }
  }
}

// Where several rows fix the same cases, each is fit to take against the
// reading before any is taken, and threads judge them at once; only the
// first in rank may be taken, the others being judged again against the
// reading with it (where they fix nothing more). A held-out case sharing its
// agent and turn with a tuning and a corpus case drops their answers at each
// row taken, also where the row cannot change them: they are read again
// before the threads share the reading.
TEST_F(VocabularyMinerThreadsTest, RowsFitAgainstAnEarlierReadingAreJudgedAgain) {
  FeedbackCases feedback;
  feedback.Cases = {
      Case(FeedbackKind::kConfirmed, "mail the invoice", "send_invoice"),
      Case(FeedbackKind::kConfirmed, "mail an invoice", "send_invoice"),
      Case(FeedbackKind::kConfirmed, "mail my invoice", "send_invoice"),
      Case(FeedbackKind::kConfirmed, "please mail the invoice", "send_invoice"),
      Case(FeedbackKind::kConfirmed, "enumerate the summaries", "list_reports"),
      Case(FeedbackKind::kConfirmed, "enumerate summaries", "list_reports"),
      Case(FeedbackKind::kConfirmed, "enumerate my summaries", "list_reports"),
      Case(FeedbackKind::kConfirmed, "enumerate my summaries", "list_reports", true),
  };
  RatchetCase beside;
  beside.Id = "beside";
  beside.Agent = "ops";
  beside.Query = "enumerate my summaries";
  beside.Label = "list_reports";
  inputs_.Corpus = {beside};
  inputs_.Rung = Rung::L1;
  inputs_.MinSupport = 2;
  const std::string every = Mined(feedback, 1, true);
  const std::string one = Mined(feedback, 1, false);
  EXPECT_EQ(one, every);
  EXPECT_EQ(one.find("accepted 0\n"), std::string::npos) << one;
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(Mined(feedback, threads, false), one);
  }
}

// A run told its progress mines what a run told nothing mines, on one
// thread and on several, reading only the cases a row reaches and reading
// every case. The function is never called twice at once; each stage is told
// from 0, its count never falls, and its last count is its total.
TEST_F(VocabularyMinerThreadsTest, ProgressIsToldAndChangesNoRow) {
  const FeedbackCases feedback = ThreeToolLog();
  inputs_.MinSupport = 2;
  for (const int threads : {1, 4}) {
    for (const bool every_case : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " thread(s)" + (every_case ? ", every case" : ""));
      inputs_.Progress = nullptr;
      const std::string quiet = Mined(feedback, threads, every_case);
      ASSERT_EQ(quiet.find("accepted 0\n"), std::string::npos) << quiet;

      std::vector<ProgressStep> steps;
      std::vector<std::string> stages;  // owned copies: a step's stage is a view
      std::vector<std::string> details;
      std::atomic<int> inside{0};
      std::atomic<bool> overlapped{false};
      inputs_.Progress = [&](const ProgressStep& step) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        stages.emplace_back(step.Stage);
        details.emplace_back(step.Detail);
        steps.push_back(step);
        inside.fetch_sub(1);
      };
      EXPECT_EQ(Mined(feedback, threads, every_case), quiet);
      inputs_.Progress = nullptr;
      EXPECT_FALSE(overlapped.load());

      std::vector<std::string> order;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool begins = i == 0 || stages[i] != stages[i - 1];
        const bool ends = i + 1 == steps.size() || stages[i + 1] != stages[i];
        SCOPED_TRACE(stages[i] + " " + std::to_string(steps[i].Done) + " of " + std::to_string(steps[i].Total));
        if (begins) {
          order.push_back(stages[i]);
          EXPECT_EQ(steps[i].Done, 0u);
        } else {
          EXPECT_GE(steps[i].Done, steps[i - 1].Done);
          EXPECT_EQ(steps[i].Total, steps[i - 1].Total);
          EXPECT_GE(steps[i].Seconds, steps[i - 1].Seconds);
        }
        EXPECT_LE(steps[i].Done, steps[i].Total);
        // Judging tells the rows taken so far, from none to all it took;
        // no other stage tells a detail.
        if (stages[i] != "judging rows") {
          EXPECT_EQ(details[i], "");
        } else if (begins) {
          EXPECT_EQ(details[i], "0 row(s) taken");
        } else {
          EXPECT_GE(std::stoi(details[i]), std::stoi(details[i - 1]));
        }
        if (ends) {
          EXPECT_EQ(steps[i].Done, steps[i].Total);
          if (stages[i] == "judging rows") {
            EXPECT_NE(quiet.find("accepted " + details[i].substr(0, details[i].find(' ')) + "\n"), std::string::npos)
                << details[i];
          }
        }
      }
      std::vector<std::string> expected = {"generating candidates", "scoring candidates", "judging rows"};
      if (!every_case) expected.insert(expected.begin(), "reading answers");
      EXPECT_EQ(order, expected);
    }
  }
}

}  // namespace
}  // namespace kiv
