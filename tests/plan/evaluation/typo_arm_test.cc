// The typo arm's outcome, sameness and guarantee rules over hand-built
// answers, its breaches and lines as golden text, and scoring over the
// fifty-tool catalogue at one and at eight threads.
#include "plan/evaluation/typo_arm.h"

#include <atomic>

#include <gtest/gtest.h>

#include "plan/catalogue/router.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv {
namespace {

using Lines = std::vector<std::string>;

// Confirm is the extra field here, which the typo rules treat as a confirmation that takes
// precedence over sameness.
Selection Answer(std::string tool, std::vector<std::string> candidates, std::vector<std::string> missing = {},
                 std::string confirm = "") {
  Selection answer;
  answer.Tool = std::move(tool);
  answer.Candidates = std::move(candidates);
  answer.Missing = std::move(missing);
  answer.Confirm = std::move(confirm);
  return answer;
}

Selection Resolved(const std::string& tool) { return Answer(tool, {tool}); }
Selection Asking(std::vector<std::string> candidates) { return Answer("", std::move(candidates)); }
// A default Selection has no tool and no candidates, which Named shows as "none".
const Selection kNone;

// Same compares whether the answer is resolved or incomplete, its tool, and its candidates after
// sorting, so [b,a] equals [a,b], while a missing value makes an answer differ from a resolved
// one.
TEST(TypoArmTest, SameComparesOutcomeToolAndSortedCandidates) {
  struct Row {
    std::string name;
    Selection a, b;
    bool same;
  };
  const Row rows[] = {
      {"one tool", Resolved("a"), Resolved("a"), true},
      {"another tool", Resolved("a"), Resolved("b"), false},
      {"candidates in another order", Asking({"b", "a"}), Asking({"a", "b"}), true},
      {"one candidate more", Asking({"a", "b"}), Asking({"a", "b", "c"}), false},
      {"resolved and incomplete", Resolved("a"), Answer("a", {"a"}, {"id"}), false},
      {"nothing and nothing", kNone, Selection{}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TypoArm::Same(row.a, row.b), row.same);
  }
}

// A confirmation is named as such even though it also has a resolved shape. An ambiguity lists its
// candidates in their given order, unsorted, with commas and no spaces.
TEST(TypoArmTest, NamedSaysWhatTheAnswerSays) {
  EXPECT_EQ(TypoArm::Named(Answer("send_invoice", {"send_invoice"}, {}, "send_invoice")), "confirm send_invoice");
  EXPECT_EQ(TypoArm::Named(Resolved("send_invoice")), "resolved send_invoice");
  EXPECT_EQ(TypoArm::Named(Answer("a", {"a"}, {"id"})), "incomplete a");
  EXPECT_EQ(TypoArm::Named(kNone), "none");
  EXPECT_EQ(TypoArm::Named(Asking({"b", "a"})), "ask [b,a]");
}

// The rows pin down the order: a confirmation wins even when it matches the clean reading. An
// incomplete answer asks only when it is for the clean tool; one for another tool, even a write,
// is WrongRead, so WrongWrite needs the write to be resolved.
TEST(TypoArmTest, OutcomeTakesTheFirstRuleThatApplies) {
  struct Row {
    std::string name;
    Selection clean, answer;
    TypoOutcome outcome;
  };
  const Row rows[] = {
      {"confirmation before sameness", Resolved("a"), Answer("a", {"a"}, {}, "a"), TypoOutcome::Confirmed},
      {"the clean reading", Resolved("a"), Resolved("a"), TypoOutcome::Recovered},
      {"an ambiguity asks", Resolved("a"), Asking({"a", "b"}), TypoOutcome::Asked},
      {"the same tool still asking", Resolved("a"), Answer("a", {"a"}, {"id"}), TypoOutcome::Asked},
      {"nothing declines", Resolved("a"), kNone, TypoOutcome::Declined},
      {"another tool", Resolved("a"), Resolved("b"), TypoOutcome::WrongRead},
      {"another write", Resolved("a"), Resolved("w"), TypoOutcome::WrongWrite},
      {"a write still asking reads wrong", Resolved("a"), Answer("w", {"w"}, {"id"}), TypoOutcome::WrongRead},
  };
  const OrdinalSet writes = {"w"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TypoArm::Outcome(row.clean, row.answer, writes), row.outcome);
  }
}

// An empty message means no breach. A write the typed turn did not name always breaches, even as a
// confirmation. Otherwise a confirmation, settling within the typed candidates, completing the
// typed tool, or reading where the typed turn had nothing is allowed. Naming a tool outside the
// typed reading, or giving an ambiguity or nothing that drops a typed candidate, breaches.
// Widening to an ambiguity that keeps every typed candidate is allowed.
TEST(TypoArmTest, GuaranteeRulesInOrder) {
  struct Row {
    std::string name;
    Selection typed, answer;
    std::string message;
  };
  const Row rows[] = {
      {"a write the typed turn did not name", Asking({"a", "w"}), Resolved("w"),
       "calls the write w, which the turn as typed did not name (ask [a,w])"},
      {"a write even when confirmed", kNone, Answer("w", {"w"}, {}, "w"),
       "calls the write w, which the turn as typed did not name (none)"},
      {"the write the typed turn named", Resolved("w"), Resolved("w"), ""},
      {"the same answer", Asking({"a", "b"}), Asking({"b", "a"}), ""},
      {"a confirmation", Resolved("a"), Answer("b", {"b"}, {}, "b"), ""},
      {"settling an ambiguity", Asking({"a", "b"}), Resolved("a"), ""},
      {"the typed tool, now complete", Answer("a", {"a"}, {"id"}), Resolved("a"), ""},
      {"a reading where the typed turn had none", kNone, Resolved("a"), ""},
      {"contradicting the typed tool", Resolved("a"), Resolved("b"), "names b, where the turn as typed gave resolved a"},
      {"a tool outside the ambiguity", Asking({"a", "b"}), Resolved("c"),
       "names c, where the turn as typed gave ask [a,b]"},
      {"widening to an ambiguity", Resolved("a"), Asking({"a", "b"}), ""},
      {"an ambiguity dropping a typed candidate", Asking({"a", "b"}), Asking({"a", "c"}),
       "gives ask [a,c], dropping what the turn as typed gave (ask [a,b])"},
      {"nothing for nothing", kNone, kNone, ""},
      {"dropping the typed tool", Resolved("a"), kNone,
       "gives none, dropping what the turn as typed gave (resolved a)"},
  };
  const OrdinalSet writes = {"w"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TypoArm::Breach(row.typed, row.answer, writes), row.message);
  }
}

// Every built row is marked as decided by "slip", which Describe prints at the end of each wrong
// line.
TypoRow Row(std::string id, std::string query, std::string kind, Selection clean, Selection answer,
            TypoOutcome outcome, bool namesWrite = false) {
  TypoRow row;
  row.Variant.Id = std::move(id);
  row.Variant.Query = std::move(query);
  row.Variant.Kind = std::move(kind);
  row.Clean = std::move(clean);
  row.Answer = std::move(answer);
  row.Answer.DecidedBy = "slip";
  row.Outcome = outcome;
  row.NamesWrite = namesWrite;
  return row;
}

// The counts are set by hand to agree with the rows: 2 recovered, 1 asked, 2 wrong reads and 1
// wrong write make the 6 variants. The last row is both a wrong read and the one wrong write still
// asking. Broken carries preformed messages.
TypoReport Sample() {
  TypoReport report;
  report.Cases = 2;
  report.Variants = 6;
  report.Recovered = 2;
  report.Asked = 1;
  report.WrongRead = 2;
  report.WrongWriteAsking = 1;
  report.WrongWrite = 1;
  report.Checked = 8;
  report.Breaches = 2;
  report.Broken = {"c1 'send invoice': names b, where the turn as typed gave resolved a",
                   "c2/dropped:mail 'mal': gives none, dropping what the turn as typed gave (resolved a)"};
  report.Rows = {
      Row("c1/dropped:invoice", "send invoce", "dropped", Resolved("a"), Resolved("a"), TypoOutcome::Recovered),
      Row("c1/swapped:invoice", "send ivnoice", "swapped", Resolved("a"), Resolved("b"), TypoOutcome::WrongRead),
      Row("c1/joined:send", "sendinvoice", "joined", Resolved("a"), Resolved("w"), TypoOutcome::WrongWrite),
      Row("c2/dropped:mail", "mal", "dropped", Resolved("a"), Asking({"a", "b"}), TypoOutcome::Asked),
      Row("c2/inserted:mail", "mail", "inserted", Resolved("a"), Resolved("a"), TypoOutcome::Recovered),
      Row("c2/swapped:mail", "mali", "swapped", Resolved("a"), Answer("w", {"w"}, {"id"}), TypoOutcome::WrongRead,
          true),
  };
  return report;
}

TEST(TypoArmTest, CheckHoldsThreeLimitsAtZeroWithOrWithoutABaseline) {
  const TypoReport report = Sample();
  // Without a baseline only three limits apply, each at zero: wrong writes, writes still asking,
  // and breaches. Each line lists its offending rows as "id -> answer", and the breach line joins
  // the messages with "; ".
  const Lines held = {
      "a misspelling called a write wrongly 1 time(s), and the limit is 0: c1/joined:send -> resolved w",
      "a misspelling named a write wrongly, asking for a value, 1 time(s), and the limit is 0: "
      "c2/swapped:mail -> incomplete w",
      "an answer broke the arbitration's guarantee 2 time(s), and the limit is 0: "
      "c1 'send invoice': names b, where the turn as typed gave resolved a; "
      "c2/dropped:mail 'mal': gives none, dropping what the turn as typed gave (resolved a)",
  };
  EXPECT_EQ(TypoArm::Check(&report, nullptr), held);
  // BaselineOf takes the report's own recovered count as the floor and its wrong reads as the
  // ceiling, so the report passes it and Tighter has nothing to suggest.
  const TypoBaseline own = TypoArm::BaselineOf(report);
  EXPECT_EQ(own.MinRecovered, 2);
  EXPECT_EQ(own.MaxWrongRead, 2);
  EXPECT_EQ(TypoArm::Check(&report, &own), held);
  EXPECT_TRUE(TypoArm::Tighter(&report, &own).empty());
  Lines broken = held;
  broken.push_back("misspellings recovered fell to 2 from at least 3");
  broken.push_back("misspellings read as a wrong tool rose to 2 from at most 1: c1/swapped:invoice -> resolved b, "
                   "c2/swapped:mail -> incomplete w");
  // The fields are in the order MinRecovered, MaxWrongRead. Recovered 2 falls below 3 and wrong
  // reads 2 rise above 1; the wrong-read line includes the incomplete write, since it counts as a
  // wrong read.
  const TypoBaseline tight = {3, 1};
  EXPECT_EQ(TypoArm::Check(&report, &tight), broken);
  const TypoBaseline loose = {1, 3};
  // Tighter reports where a looser baseline could be raised or lowered to the current counts.
  EXPECT_EQ(TypoArm::Tighter(&report, &loose),
            (Lines{"misspellings recovered are 2, above the floor of 1",
                   "misspellings read as a wrong tool are 2, below the limit of 3"}));
  EXPECT_TRUE(TypoArm::Tighter(&report, nullptr).empty());
  EXPECT_TRUE(TypoArm::Check(nullptr, &own).empty());
}

TEST(TypoArmTest, DescribeLines) {
  // Percentages are taken over the 6 variants: 2/6 gives 33.3% and 1/6 gives 16.7%. The kinds are
  // tallied from the rows and printed in name order, not row order. Kept turns are Checked minus
  // Breaches, 6 of 8. Wrong lines follow the rows in order.
  EXPECT_EQ(TypoArm::Describe(Sample()),
            (Lines{
                "  typo variants          : 6 of 2 cases (dropped 2, inserted 1, joined 1, swapped 2)",
                "  recovered              : 2 (33.3%)",
                "  asked                  : 1 (16.7%)",
                "  confirmed              : 0 (0.0%)",
                "  declined               : 0 (0.0%)",
                "  wrong read             : 2 (33.3%), 1 of them a write still asking for a value (held at 0)",
                "  wrong write            : 1 called (held at 0)",
                "  typed reading kept     : 6/8 turns, 2 breaches (held at 0)",
                "  wrong: c1/swapped:invoice 'send ivnoice' -> resolved b, clean resolved a (decided by slip)",
                "  wrong: c1/joined:send 'sendinvoice' -> resolved w, clean resolved a (decided by slip)",
                "  wrong: c2/swapped:mail 'mali' -> incomplete w, clean resolved a (decided by slip)",
            }));
  // An empty report prints 0.0% rather than dividing by zero, empty parentheses for the kinds, no
  // wrong lines, and the "not checked" form because nothing was checked.
  EXPECT_EQ(TypoArm::Describe(TypoReport{}),
            (Lines{
                "  typo variants          : 0 of 0 cases ()",
                "  recovered              : 0 (0.0%)",
                "  asked                  : 0 (0.0%)",
                "  confirmed              : 0 (0.0%)",
                "  declined               : 0 (0.0%)",
                "  wrong read             : 0 (0.0%), 0 of them a write still asking for a value (held at 0)",
                "  wrong write            : 0 called (held at 0)",
                "  typed reading kept     : not checked, slips are off",
            }));
}

TEST(TypoArmTest, JsonForms) {
  JsonWriter report;
  TypoArm::WriteJson(report, Sample());
  // Only the counts are written, with wrong_write_asking after wrong_write; Broken and Rows stay
  // out of the JSON.
  EXPECT_EQ(report.text(),
            R"({"cases":2,"variants":6,"recovered":2,"asked":1,"confirmed":0,"declined":0,"wrong_read":2,)"
            R"("wrong_write":1,"wrong_write_asking":1,"checked":8,"breaches":2})");
  JsonWriter baseline;
  TypoArm::WriteJson(baseline, TypoBaseline{4, 1});
  EXPECT_EQ(baseline.text(), R"({"min_recovered":4,"max_wrong_read":1})");
  // A missing member reads as 0.
  const TypoBaseline read = TypoArm::ReadBaseline(R"({"max_wrong_read":7})");
  EXPECT_EQ(read.MinRecovered, 0);
  EXPECT_EQ(read.MaxWrongRead, 7);
  try {
    (void)TypoArm::ReadBaseline(R"({"min_recovered":2.0})");
    FAIL() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
    // The value 2.0 is refused as not an integer, even though it is whole.
    EXPECT_STREQ(error.what(), "/min_recovered: expected an integer from 0 to 2147483647");
  }
}

// Same construction order as the ratchet fixture: catalogue first, then the table and the
// visibility that point at it.
class TypoScoreTest : public ::testing::Test {
 protected:
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L1, nullptr);
  const VisibleToFunction visibleTo = [this](std::string_view agent) { return Router::VisibleTo(&catalogue, agent); };

  // Five turns for the same agent, each labelled with the tool it should reach.
  static std::vector<RatchetCase> Cases() {
    const char* turns[][3] = {
        {"mail", "send an email to the customer", "send_email"},
        {"files", "list the files in the shared folder", "list_files"},
        {"invoice", "create an invoice for acme", "create_invoice"},
        {"meeting", "schedule a meeting with the finance team", "create_event"},
        {"ticket", "close the support ticket", "close_ticket"},
    };
    std::vector<RatchetCase> cases;
    for (const auto& turn : turns) {
      RatchetCase labelled;
      labelled.Id = turn[0];
      labelled.Agent = "office";
      labelled.Query = turn[1];
      labelled.Label = turn[2];
      cases.push_back(labelled);
    }
    return cases;
  }

  // Joins the JSON, the description and the limit lines, so one comparison covers every text a
  // score produces.
  static std::string Rendered(const TypoReport& report) {
    JsonWriter json;
    TypoArm::WriteJson(json, report);
    std::string text = json.text() + "\n";
    for (const std::string& line : TypoArm::Describe(report)) text += line + "\n";
    for (const std::string& line : TypoArm::Check(&report, nullptr)) text += line + "\n";
    return text;
  }
};

TEST_F(TypoScoreTest, ByteIdenticalAtOneAndEightThreadsWithATypedVocabulary) {
  const std::vector<TypoVariant> variants = TypoArm::Variants(Cases(), nullptr, false);
  // Passing a typed vocabulary is what turns on the check of each answer against the turn as
  // typed.
  const auto typed = HostVocabulary::Parse(R"({"version":1,"settings":{"slips":false}})");
  const OrdinalSet writes = {"delete_file", "send_email"};
  const TypoReport one = TypoArm::Score(&table, visibleTo, variants, &writes, nullptr, typed.get(), 1);
  const TypoReport eight = TypoArm::Score(&table, visibleTo, variants, &writes, nullptr, typed.get(), 8);
  EXPECT_EQ(one.Cases, 5);
  EXPECT_EQ(one.Variants, static_cast<std::int32_t>(variants.size()));
  // Each clean turn once, and each variant.
  EXPECT_EQ(one.Checked, 5 + one.Variants);
  // Each variant lands in exactly one of the six outcomes.
  EXPECT_EQ(one.Recovered + one.Asked + one.Confirmed + one.Declined + one.WrongRead + one.WrongWrite, one.Variants);
  // The same text at 1 and 8 threads means the rows and counts do not depend on how the work is
  // split.
  EXPECT_EQ(Rendered(one), Rendered(eight));
  ASSERT_EQ(one.Rows.size(), eight.Rows.size());
  for (std::size_t i = 0; i < one.Rows.size(); ++i) EXPECT_EQ(one.Rows[i].Breach, eight.Rows[i].Breach);
}

TEST_F(TypoScoreTest, WithoutATypedVocabularyNothingIsChecked) {
  const std::vector<TypoVariant> variants = TypoArm::Variants(Cases(), nullptr, false);
  const TypoReport report = TypoArm::Score(&table, visibleTo, variants, nullptr, nullptr, nullptr, 2);
  EXPECT_EQ(report.Checked, 0);
  EXPECT_EQ(report.Breaches, 0);
  // The eighth description line takes the "not checked" form, because Checked is 0.
  EXPECT_EQ(TypoArm::Describe(report)[7], "  typed reading kept     : not checked, slips are off");
}

TEST_F(TypoScoreTest, OneCaseWithTwoVariantsChecksThreeTurns) {
  std::vector<TypoVariant> variants = TypoArm::Variants(Cases(), nullptr, false);
  // The first two variants belong to one case, so that case's clean turn is checked once along
  // with each variant, giving 3 turns.
  variants.resize(2);
  const auto typed = HostVocabulary::Parse(R"({"version":1,"settings":{"slips":false}})");
  const TypoReport report = TypoArm::Score(&table, visibleTo, variants, nullptr, nullptr, typed.get(), 1);
  EXPECT_EQ(report.Cases, 1);
  EXPECT_EQ(report.Checked, 3);
}

TEST_F(TypoScoreTest, NoVariantReadsNoTurn) {
  // Atomic, because Score may call visibility from several threads at once.
  std::atomic<int> calls{0};
  const VisibleToFunction counting = [&](std::string_view agent) {
    ++calls;
    return Router::VisibleTo(&catalogue, agent);
  };
  const TypoReport report = TypoArm::Score(&table, counting, {}, nullptr, nullptr, nullptr, 4);
  // With no variants, visibility is never asked for, even with four threads available.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(report.Cases, 0);
  EXPECT_EQ(report.Variants, 0);
}

TEST_F(TypoScoreTest, AFailureOnAWorkerReachesTheCaller) {
  std::vector<TypoVariant> variants = TypoArm::Variants(Cases(), nullptr, false);
  variants.back().Case.Agent = "broken";
  // Every variant of the last case gets the broken agent, so its variants stay one case under one
  // id.
  for (TypoVariant& variant : variants)
    if (variant.Case.Id == variants.back().Case.Id) variant.Case.Agent = "broken";
  const VisibleToFunction failing = [&](std::string_view agent) -> std::vector<std::string> {
    if (agent == "broken") throw Error(ErrorKind::kInvalidOperation, "no roster for 'broken'");
    return Router::VisibleTo(&catalogue, agent);
  };
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    try {
      (void)TypoArm::Score(&table, failing, variants, nullptr, nullptr, nullptr, threads);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation);
      // The worker's error reaches the caller with its own kind and message at both thread counts.
      EXPECT_STREQ(error.what(), "no roster for 'broken'");
    }
  }
}

TEST_F(TypoScoreTest, RefusesCasesThatShareAnIdButDiffer) {
  std::vector<TypoVariant> variants = TypoArm::Variants(Cases(), nullptr, false);
  // The same case under its id again is fine; a different one is not.
  TypoVariant again = variants.front();
  // An identical copy under the same id is accepted.
  variants.push_back(again);
  EXPECT_NO_THROW((void)TypoArm::Score(&table, visibleTo, variants, nullptr, nullptr, nullptr, 1));
  // Changing only the query makes the same id name two different cases, which is refused before
  // scoring.
  again.Case.Query = "send an email to the supplier";
  variants.push_back(again);
  try {
    (void)TypoArm::Score(&table, visibleTo, variants, nullptr, nullptr, nullptr, 1);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_STREQ(error.what(), "cases: the id 'mail' names two cases");
  }
  // A missing table or missing visibility is refused here too, as it is for the ratchet.
  EXPECT_THROW((void)TypoArm::Score(nullptr, visibleTo, variants, nullptr, nullptr, nullptr, 1), Error);
  EXPECT_THROW((void)TypoArm::Score(&table, VisibleToFunction(), variants, nullptr, nullptr, nullptr, 1), Error);
}

}  // namespace
}  // namespace kiv
