#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "english_reader.h"
#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

using Selector::Reader;
using testing_support::Tokens;
using testing_support::Words;
using List = std::vector<std::string>;

const std::string kReference = std::string(Reader::ReferenceMark) + "0";

std::string Spaced(const List& tokens) {
  std::string text;
  for (const std::string& token : tokens) text += (text.empty() ? "" : " ") + token;
  return text;
}

struct Options {
  bool read_slips = true;
  OrdinalSet value_heads;
  OrdinalSet not_slips;
  List verbs = {"list", "open", "show"};
  OrdinalSet compounds;
};

// The built-in English vocabulary with one kin group, invoice and bill.
class EnglishRewritesTest : public ::testing::Test {
 protected:
  EnglishRewritesTest() : vocabulary_(HostVocabulary::Default()) {
    std::vector<VocabularyGroup> kin(1);
    kin[0].SetWords({"invoice", "bill"});
    vocabulary_->SetKin(std::move(kin));
    reader_ = vocabulary_->Reader();
  }

  struct Run {
    std::string turn;
    List applied;
    Reader::Kinship kinship;
  };

  Run Kindred(const std::string& turn, const OrdinalSet& declared, const OrdinalSet& actions,
              const Options& options = Options()) {
    std::vector<Selector::Clause> clauses(1);
    clauses[0].Tokens = Tokens(turn);
    Run run;
    run.kinship = reader_->Kindred(clauses, declared, actions, run.applied, options.value_heads, options.not_slips,
                                   options.read_slips, options.verbs, options.compounds);
    run.turn = Spaced(clauses[0].Tokens);
    return run;
  }

  std::unique_ptr<HostVocabulary> vocabulary_;
  std::shared_ptr<const Reader> reader_;
};

TEST_F(EnglishRewritesTest, IdiomsAndTheirLines) {
  struct Row {
    const char* name;
    std::string turn;
    OrdinalSet declared;
    OrdinalSet actions;
    std::string rewritten;
    List applied;
  };
  const std::vector<Row> rows = {
      {"summarise alone", "summarise", Words({"summary"}), {}, "show the summary of",
       {"english:idiom summarise -> show the summary of"}},
      {"summarise after an opener", "kindly summarise the sales", Words({"summary"}), {},
       "show the summary of the sales", {"english:idiom summarise -> show the summary of"}},
      {"summarise with no summary noun", "summarise the sales", Words({"sale"}), {}, "summarise the sales", {}},
      {"what happened alone", "what happened", Words({"summary"}), {}, "show the summary of",
       {"english:idiom what happened -> show the summary of"}},
      {"happened verb not second", "what has happened", Words({"summary"}), {}, "what has happened", {}},
      {"says the first happened noun", "what happened with the summary", Words({"summary"}), {},
       "what happened with the summary", {}},
      {"another happened noun", "what happened with the overview", Words({"summary"}), {},
       "show the summary of the overview", {"english:idiom what happened -> show the summary of"}},
      {"what happened to a reference", "what happened to order " + kReference, Words({"order"}), {},
       "show order " + kReference, {"english:idiom what happened -> show"}},
      {"possessive", "list the orders and their items", Words({"order", "list"}), Words({"list"}), "list the orders",
       {"english:possessed and their items -> "}},
      {"possessive with nothing after", "orders and their", Words({"order"}), {}, "orders and their", {}},
      {"correctness", "does this invoice look right", Words({"invoice", "validate"}), Words({"validate"}),
       "validate this invoice", {"english:idiom does ... right -> validate"}},
      {"correctness of it", "is it right", Words({"validate"}), Words({"validate"}), "validate it",
       {"english:idiom is ... right -> validate"}},
      {"correctness too short", "is correct", Words({"validate"}), Words({"validate"}), "is correct", {}},
      {"passive", "the old logs should be deleted today", Words({"delete", "log"}), Words({"delete"}),
       "delete the old logs today",
       {"english:passive the old logs should be deleted today -> delete the old logs today"}},
      {"mark as", "go ahead and mark the ticket as resolved", Words({"resolve", "ticket"}), Words({"resolve"}),
       "resolve the ticket", {"english:idiom go ahead and -> ", "english:idiom mark ... resolved -> resolve"}},
      {"relation noun", "which services does the invoice use", Words({"service", "invoice", "usage"}), {},
       "which services does the invoice usage", {"english:relation use -> usage"}},
      {"relation of a person", "which services do we use", Words({"service", "usage"}), {},
       "which services do we use", {}},
      {"how doing", "how is the deploy doing", Words({"status", "deploy"}), {}, "how is the deploy doing status",
       {"english:idiom how ... doing -> status"}},
      {"initials", "show purchase order", Words({"po", "show"}), Words({"show"}), "show po",
       {"english:initials purchase order -> po"}},
      {"initials of a term", "show purchase order", Words({"po", "order"}), {}, "show purchase order", {}},
      {"the longest initials first", "show bulk purchase order form", Words({"bpof", "po", "show"}), Words({"show"}),
       "show bpof", {"english:initials bulk purchase order form -> bpof"}},
      {"initials of three words", "show bulk purchase order form", Words({"bpo", "show"}), Words({"show"}),
       "show bpo form", {"english:initials bulk purchase order -> bpo"}},
      {"initials into an identity word", "show item details", Words({"id"}), {}, "show item details", {}},
      {"kin in the token's number", "list invoices", Words({"bill", "list"}), Words({"list"}), "list bills",
       {"english:kin invoices -> bills"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Run run = Kindred(row.turn, row.declared, row.actions);
    EXPECT_EQ(run.turn, row.rewritten);
    EXPECT_EQ(run.applied, row.applied);
  }
}

TEST_F(EnglishRewritesTest, RelationWithoutANounAsksBetween) {
  const Run run = Kindred("which services does the invoice use", Words({"service", "invoice"}), {});
  EXPECT_EQ(run.turn, "which services does the invoice use");
  EXPECT_EQ(run.applied, List{"english:relation use -> ask between services and the invoice"});
  EXPECT_EQ(run.kinship.Relating, "the invoice");
  // Two-word relation verbs.
  const Run two = Kindred("which services does the invoice depend on", Words({"service", "invoice"}), {});
  EXPECT_EQ(two.applied, List{"english:relation depend on -> ask between services and the invoice"});
}

TEST_F(EnglishRewritesTest, PassiveOnItsOwn) {
  const OrdinalSet actions = Words({"delete", "send"});
  struct Row {
    const char* name;
    std::string turn;
    std::string active;
  };
  const std::vector<Row> rows = {
      {"frame at the start", "should the logs be deleted", ""},
      {"frame not followed by be", "the logs must not be deleted", ""},
      {"negative word", "the logs should be deleted without delay", ""},
      {"wh-word subject", "what should be deleted", ""},
      {"function words only", "it should be deleted", ""},
      {"irregular participle", "the report has to be sent now", "send the report now"},
      {"two-word frame", "logs need to be deleted", "delete logs"},
      {"sense verb when no action fits", "the report should be shown", "show the report"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Spaced(reader_->Passive(Tokens(row.turn), actions)), row.active);
  }
}

TEST_F(EnglishRewritesTest, SlipsAndSplits) {
  struct Row {
    const char* name;
    std::string turn;
    OrdinalSet declared;
    bool read_slips;
    OrdinalSet compounds;
    OrdinalSet value_heads;
    std::string rewritten;
    List applied;
    bool unread;
  };
  const std::vector<Row> rows = {
      {"slip read", "list the fiel", Words({"file", "list"}), true, {}, {}, "list the file",
       {"english:slip fiel -> file"}, false},
      {"slip not read", "list the fiel", Words({"file", "list"}), false, {}, {}, "list the fiel", {}, true},
      {"split term rejoined", "open file share", Words({"fileshare"}), true, {}, {}, "open fileshare",
       {"english:slip file share -> fileshare"}, false},
      {"split term not read", "open file share", Words({"fileshare"}), false, {}, {}, "open file share", {}, true},
      {"run-together word split", "open fileshare", Words({"file", "share"}), true, Words({"file share"}), {},
       "open file share", {"english:slip fileshare -> file share"}, false},
      {"run-together word not read", "open fileshare", Words({"file", "share"}), false, Words({"file share"}), {},
       "open fileshare", {}, true},
      {"after a value head", "show customer fiel", Words({"file", "customer"}), true, {}, Words({"customer"}),
       "show customer fiel", {}, false},
      {"no kin word after a value head", "show customer invoices", Words({"bill", "customer"}), true, {},
       Words({"customer"}), "show customer invoices", {}, false},
      {"no split after a value head", "show customer fileshare", Words({"file", "share", "customer"}), true,
       Words({"file share"}), Words({"customer"}), "show customer fileshare", {}, false},
      {"kin still read without slips", "list invoices", Words({"bill"}), false, {}, {}, "list bills",
       {"english:kin invoices -> bills"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Options options;
    options.read_slips = row.read_slips;
    options.compounds = row.compounds;
    options.value_heads = row.value_heads;
    const Run run = Kindred(row.turn, row.declared, {}, options);
    EXPECT_EQ(run.turn, row.rewritten);
    EXPECT_EQ(run.applied, row.applied);
    EXPECT_EQ(run.kinship.UnreadSlip, row.unread);
    List slips;
    for (const std::string& line : row.applied) {
      if (line.starts_with("english:slip ")) slips.push_back(line.substr(13));
    }
    EXPECT_EQ(run.kinship.Slips, slips);
  }
}

TEST_F(EnglishRewritesTest, WordTests) {
  EXPECT_EQ(Reader::KinWritten("invoices", "bill"), "bills");
  EXPECT_EQ(Reader::KinWritten("invoice", "bill"), "bill");
  EXPECT_TRUE(reader_->Says(Tokens("what happened with the summaries"), List{"summary", "overview"}));
  EXPECT_FALSE(reader_->Says(Tokens("what happened with the overview"), List{"summary", "overview"}));
  EXPECT_FALSE(reader_->Says(Tokens("summary"), List{}));
  EXPECT_EQ(reader_->KinTargets("bills", Words({"invoice", "invoices"})), Words({"invoice"}));  // one stem
  EXPECT_EQ(reader_->KinTargets("bills", Words({"invoice", "bill"})), Words({"bill", "invoice"}));
  EXPECT_TRUE(reader_->KinTargets("order", Words({"invoice"})).empty());
}

TEST_F(EnglishRewritesTest, Filed) {
  struct Row {
    const char* name;
    std::string literal;
    std::string turn;
    OrdinalSet declared;
    std::string rewritten;
    List applied;
  };
  const std::string v = kReference;
  const std::vector<Row> rows = {
      {"container of a file", "report.PDF", "open the contents of " + v, Words({"pdf", "file"}),
       "open the pdf file " + v, {"english:file report.PDF -> pdf file"}},
      {"any file", "data.csv", "open " + v, Words({"any", "file"}), "open any file " + v,
       {"english:file data.csv -> any file"}},
      {"the file noun alone", "a/b.c", "open " + v, Words({"file"}), "open file " + v, {"english:file a/b.c -> file"}},
      {"file noun already there", "data.csv", "open file " + v, Words({"file"}), "open file " + v, {}},
      {"no file noun declared", "data.csv", "open " + v, Words({"csv"}), "open " + v, {}},
      {"two points without a slash", "x.tar.gz", "open " + v, Words({"file"}), "open " + v, {}},
      {"point right after the slash", "a/.c", "open " + v, Words({"file"}), "open " + v, {}},
      {"point first", ".bashrc", "open " + v, Words({"file"}), "open " + v, {}},
      {"point last", "file.", "open " + v, Words({"file"}), "open " + v, {}},
      {"extension too long", "x.abcdef", "open " + v, Words({"file"}), "open " + v, {}},
      {"extension not letters", "x.mp3", "open " + v, Words({"file"}), "open " + v, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reader::Marks marks;
    marks.Record(row.literal, "", std::nullopt);
    std::vector<Selector::Clause> clauses(1);
    clauses[0].Tokens = Tokens(row.turn);
    List applied;
    reader_->Filed(clauses, marks, row.declared, applied);
    EXPECT_EQ(Spaced(clauses[0].Tokens), row.rewritten);
    EXPECT_EQ(applied, row.applied);
  }
  // A mark whose index points past the literals is left alone.
  std::vector<Selector::Clause> clauses(1);
  clauses[0].Tokens = Tokens("open " + std::string(Reader::ReferenceMark) + "7");
  List applied;
  reader_->Filed(clauses, Reader::Marks(), Words({"file"}), applied);
  EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace kiv
