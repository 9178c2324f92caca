#include "plan/authoring/miner_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plan/authoring/auto_apply.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/selection/reader.h"
#include "tests/plan/authoring/three_tools.h"

namespace kiv {
namespace {

using VocabularyMiner::Reach;

class ThreeToolsReach : public testing_authoring::ThreeTools {};

// The turns a vocabulary change must reach (the reader may read them
// differently), and turns it must leave alone so the trial readings stay
// few.
TEST(MinerReachTest, ReachesTheTurnsAChangedWordCanTouch) {
  struct Row {
    const char* name;
    const char* current;
    const char* trial;
    std::vector<std::string> reached;
    std::vector<std::string> left;
  };
  const Row rows[] = {
      {"a new kin group: the word, its forms, its slips, run together or split",
       R"({"version":1})",
       R"({"version":1,"kin":{"bill":["bill","invoice"]}})",
       {"send the bills", "send teh biill now", "mail the invoce", "sendbill please", "send the in voice",
        "mail the INVOICES"},
       // A word of three units is never read as a slip.
       {"show the order", "list reports", "send teh bil now"}},
      {"a word added to a group reaches the group's other words",
       R"({"version":1,"kin":{"g":["bill","invoice"]}})",
       R"({"version":1,"kin":{"g":["bill","invoice","receipt"]}})",
       {"mail the receipt", "mail the invoice", "mail the bill"},
       {"show the order"}},
      {"a term row: its word, slipped; not a word another row rewrites into it (never rewritten again)",
       R"({"version":1,"terms":[{"agent":"*","from":"post","kind":"action","to":"mail"}]})",
       R"({"version":1,"terms":[{"agent":"*","from":"post","kind":"action","to":"mail"},)"
       R"({"agent":"*","from":"mail","kind":"action","to":"send"}]})",
       {"mail it", "please mial it"},
       {"show the order", "post the invoice", "send it"}},
      {"a phrase row: only the turns holding every word of its phrase",
       R"({"version":1})",
       R"({"version":1,"phrases":[{"agent":"*","canonical":"send invoice","kind":"domain","phrase":"bill them"}]})",
       {"bill them now", "them bills", "Bill THEM"},
       {"list reports", "them again", "bill me", "send invoice"}},
      {"a term row removed before others: the rows after it, moved, with it",
       R"({"version":1,"terms":[{"agent":"*","from":"post","kind":"action","to":"mail"},)"
       R"({"agent":"*","from":"grab","kind":"action","to":"fetch"}]})",
       R"({"version":1,"terms":[{"agent":"*","from":"grab","kind":"action","to":"fetch"}]})",
       {"post it", "grab it"},
       {"mail it", "fetch it"}},
      {"a noun the summarise idiom inserts: every turn with its cue",
       R"({"version":1})",
       R"({"version":1,"idioms":{"summarise":{"nouns":["order"]}}})",
       {"summarise the week", "recap it", "show the order"},
       {}},
      {"a word of an idiom read word by word: only that word",
       R"({"version":1})",
       R"({"version":1,"idioms":{"container":{"nouns":["crate"]}}})",
       {"a crate of orders", "crates of orders"},
       {"show the order", "list reports"}},
      {"a change outside the lists a row writes reaches every turn",
       R"({"version":1})",
       R"({"version":1,"wanting":["crave"]})",
       {"show the order", "list reports"},
       {}},
      // A turn the reader finds nothing in is read again as "show" and the
      // turn: a row that reads "show" differently reaches every turn.
      {"a term row from the reading verb: every turn",
       R"({"version":1})",
       R"({"version":1,"terms":[{"agent":"*","from":"show","kind":"action","to":"list"}]})",
       {"the order", "list reports", "give the buyer 320"},
       {}},
      {"a phrase opening with the reading verb: the turns holding its other words",
       R"({"version":1})",
       R"({"version":1,"phrases":[{"agent":"*","canonical":"send invoice","kind":"domain","phrase":"show the bills"}]})",
       {"the bills", "the bills due", "bills for the month"},
       {"bills due", "show my bills", "list reports"}},
      {"a kin group taking the reading verb: every turn",
       R"({"version":1})",
       R"({"version":1,"kin":{"display":["display","show"]}})",
       {"the order", "list reports"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto current = HostVocabulary::Parse(row.current);
    const auto trial = HostVocabulary::Parse(row.trial);
    std::vector<std::string_view> turns(row.reached.begin(), row.reached.end());
    turns.insert(turns.end(), row.left.begin(), row.left.end());
    Reach reach(turns, current->Reader());
    reach.Rebase(*current);
    const std::vector<std::uint32_t> reached = reach.Of(*current, *trial);
    for (std::uint32_t c = 0; c < turns.size(); ++c) {
      SCOPED_TRACE(std::string(turns[c]));
      EXPECT_EQ(std::binary_search(reached.begin(), reached.end(), c), c < row.reached.size());
    }
  }
}

// Without the term table every word of a changed kin group is changed; with
// it, a word that names no term the tools declare changes only its own
// turns, as the group's other words are read as the same declared terms.
TEST_F(ThreeToolsReach, AKinWordReachesItsGroupOnlyWhenItNamesADeclaredTerm) {
  struct Row {
    const char* name;
    const char* trial;
    std::vector<std::string> reached;
    std::vector<std::string> left;
  };
  const char* current = R"({"version":1,"kin":{"bill":["bill","receipt"]}})";
  const Row rows[] = {
      {"a word no tool declares", R"({"version":1,"kin":{"bill":["bill","receipt","voucher"]}})",
       {"mail the voucher", "two vouchers"},
       {"mail the bill", "a receipt", "send the order"}},
      {"a declared word", R"({"version":1,"kin":{"bill":["bill","receipt","invoice"]}})",
       {"mail the bill", "a receipt", "send invoices"},
       {"send the order"}},
      {"a new group of undeclared words", R"({"version":1,"kin":{"bill":["bill","receipt"],"memo":["memo","note"]}})",
       {"a memo", "take notes"},
       {"mail the bill", "a receipt"}},
  };
  const VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs_, current);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto trial = HostVocabulary::Parse(row.trial);
    std::vector<std::string_view> turns(row.reached.begin(), row.reached.end());
    turns.insert(turns.end(), row.left.begin(), row.left.end());
    Reach reach(turns, reading.Host().Reader(), &reading.Table());
    reach.Rebase(reading.Host());
    const std::vector<std::uint32_t> reached = reach.Of(reading.Host(), *trial);
    for (std::uint32_t c = 0; c < turns.size(); ++c) {
      SCOPED_TRACE(std::string(turns[c]));
      EXPECT_EQ(std::binary_search(reached.begin(), reached.end(), c), c < row.reached.size());
    }
  }
}

// Mining with trial readings of the reached cases only must give the same
// run, to the byte, as reading every case with every trial.
class MinerReachRunTest : public testing_authoring::ThreeTools {
 protected:
  static FeedbackCase Confirmed(std::string turn, std::string tool, bool held_out = false) {
    return Case(FeedbackKind::kConfirmed, std::move(turn), std::move(tool), held_out);
  }
  static RatchetCase Ratchet(std::string query, std::string label) {
    RatchetCase labelled;
    labelled.Id = query;
    labelled.Agent = "ops";
    labelled.Query = std::move(query);
    labelled.Label = std::move(label);
    return labelled;
  }
  std::string Ledger(const FeedbackCases& feedback) {
    const MineResult result = VocabularyMiner::Mine(feedback, inputs_);
    std::string text = AutoApply::Ledger(result, {}, inputs_, std::nullopt, false);
    for (const MinedRow& row : result.Refused) text += "refused " + row.Key() + "\n";
    for (const FeedbackCase& labelled : result.Unfixed) text += "unfixed " + labelled.Digest + "\n";
    accepted_ = result.Accepted.size();
    return text;
  }
  // A run: the client vocabulary, the least support and the corpus.
  struct Row {
    const char* name;
    const char* vocabulary;
    int min_support;
    std::vector<RatchetCase> corpus;
  };
  // Mines `feedback` under `row` reading the reached cases, then every case:
  // the same ledger, with some row accepted.
  void ExpectTheSameLedger(const FeedbackCases& feedback, const Row& row) {
    SCOPED_TRACE(row.name);
    inputs_.Vocabulary = row.vocabulary;
    inputs_.MinSupport = row.min_support;
    inputs_.Corpus = row.corpus;
    const std::string reached = Ledger(feedback);
    EXPECT_GT(accepted_, 0u);
    VocabularyMiner::Testing::ScoreEveryCase(true);
    const std::string every = Ledger(feedback);
    VocabularyMiner::Testing::ScoreEveryCase(false);
    EXPECT_EQ(reached, every);
  }
  std::size_t accepted_ = 0;
};

TEST_F(MinerReachRunTest, ReadingTheReachedCasesGivesTheSameLedger) {
  FeedbackCases feedback;
  feedback.Cases = {
      Confirmed("mail the invoice", "send_invoice"),
      Confirmed("please mail an invoice", "send_invoice"),
      Confirmed("mial the invoice", "send_invoice"),
      Confirmed("send the bills", "send_invoice"),
      Confirmed("send my bills now", "send_invoice"),
      Confirmed("sendbills today", "send_invoice"),
      Confirmed("fetch the order", "show_order"),
      Confirmed("fetch my order now", "show_order"),
      Confirmed("fetch orders please", "show_order"),
      Confirmed("fetch reports", "list_reports"),
      Confirmed("recap the reports", "list_reports"),
      Confirmed("summarise the reports", "list_reports"),
      Confirmed("what happened to the report", "list_reports"),
      Confirmed("what happened to the order", "show_order"),
      Confirmed("which orders", ""),
      Case(FeedbackKind::kForbidden, "fetch the invoice", "send_invoice"),
      Case(FeedbackKind::kForbidden, "grab the invoice", "send_invoice"),
      Case(FeedbackKind::kForbidden, "grab a report", "list_reports"),
      Case(FeedbackKind::kDeclined, "how is the order doing", ""),
      Confirmed("mail my invoice", "send_invoice", true),
      Confirmed("fetch the orders", "show_order", true),
  };
  const Row rows[] = {
      {"from no vocabulary", "", 2, {}},
      {"every row of one case", "", 1, {}},
      {"a corpus that some rows break", "", 1,
       {Ratchet("send the invoice", "send_invoice"), Ratchet("fetch the report", ""), Ratchet("mail it", "")}},
      {"a vocabulary with words to remove", R"({"version":1,"kin":{"grab":["grab","fetch"]},)"
       R"("terms":[{"agent":"*","from":"grab","kind":"action","to":"show"}]})", 1,
       {Ratchet("show the order", "show_order")}},
  };
  for (const Row& row : rows) ExpectTheSameLedger(feedback, row);
}

// Turns that name no action are read again as noun phrases after the
// reading verb, so rows about that verb, and kin groups the tools' terms
// join, reach turns that do not hold their words.
TEST_F(MinerReachRunTest, NounPhrasesAndKinGroupsGiveTheSameLedger) {
  FeedbackCases feedback;
  feedback.Cases = {
      Confirmed("the invoices", "send_invoice"),
      Confirmed("invoices please", "send_invoice"),
      Confirmed("the bills", "send_invoice"),
      Confirmed("my bills", "send_invoice"),
      Confirmed("the reports", "list_reports"),
      Confirmed("reports", "list_reports"),
      Confirmed("show me the reports", "list_reports"),
      Confirmed("show my reports", "list_reports"),
      Confirmed("display the reports", "list_reports"),
      Confirmed("display my reports", "list_reports"),
      Confirmed("the receipts", "show_order"),
      Confirmed("receipts", "show_order"),
      Confirmed("the orders", "show_order"),
      Confirmed("vouchers", "send_invoice"),
      Confirmed("the vouchers", "send_invoice"),
      Case(FeedbackKind::kForbidden, "the orders please", "send_invoice"),
      Confirmed("the bills", "send_invoice", true),
  };
  const Row rows[] = {
      {"from no vocabulary", "", 1, {Ratchet("the orders", "show_order"), Ratchet("show the order", "show_order")}},
      {"over kin groups", R"({"version":1,"kin":{"bill":["bill","voucher"],"receipt":["receipt","order"]}})", 1,
       {Ratchet("the order", "show_order"), Ratchet("a bill", "")}},
      {"a row of the reading verb in use",
       R"({"version":1,"terms":[{"agent":"*","from":"show","kind":"action","to":"list"}]})", 1,
       {Ratchet("the reports", "list_reports")}},
  };
  for (const Row& row : rows) ExpectTheSameLedger(feedback, row);
}

}  // namespace
}  // namespace kiv
