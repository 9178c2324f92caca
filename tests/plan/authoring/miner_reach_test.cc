#include "plan/authoring/miner_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plan/authoring/auto_apply.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/authoring/vocabulary_miner_testing.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "tests/plan/authoring/three_tools.h"

namespace kiv {
namespace {

using VocabularyMiner::Reach;

class ThreeToolsReach : public testing_authoring::ThreeTools {};

// A change from one vocabulary to another, the turns it must reach and
// those it must leave.
struct ReachRow {
  const char* name;
  const char* current;
  const char* trial;
  std::vector<std::string> reached;
  std::vector<std::string> left;
};

// The turns a vocabulary change must reach (the reader may read them
// differently), and turns it must leave alone so the trial readings stay
// few.
TEST(MinerReachTest, ReachesTheTurnsAChangedWordCanTouch) {
  const ReachRow rows[] = {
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
      {"a question form changed in place reaches every turn",
       R"({"version":1,"question_forms":[{"canonical":"list","phrase":"what are"}]})",
       R"({"version":1,"question_forms":[{"canonical":"show","phrase":"what are"}]})",
       {"show the order", "list reports"},
       {}},
      {"a question form's phrase changed in place reaches every turn",
       R"({"version":1,"question_forms":[{"canonical":"list","phrase":"what are"}]})",
       R"({"version":1,"question_forms":[{"canonical":"list","phrase":"which are"}]})",
       {"show the order", "list reports"},
       {}},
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
      // Words of kin groups, idioms and phrasal verbs are ordinary words,
      // whatever they spell: a row kind's name too.
      {"kin words spelt like row kinds",
       R"({"version":1})",
       R"({"version":1,"kin":{"question":["question","action","term"]}})",
       {"a question", "two actions", "the term ends", "send the questions"},
       {"list reports", "show the order"}},
      {"idiom and phrasal words spelt like row kinds",
       R"({"version":1})",
       R"({"version":1,"idioms":{"container":{"nouns":["domain","framing"]}},)"
       R"("phrasal":[{"particle":"over","reads_as":"list","verb":"passive"}]})",
       {"a domain of orders", "the framing of reports", "passive it over"},
       {"show the order"}},
      // The reader ends a word at white space past ASCII as at a space: a
      // short word after it is a word of its own.
      {"a word after white space past ASCII",
       R"({"version":1})",
       R"({"version":1,"kin":{"tv":["tv","box"]}})",
       {"a\u00A0tv", "a\u2009tv", "a\u202Ftv", "a\u3000tv", "a\u2028tv", "a\u0085tv", "a\u1680tv",
        "a,tv"},
       {"atv", "list reports"}},
  };
  for (const ReachRow& row : rows) {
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

// Where each case's declared terms are known, a kin group's declared word,
// a phrasal verb and an idiom list read after a cue reach fewer turns. Each
// row's turns: those it must reach and those it must leave, each turn of an
// agent ("desk:" sees list_reports alone, the others are ops's). Whatever
// the row, a turn the trial answers differently is reached.
TEST_F(ThreeToolsReach, DeclaredTermsNarrowTheReach) {
  catalogue_.Visible["desk"] = {"list_reports"};
  const ReachRow rows[] = {
      {"a term row: the turns holding its word as typed",
       R"({"version":1})",
       R"({"version":1,"terms":[{"agent":"*","from":"mail","kind":"action","to":"send"}]})",
       {"mail it", "please MAIL the invoice"},
       {"please mial it", "send the invoice", "desk:list reports"}},
      {"a phrase row: the turns holding every word of its phrase as typed",
       R"({"version":1})",
       R"({"version":1,"phrases":[{"agent":"*","canonical":"send invoice","kind":"domain","phrase":"bill them"}]})",
       {"bill them now", "Bill THEM"},
       {"bil them", "bill me", "list reports"}},
      {"a new group of a word and a declared noun: the word, and the noun where it is not declared",
       R"({"version":1})",
       R"({"version":1,"kin":{"crate":["crate","order"]}})",
       {"send the crate", "crates please", "desk:my orders", "desk:the order"},
       {"show the order", "my orders", "list reports", "desk:list reports"}},
      {"a word added to a group with a declared word: the words naming nothing declared",
       R"({"version":1,"kin":{"box":["box","order"]}})",
       R"({"version":1,"kin":{"box":["box","order","crate"]}})",
       {"a crate", "send crates"},
       // Read as a kin word where ops's tools do not declare it, but as
       // the group's declared words, among which the new word is not.
       {"show the order", "desk:list reports", "desk:the order"}},
      {"a phrasal verb: its verb, and its particle where no declared term is named",
       R"({"version":1})",
       R"({"version":1,"phrasal":[{"particle":"up","reads_as":"send","verb":"wrap"}]})",
       {"wrap up the invoice", "wrap it", "pick up the order"},
       {"send the invoice", "show the order", "desk:list reports"}},
      {"a how-doing word: the turns holding it and how",
       R"({"version":1})",
       R"({"version":1,"idioms":{"how_doing":{"words":["doing","going","looking","shaping"]}}})",
       {"how is the order shaping", "how are reports shaping up"},
       {"the order is shaping", "show the order", "how are you"}},
      // The reader reads the idioms after the rows have rewritten the turn.
      {"a how-doing word: the turns a phrase row rewrites into holding how",
       R"({"version":1,"phrases":[{"agent":"*","canonical":"how is the order","kind":"domain",)"
       R"("phrase":"news about order"}]})",
       R"({"version":1,"phrases":[{"agent":"*","canonical":"how is the order","kind":"domain",)"
       R"("phrase":"news about order"}],"idioms":{"how_doing":{"words":["shaping"]}}})",
       {"news about order shaping", "Shaping? news about order", "how is the report shaping"},
       {"news about shaping", "order shaping", "news on order shaping", "news about order"}},
      {"an is-right filler: the turns a term row rewrites into holding is",
       R"({"version":1,"terms":[{"agent":"*","from":"iz","kind":"term","to":"is"}]})",
       R"({"version":1,"terms":[{"agent":"*","from":"iz","kind":"term","to":"is"}],)"
       R"("idioms":{"is_right":{"fillers":["seem"]}}})",
       {"iz the order seem right", "are reports seem fine"},
       {"the order seem right", "seem the invoice"}},
      {"a relation verb: the turns a question row rewrites into holding which",
       R"({"version":1,"question_forms":[{"canonical":"which orders","phrase":"list of orders"}]})",
       R"({"version":1,"question_forms":[{"canonical":"which orders","phrase":"list of orders"}],)"
       R"("idioms":{"relation":{"verbs":["hold"]}}})",
       {"list of orders hold reports", "what reports hold orders"},
       {"orders hold reports", "list orders hold reports", "hold the order"}},
      {"an is-right adjective: the turns holding it and a judging opener",
       R"({"version":1})",
       R"({"version":1,"idioms":{"is_right":{"adjectives":["right","correct","valid","wrong","fine"]}}})",
       {"is the invoice fine", "are reports fine"},
       {"fine reports", "show the order"}},
      {"a relation verb: the turns holding it and which or what",
       R"({"version":1})",
       R"({"version":1,"idioms":{"relation":{"verbs":["use","hold"]}}})",
       {"which orders does the report hold", "what reports do orders hold"},
       // A list a vocabulary gives is added to the default's, so "cite"
       // stays.
       {"hold the order", "show the order", "which orders do reports cite"}},
      {"a how-doing noun after a declared one: for ops, the first declared noun is unchanged",
       R"({"version":1,"idioms":{"how_doing":{"nouns":["status","order"]}}})",
       R"({"version":1,"idioms":{"how_doing":{"nouns":["status","order","report"]}}})",
       {},
       {"how is the order doing", "how are reports doing", "list report"}},
      {"the same noun where desk asks too: its first declared noun is new",
       R"({"version":1,"idioms":{"how_doing":{"nouns":["status","order"]}}})",
       R"({"version":1,"idioms":{"how_doing":{"nouns":["status","order","report"]}}})",
       {"how is the order doing", "desk:how are reports doing", "list report"},
       {"show the order"}},
  };
  for (const ReachRow& row : rows) {
    SCOPED_TRACE(row.name);
    VocabularyMiner::Reading current = VocabularyMiner::Reading::Of(inputs_, row.current);
    VocabularyMiner::Reading trial = VocabularyMiner::Reading::Of(inputs_, row.trial);
    std::vector<std::string> written(row.reached.begin(), row.reached.end());
    written.insert(written.end(), row.left.begin(), row.left.end());
    std::vector<std::string_view> turns;
    std::vector<std::string> agents;
    std::vector<const OrdinalSet*> declared;
    for (const std::string& text : written) {
      const bool desk = text.starts_with("desk:");
      agents.push_back(desk ? "desk" : "ops");
      turns.push_back(std::string_view(text).substr(desk ? 5 : 0));
      declared.push_back(&current.Declared(agents.back()));
    }
    Reach reach(turns, current.Host().Reader(), &current.Table(), declared);
    reach.Rebase(current.Host());
    const std::vector<std::uint32_t> reached = reach.Of(current.Host(), trial.Host());
    for (std::uint32_t c = 0; c < turns.size(); ++c) {
      SCOPED_TRACE(written[c]);
      const bool in_reach = std::binary_search(reached.begin(), reached.end(), c);
      EXPECT_EQ(in_reach, c < row.reached.size());
      const Selection& was = current.Answer(agents[c], turns[c]);
      const Selection& now = trial.Answer(agents[c], turns[c]);
      const bool alike = was.Tool == now.Tool && was.Candidates == now.Candidates &&
                         was.Outcome() == now.Outcome() && was.Arguments == now.Arguments;
      EXPECT_TRUE(alike || in_reach) << "answered differently but not reached";
    }
  }
}

// Scores each candidate row of the tuning cases that the inputs' vocabulary
// answers wrongly, reading the cases the miner's reach takes in and then
// every case: the same support, cases fixed and cases broken. Returns the
// rows that break a case.
int ExpectScoresAlike(const FeedbackCases& feedback, const MinerInputs& inputs) {
  const JsonNode document = VocabularyMiner::ParseClient(inputs.Vocabulary);
  VocabularyMiner::Reading current = VocabularyMiner::Reading::Of(inputs, VocabularyMiner::Serialise(document));
  std::vector<FeedbackCase> tuning;
  for (const FeedbackCase& labelled : feedback.Cases)
    if (!labelled.HeldOut) tuning.push_back(labelled);
  std::vector<MinedRow> candidates;
  std::set<std::string> keys;
  for (const FeedbackCase& labelled : tuning)
    if (!current.Right(labelled))
      VocabularyMiner::Generate(labelled, current, document, tuning, [&](MinedRow candidate) {
        if (keys.insert(candidate.Key()).second) candidates.push_back(std::move(candidate));
      });
  // The tuning turns, then the corpus, each with its agent's declared terms.
  std::vector<std::string_view> turns;
  std::vector<const OrdinalSet*> declared;
  for (const FeedbackCase& labelled : tuning) {
    turns.push_back(labelled.Turn);
    declared.push_back(&current.Declared(labelled.Agent));
  }
  for (const RatchetCase& labelled : inputs.Corpus) {
    turns.push_back(labelled.Query);
    declared.push_back(&current.Declared(labelled.Agent));
  }
  Reach reach(turns, current.Host().Reader(), &current.Table(), declared);
  reach.Rebase(current.Host());
  int breaking = 0;
  for (const MinedRow& candidate : candidates) {
    SCOPED_TRACE(candidate.Ordering());
    const VocabularyMiner::Scored reached = VocabularyMiner::Score(
        candidate, document, current, inputs, tuning, inputs.Corpus, VocabularyMiner::ScoreDepth::kFull, &reach);
    const VocabularyMiner::Scored every =
        VocabularyMiner::Score(candidate, document, current, inputs, tuning, inputs.Corpus);
    EXPECT_EQ(reached.Fixed, every.Fixed);
    EXPECT_EQ(reached.Support, every.Support);
    EXPECT_EQ(reached.Broken, every.Broken);
    if (every.Broken > 0 && every.Broken < std::numeric_limits<std::int32_t>::max()) ++breaking;
  }
  return breaking;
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
  // ExpectScoresAlike with `row`'s vocabulary, least support and corpus.
  int ExpectTheSameScores(const FeedbackCases& feedback, const Row& row) {
    SCOPED_TRACE(row.name);
    inputs_.Vocabulary = row.vocabulary;
    inputs_.MinSupport = row.min_support;
    inputs_.Corpus = row.corpus;
    return ExpectScoresAlike(feedback, inputs_);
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

// Words of kin groups, idioms and phrasal verbs spelt like the kinds of rows
// ("action", "term", "domain", "framing", "passive", "question"), and turns
// whose words are parted by white space past ASCII (no-break, thin,
// narrow no-break, ideographic), which the reader parts as at a space.
TEST_F(MinerReachRunTest, KindNamedWordsAndWideSpacesGiveTheSameScoresAndLedger) {
  FeedbackCases feedback;
  feedback.Cases = {
      Confirmed("send the action", "send_invoice"),
      Confirmed("send an\u00A0action", "send_invoice"),
      Confirmed("a\u00A0tv", "show_order"),
      Confirmed("the\u2009tv", "show_order"),
      Confirmed("my\u3000tv please", "show_order"),
      Confirmed("the question", "list_reports"),
      Confirmed("a\u202Fquestion", "list_reports"),
      Confirmed("list the\u00A0terms", "list_reports"),
      Confirmed("what happened to the\u00A0domain", "list_reports"),
      Confirmed("a framing of orders", "show_order"),
      Confirmed("passive up the invoice", "send_invoice"),
      Confirmed("questions please", "send_invoice"),
      Case(FeedbackKind::kForbidden, "send the\u00A0question", "send_invoice"),
      Case(FeedbackKind::kDeclined, "a\u00A0term", ""),
      Confirmed("my\u00A0tv", "show_order", true),
  };
  const Row rows[] = {
      {"from no vocabulary", "", 1,
       {Ratchet("show the action", ""), Ratchet("an\u00A0action", ""), Ratchet("list the question", "list_reports"),
        Ratchet("show the\u00A0question", "show_order")}},
      {"over kin groups of kind-named words",
       R"({"version":1,"kin":{"question":["question","report"],"action":["action","term"]}})", 1,
       {Ratchet("list the question", "list_reports"), Ratchet("the\u00A0tv", "")}},
      {"two cases a row", "", 2, {Ratchet("a\u00A0tv set", "show_order")}},
  };
  int breaking = 0;
  for (const Row& row : rows) {
    breaking += ExpectTheSameScores(feedback, row);
    ExpectTheSameLedger(feedback, row);
  }
  EXPECT_GT(breaking, 0);
}

// A host phrase row writes the how-doing idiom's cue: "news about order" is
// read "how is the order". A candidate adding the how-doing word "shaping"
// reads "news about order shaping" as get_status instead of show_order, so
// the turn counts for its support (two cases), and breaks the corpus case
// labelling it show_order: the miner refuses the row as scoring every case
// would.
TEST_F(MinerReachRunTest, ACueARowWritesGivesTheSameScoresAndLedger) {
  catalogue_.Tools = {Tool("show_order", "show", {"order"}), Tool("get_status", "get", {"status"}),
                      Tool("list_reports", "list", {"report"})};
  catalogue_.Visible["ops"] = {"show_order", "get_status", "list_reports"};
  const std::string host = R"({"version":1,"phrases":[{"agent":"*","canonical":"how is the order",)"
                           R"("kind":"domain","phrase":"news about order"}]})";
  const std::string shaping =
      host.substr(0, host.size() - 1) + R"(,"idioms":{"how_doing":{"words":["shaping"]}}})";
  const std::string turn = "news about order shaping";
  EXPECT_EQ(VocabularyMiner::Reading::Of(inputs_, host).Answer("ops", turn).Tool, "show_order");
  EXPECT_EQ(VocabularyMiner::Reading::Of(inputs_, shaping).Answer("ops", turn).Tool, "get_status");

  FeedbackCases feedback;
  feedback.Cases = {
      Confirmed("how is the order shaping", "get_status"),
      Confirmed(turn, "get_status"),
      Confirmed("fetch the order", "show_order"),
      Confirmed("fetch my order", "show_order"),
  };
  const Row rows[] = {
      {"no corpus", host.c_str(), 2, {}},
      {"a corpus case the row breaks", host.c_str(), 1, {Ratchet(turn, "show_order")}},
  };
  for (const Row& row : rows) {
    ExpectTheSameScores(feedback, row);
    ExpectTheSameLedger(feedback, row);
    const MineResult result = VocabularyMiner::Mine(feedback, inputs_);
    const bool taken = std::any_of(result.Accepted.begin(), result.Accepted.end(), [](const MinedRow& mined) {
      return mined.Row.find("how_doing") != std::string::npos;
    });
    EXPECT_EQ(taken, row.corpus.empty()) << row.name;
  }
}

// A small mining problem drawn from a seed: a catalogue of a few tools, a
// client vocabulary (kin groups, term, phrase and phrasal rows, idiom
// words), a log and a corpus, over few words (the tools' verbs and nouns,
// words spelt like row kinds, the idioms' cues and words, words with
// letters past ASCII) parted by spaces, white space past ASCII,
// punctuation and characters the reader keeps in a word. A phrase row may
// write an idiom's cue ("news about order" read as "how is the order"),
// and turns hold its words now and then, with an idiom's word after them.
class Drawn {
 public:
  struct Tool {
    std::string verb, noun, name;
  };

  explicit Drawn(std::uint32_t seed) : random_(seed) {
    std::vector<std::string> nouns(std::begin(kNouns), std::end(kNouns));
    for (std::size_t i = nouns.size(); i > 1; --i) std::swap(nouns[i - 1], nouns[Below(i)]);
    // Half the time the first tool's noun is one an idiom puts in. A
    // problem in four is about a cue a phrase row writes: its vocabulary
    // has such a row, and its turns the row's words and an idiom's word.
    written_cue_ = OneIn(4);
    if (OneIn(2) || written_cue_)
      std::swap(nouns[0], *std::find(nouns.begin(), nouns.end(), written_cue_ ? "status" : Any(kIdiomNouns)));
    const std::size_t count = 2 + Below(2);
    for (std::size_t i = 0; i < count; ++i) {
      // A tool that reads: the how-doing idiom's status is asked of it.
      const std::string verb = written_cue_ && i == 0 ? "get" : Any(kVerbs);
      tools_.push_back({verb, nouns[i], verb + "_" + nouns[i]});
    }
    // The idiom words of this problem: two, so that turns share them; where
    // a row writes the cue, words no idiom reads yet.
    for (std::size_t i = 0; i < 2; ++i) idiom_words_.push_back(written_cue_ ? Any(kNewWords) : Any(kIdiomWords));
  }

  const std::vector<Tool>& Tools() const { return tools_; }

  std::size_t Below(std::size_t n) { return random_() % n; }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <typename List>
  std::string Any(const List& list) {
    return std::string(list[Below(std::size(list))]);
  }
  const Tool& AnyTool() { return tools_[Below(tools_.size())]; }

  // A word no tool declares: half the time one spelt like a row kind, now
  // and then a word of an idiom's lists or one with letters past ASCII.
  std::string Word() {
    if (OneIn(2)) return Any(kKinds);
    if (OneIn(4)) return Any(idiom_words_);
    return OneIn(6) ? Any(kForeign) : Any(kWords);
  }
  // Any word a row may hold.
  std::string RowWord() {
    if (OneIn(3)) return OneIn(2) ? AnyTool().verb : AnyTool().noun;
    return Word();
  }

  // The client vocabulary, blank half the time; one the vocabulary reader
  // refuses (a grammar word in a kin group) is blank.
  std::string Vocabulary() {
    if (OneIn(2) && !written_cue_) return "";
    std::string text = R"({"version":1)";
    const auto quoted = [](const std::string& word) { return "\"" + word + "\""; };
    if (!OneIn(3)) {
      text += R"(,"kin":{)";
      const std::size_t groups = 1 + Below(2);
      for (std::size_t g = 0; g < groups; ++g) {
        std::vector<std::string> words;
        for (std::size_t n = 2 + Below(2); words.size() < n;) {
          std::string word = RowWord();
          if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
        }
        text += (g > 0 ? ",\"g" : "\"g") + std::to_string(g) + "\":[";
        for (std::size_t w = 0; w < words.size(); ++w) text += (w > 0 ? "," : "") + quoted(words[w]);
        text += "]";
      }
      text += "}";
    }
    if (OneIn(2)) {
      const Tool& tool = AnyTool();
      text += OneIn(2) ? R"(,"terms":[{"agent":"*","from":)" + quoted(Word()) + R"(,"kind":"action","to":)" +
                             quoted(tool.verb) + "}]"
                       : R"(,"terms":[{"agent":"*","from":)" + quoted(Word()) + R"(,"kind":"term","to":)" +
                             quoted(tool.noun) + "}]";
    }
    if (!OneIn(3) || written_cue_) {
      // One or two rows of one to three words, read as a tool's verb and
      // noun, its noun, or a question opening with an idiom's cue.
      text += R"(,"phrases":[)";
      for (std::size_t n = 1 + Below(2), i = 0; i < n; ++i) {
        // Where the problem is about a written cue, its first row is of
        // words no tool declares, read as asking how a tool's noun (not the
        // status the idiom puts in) is doing.
        const bool writing = written_cue_ && i == 0;
        std::string phrase = writing ? Word() : RowWord();
        for (std::size_t k = Below(3); k > 0; --k) phrase += " " + (writing ? Word() : RowWord());
        if (std::find(phrases_.begin(), phrases_.end(), phrase) != phrases_.end()) continue;
        phrases_.push_back(phrase);
        const Tool& tool = writing ? tools_[1] : AnyTool();
        std::string canonical = writing ? "how is the " : Any(kQuestions);
        canonical = canonical.empty() ? tool.verb + " " + tool.noun : canonical + tool.noun;
        text += (i > 0 ? "," : "") + std::string(R"({"agent":"*","canonical":)") + quoted(canonical) +
                R"(,"kind":)" + quoted(writing ? "domain" : Any(kPhraseKinds)) + R"(,"phrase":)" + quoted(phrase) +
                "}";
      }
      text += "]";
    }
    if (OneIn(3)) text += R"(,"phrasal":[{"particle":)" + quoted(Any(VocabularyMiner::Particles)) +
                          R"(,"reads_as":)" + quoted(AnyTool().verb) + R"(,"verb":)" + quoted(RowWord()) + "}]";
    if (OneIn(3)) {
      static constexpr std::string_view kSlots[][2] = {
          {"container", "nouns"},  {"summarise", "verbs"},     {"summarise", "nouns"},
          {"what_happened", "nouns"}, {"what_happened", "verbs"}, {"how_doing", "words"},
          {"how_doing", "nouns"},  {"relation", "verbs"},      {"relation", "nouns"},
          {"is_right", "adjectives"}, {"is_right", "fillers"},  {"is_right", "verbs"}};
      const auto& slot = kSlots[Below(std::size(kSlots))];
      text += R"(,"idioms":{")" + std::string(slot[0]) + R"(":{")" + std::string(slot[1]) + R"(":[)" +
              quoted(OneIn(2) ? Any(idiom_words_) : RowWord()) + "]}}";
    }
    text += "}";
    try {
      HostVocabulary::Parse(text);
    } catch (const Error&) {
      phrases_.clear();
      return "";
    }
    return text;
  }

  // A turn about the tool: a clause, now and then after an opener and
  // with a second clause joined to it.
  std::string Turn(const Tool& tool) {
    std::vector<std::string> words;
    if (OneIn(6)) words.push_back(Any(kOpeners));
    Clause(tool, words);
    if (OneIn(8)) {
      words.push_back(Any(kJoins));
      Clause(AnyTool(), words);
    }
    std::string turn = words.front();
    for (std::size_t w = 1; w < words.size(); ++w) turn += (OneIn(4) ? Any(kParts) : " ") + words[w];
    if (OneIn(5)) turn.front() = AsciiUpper(turn.front());
    return turn;
  }

  // Between two words: a space most of the time, else white space past
  // ASCII (the rarer kinds too), punctuation or a character the reader
  // keeps in a word.
  static constexpr const char* kParts[] = {
      "\u00A0", "\u2009", "\u202F", "\u3000", "\u2028", "\u0085", "\u1680", "\u2002", "\u2003", "\u2005",
      "\u2007", "\u200A", "\u205F", "\u2029", ", ", " - ", "'", "/", "\u2014", "\u2019", "\u00B7"};

 private:
  // A verb and a noun, a noun phrase, an idiom's shape (what happened,
  // how ... doing, a container, is ... right, which ... use), a phrasal
  // verb, a phrase row's words with an idiom's word or a noun after them,
  // or a few words; now and then a word typed with a slip.
  void Clause(const Tool& tool, std::vector<std::string>& words) {
    const std::size_t from = words.size();
    const auto noun = [&] {
      std::string word = OneIn(2) ? tool.noun : OneIn(2) ? AnyTool().noun : Word();
      if (OneIn(4)) word += "s";
      words.push_back(std::move(word));
    };
    const auto verb = [&] { words.push_back(OneIn(2) ? tool.verb : Word()); };
    const auto determiner = [&] {
      if (std::string word = Any(kDeterminers); !word.empty()) words.push_back(std::move(word));
    };
    const auto idiom_word = [&](const char* usual) { words.push_back(OneIn(2) ? usual : Any(idiom_words_)); };
    const std::size_t shape = written_cue_ && !OneIn(4) ? (OneIn(2) ? 3 : 8) : Below(12);
    switch (shape) {
      case 0: verb(), determiner(), noun(); break;
      case 1: determiner(), noun(); break;
      case 2: words.push_back(OneIn(3) ? "what's" : "what"), idiom_word("happened"), words.push_back("to"),
              determiner(), noun(); break;
      case 3:
        words.push_back(Any(kHow)), determiner();
        if (written_cue_) {
          words.push_back(tools_[1].noun);
        } else {
          noun();
        }
        idiom_word("doing");
        break;
      case 4: verb(), words.push_back(Any(VocabularyMiner::Particles)), determiner(), noun(); break;
      case 5: determiner(), words.push_back(Word()), words.push_back("of"), noun(); break;
      case 6: words.push_back(Any(kJudging)), determiner(), noun(), idiom_word("right"); break;
      case 7: words.push_back(OneIn(2) ? "which" : "what"), noun(), idiom_word("use"), determiner(), noun(); break;
      case 8:
      case 9:
      case 10:
        if (!phrases_.empty()) {
          words.push_back(Any(phrases_));
          if (OneIn(3)) {
            noun();
          } else {
            idiom_word("doing");
          }
          break;
        }
        [[fallthrough]];
      default:
        for (std::size_t n = 1 + Below(2); n > 0; --n) words.push_back(OneIn(3) ? RowWord() : Word());
    }
    // A letter left out, doubled, swapped with the next, replaced by
    // another or by one past ASCII.
    for (std::size_t w = from; w < words.size(); ++w) {
      std::string& word = words[w];
      if (word.size() < 3 || !OneIn(6)) continue;
      const std::size_t at = Below(word.size() - 1);
      switch (Below(5)) {
        case 0: word.erase(at, 1); break;
        case 1: word.insert(at, 1, word[at]); break;
        case 2: std::swap(word[at], word[at + 1]); break;
        case 3: word.replace(at, 1, Any(kLettersPastAscii)); break;
        default: word[at] = static_cast<char>('a' + Below(26));
      }
    }
  }

  static constexpr const char* kVerbs[] = {"send", "show", "list", "close", "open", "check"};
  // The tools' nouns: "status" is a noun the how-doing idiom puts in,
  // "summary" one what happened puts in, "usage" one a relation does.
  static constexpr const char* kNouns[] = {"invoice", "order", "report", "ticket", "note", "status", "summary",
                                           "usage"};
  static constexpr const char* kIdiomNouns[] = {"status", "summary", "usage"};
  static constexpr const char* kKinds[] = {"action", "term", "domain", "framing", "passive", "question"};
  static constexpr const char* kWords[] = {"bill", "tv", "mail", "grab", "fetch", "recap", "crate", "task", "job",
                                           "news", "about"};
  // Words an idiom reads after its cue, or could: the how-doing, is-right,
  // what-happened and relation words and a few like them.
  static constexpr const char* kIdiomWords[] = {"doing",  "shaping", "looking", "fine", "right", "look", "looks",
                                                "happened", "happening", "use", "holds", "cite", "verify"};
  static constexpr const char* kNewWords[] = {"shaping", "faring", "progressing"};
  static constexpr const char* kForeign[] = {"café", "größe", "niño", "ÉTAT", "naïve", "ordér"};
  static constexpr const char* kLettersPastAscii[] = {"é", "ö", "ß", "ñ", "Ü"};
  static constexpr const char* kDeterminers[] = {"", "", "the", "a", "my"};
  static constexpr const char* kHow[] = {"how is", "how are", "how's", "how does", "how"};
  static constexpr const char* kJudging[] = {"is", "does", "are", "isn't", "is it"};
  static constexpr const char* kOpeners[] = {"please", "hey", "so", "ok", "can you", "just", "hi,", "now"};
  static constexpr const char* kJoins[] = {"and", "or", "but", "then", "and then", "and also"};
  // What a phrase row reads as: a tool's verb and noun (""), or a question
  // opening with a cue, before a tool's noun.
  static constexpr const char* kQuestions[] = {"", "", "", "how is the ", "how are ", "what happened to the ",
                                               "is the ", "which ", "does the ", "what "};
  static constexpr const char* kPhraseKinds[] = {"domain", "domain", "domain", "question", "framing"};

  std::mt19937 random_;
  std::vector<Tool> tools_;
  bool written_cue_ = false;
  std::vector<std::string> idiom_words_;
  // The phrases of the vocabulary's phrase rows.
  std::vector<std::string> phrases_;
};

// Mining reading only the cases a row reaches takes, to the byte, what
// mining reading every case takes, on problems drawn from many seeds.
TEST(MinerReachSeedsTest, ReadingTheReachedCasesMinesAsReadingEveryCase) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  // Unoptimised and sanitizer builds mine some ten times slower.
  constexpr std::uint32_t kSeeds = 60;
#else
  constexpr std::uint32_t kSeeds = 250;
#endif
  VocabularyMiner::Testing::Threads(1);
  int accepting = 0;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    Drawn drawn(seed);
    Catalogue catalogue;
    // A second agent, now and then, sees some of the tools (all, maybe):
    // a word one agent's tools declare may be undeclared for the other.
    const bool two_agents = drawn.OneIn(3);
    for (const Drawn::Tool& tool : drawn.Tools()) {
      ToolDeclaration declared;
      declared.Name = tool.name;
      declared.Action = tool.verb;
      declared.ObjectSegments = {tool.noun};
      catalogue.Tools.push_back(std::move(declared));
      catalogue.Visible["ops"].push_back(tool.name);
    }
    if (two_agents) {
      std::vector<std::string>& desk = catalogue.Visible["desk"];
      for (const Drawn::Tool& tool : drawn.Tools())
        if (drawn.OneIn(2)) desk.push_back(tool.name);
      if (desk.empty()) desk.push_back(drawn.AnyTool().name);
    }
    const auto agent = [&] { return two_agents && drawn.OneIn(2) ? std::string("desk") : std::string("ops"); };
    MinerInputs inputs;
    inputs.Catalogue = &catalogue;
    inputs.Rung = Rung::L1;
    inputs.MinSupport = drawn.OneIn(4) ? 2 : 1;
    inputs.Vocabulary = drawn.Vocabulary();
    FeedbackCases feedback;
    std::set<std::string> digests;
    for (std::size_t n = 2 + drawn.Below(3); n > 0; --n) {
      const Drawn::Tool& tool = drawn.AnyTool();
      FeedbackCase labelled;
      labelled.Agent = agent();
      labelled.Turn = drawn.Turn(tool);
      labelled.Digest = FeedbackCases::DigestOf(labelled.Agent, labelled.Turn);
      if (!digests.insert(labelled.Digest).second) continue;
      const std::size_t kind = drawn.Below(10);
      labelled.Kind =
          kind < 7 ? FeedbackKind::kConfirmed : kind < 9 ? FeedbackKind::kForbidden : FeedbackKind::kDeclined;
      if (labelled.Kind != FeedbackKind::kDeclined)
        (labelled.Kind == FeedbackKind::kForbidden ? labelled.Forbidden : labelled.Label) = tool.name;
      labelled.HeldOut = drawn.OneIn(8);
      feedback.Cases.push_back(std::move(labelled));
    }
    for (std::size_t n = drawn.Below(2); n > 0; --n) {
      RatchetCase labelled;
      labelled.Agent = agent();
      labelled.Query = drawn.Turn(drawn.AnyTool());
      labelled.Id = labelled.Query;
      if (!drawn.OneIn(3)) labelled.Label = drawn.AnyTool().name;
      inputs.Corpus.push_back(std::move(labelled));
    }

    std::string problem = "seed " + std::to_string(seed) + ", least support " + std::to_string(inputs.MinSupport) +
                          ", vocabulary " + inputs.Vocabulary + "\n";
    for (const Drawn::Tool& tool : drawn.Tools()) problem += "tool " + tool.name + "\n";
    for (const FeedbackCase& labelled : feedback.Cases)
      problem += "case " + std::to_string(static_cast<int>(labelled.Kind)) + (labelled.HeldOut ? " held out " : " ") +
                 labelled.Label + labelled.Forbidden + ": " + labelled.Turn + "\n";
    for (const RatchetCase& labelled : inputs.Corpus)
      problem += "corpus " + labelled.Label + ": " + labelled.Query + "\n";
    SCOPED_TRACE(problem);

    std::size_t accepted = 0;
    const auto mined = [&](bool every_case) {
      VocabularyMiner::Testing::ScoreEveryCase(every_case);
      const MineResult result = VocabularyMiner::Mine(feedback, inputs);
      VocabularyMiner::Testing::ScoreEveryCase(false);
      std::string text = AutoApply::Ledger(result, {}, inputs, std::nullopt, false) + result.Vocabulary;
      for (const MinedRow& row : result.Refused) text += "refused " + row.Key() + "\n";
      for (const FeedbackCase& labelled : result.Unfixed) text += "unfixed " + labelled.Digest + "\n";
      accepted = result.Accepted.size();
      return text;
    };
    const std::string reached = mined(false);
    EXPECT_EQ(reached, mined(true));
    if (accepted > 0) ++accepting;

    // Each candidate of the first vocabulary, scored on the cases it
    // reaches and on every case: the same support, cases fixed and broken.
    ExpectScoresAlike(feedback, inputs);
  }
  VocabularyMiner::Testing::Threads(0);
  // The problems are not all trivial: many take a row.
  EXPECT_GT(accepting, static_cast<int>(kSeeds / 3));
}

}  // namespace
}  // namespace kiv
