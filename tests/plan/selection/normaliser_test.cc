/*
 * Tests the turn normaliser: folding blanks and ASCII case, splitting a turn into words with their
 * punctuation, and rewriting a turn through host vocabulary rows and structural rules. The rewrite
 * tests build a HostVocabulary in a fixture and set its terms, phrases, framing and structural
 * flag. They then call Rewrite and check both the rewritten text and the readings it applied, each
 * described as "source:kind from -> to". Further tests cover which readings apply against the
 * declared and action word sets, which spans of words may be replaced, where a clause is negated,
 * and which words count as parameter values.
 */
#include "plan/selection/normaliser.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "english_reader.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

using testing_support::Words;
using List = std::vector<std::string>;

// Builds a lexicon term row. The agent defaults to "*", and StrongestRowWins shows that a row
// naming the agent outranks such a row.
HostTerm Term(const std::string& kind, const std::string& from, const std::string& to,
              const std::string& agent = "*") {
  HostTerm row;
  row.SetKind(kind);
  row.SetFrom(from);
  row.SetTo(to);
  row.SetAgent(agent);
  return row;
}

// Phrase counterpart of Term. The phrase is split on single spaces, so a double blank leaves an
// empty piece (see ReadingsForAnAgentInOrder).
HostPhrase Phrase(const std::string& kind, const std::string& phrase, const std::string& canonical,
                  const std::string& agent = "*") {
  HostPhrase row;
  row.SetKind(kind);
  row.SetPhrase(phrase);
  row.SetCanonical(canonical);
  row.SetAgent(agent);
  return row;
}

TEST(NormaliserTest, Folded) {
  // Every run of ASCII blanks, form feed and vertical tab included, becomes one space. Both ends
  // are trimmed and ASCII capitals are lowered.
  EXPECT_EQ(Normaliser::Folded(" \t Show\tALL \n\r Invoices\f\v "), "show all invoices");
  EXPECT_EQ(Normaliser::Folded("\xC3\x89TAT"), "\xC3\x89tat");  // only ASCII capitals are lowered
  EXPECT_EQ(Normaliser::Folded(""), "");
  // A turn of blanks only folds to the empty string, the same as an empty turn.
  EXPECT_EQ(Normaliser::Folded(" \t\n"), "");
  EXPECT_EQ(Normaliser::Folded("a\xC2\xA0" "b"), "a\xC2\xA0" "b");  // a no-break space is no blank
}

TEST(NormaliserTest, Split) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::array<std::string, 3>> words;  // lead, core, trail
  };
  // Punctuation glued to the front of a word goes to Lead and punctuation at the back goes to
  // Trail. A word of punctuation alone puts it all in Trail, unless it is all opening brackets,
  // which go to Lead. Blanks alone give no words.
  const std::array<Row, 5> rows = {{
      {"punctuation around words",
       "(please) list invoices, now.",
       {{"(", "please", ")"}, {"", "list", ""}, {"", "invoices", ","}, {"", "now", "."}}},
      {"punctuation only", "...", {{"", "", "..."}}},
      {"openings only", "((", {{"((", "", ""}}},
      {"quotes both sides", " 'x' \"y\"", {{"'", "x", "'"}, {"\"", "y", "\""}}},
      {"blanks only", " \t\n ", {}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto words = Normaliser::Split(row.text);
    ASSERT_EQ(words.size(), row.words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i].Lead, row.words[i][0]);
      EXPECT_EQ(words[i].Core, row.words[i][1]);
      EXPECT_EQ(words[i].Trail, row.words[i][2]);
      // Split marks no word as written. Words written by a rewrite are refused by Spans (see the
      // end of AppliesSpansAndNegated).
      EXPECT_FALSE(words[i].Written);
    }
  }
  const auto words = Normaliser::Split("(please) list Invoices, now.");
  // Folded is the lowered core without its punctuation: "Invoices," gives "invoices".
  EXPECT_EQ(words[2].Folded, "invoices");
  EXPECT_FALSE(words[0].Ends());  // a closing bracket ends no clause
  // A comma or full-stop trail ends the clause, unlike the bracket of word 0.
  EXPECT_TRUE(words[2].Ends());
  EXPECT_TRUE(words[3].Ends());
  // Typed joins lead, core and trail, so "list" with the trail "?" reads "list?".
  EXPECT_EQ(Normaliser::WithTrail(words[1], "?").Typed(), "list?");
}

// A vocabulary of the test's own rows over the empty one, so that only the
// fixed English lists take part.
class RewriteTest : public ::testing::Test {
 protected:
  // ReadingsForAnAgentInOrder lists no structural readings until SetStructuralRules(true), so
  // tests that need the rules switch them on.
  RewriteTest() : vocabulary_(false) {}

  // Clears applied_ first so that each check sees only the readings of this one call.
  // parameter_words defaults to empty, so no word is a value.
  std::string Rewrite(const std::string& turn, const OrdinalSet& declared, const OrdinalSet& actions,
                      const std::string& agent = "ops", const OrdinalSet& parameter_words = {}) {
    applied_.clear();
    return Normaliser::Rewrite(turn, &vocabulary_, agent, declared, actions, parameter_words, &applied_);
  }

  HostVocabulary vocabulary_;
  // Receives the Describe text of each reading applied, in the order the rewrite used them.
  List applied_;
};

TEST_F(RewriteTest, FramingBecomesThePleaseMarker) {
  vocabulary_.SetStructuralRules(true);
  vocabulary_.SetFraming({"could you"});
  // The capital in "Could" is folded before matching the framing, and the question-mark trail
  // stays on the last word.
  EXPECT_EQ(Rewrite("Could you list invoices?", Words({"list", "invoice"}), Words({"list"})),
            "please list invoices?");
  EXPECT_EQ(applied_, List{"structural:framing could you -> please"});

  // Not inside a negated clause, and not with the rules off.
  EXPECT_EQ(Rewrite("could you not list invoices", Words({"list", "invoice"}), Words({"list"})),
            "could you not list invoices");
  // The negator in the clause holds the framing back, so no reading is recorded.
  EXPECT_TRUE(applied_.empty());
  // Framing at the start of the second clause, after the full stop, is replaced there, and the
  // double blanks fold to one.
  EXPECT_EQ(Rewrite("list invoices. could you  list  bills", Words({"list", "invoice"}), Words({"list"})),
            "list invoices. please list bills");
  vocabulary_.SetStructuralRules(false);
  // With structural rules off, the framing row has no effect at all.
  EXPECT_EQ(Rewrite("could you list invoices", Words({"list"}), Words({"list"})), "could you list invoices");
}

TEST_F(RewriteTest, StrongestRowWins) {
  vocabulary_.SetTerms({Term("action", "purge", "delete"), Term("action", "purge", "remove", "ops")});
  const OrdinalSet actions = Words({"delete", "remove"});
  // For agent "ops" the row naming ops outranks the "*" row. For "billing" only the "*" row
  // matches, giving "delete".
  EXPECT_EQ(Rewrite("purge the file", actions, actions, "ops"), "remove the file");
  EXPECT_EQ(applied_, List{"lexicon:action purge -> remove"});
  EXPECT_EQ(Rewrite("purge the file", actions, actions, "billing"), "delete the file");

  // Two rows of equal strength disagree: no rewrite.
  vocabulary_.SetTerms({Term("action", "purge", "delete"), Term("action", "purge", "remove")});
  EXPECT_EQ(Rewrite("purge the file", actions, actions), "purge the file");
  // Two rows of equal strength that agree: the first is used.
  vocabulary_.SetTerms({Term("action", "purge", "delete"), Term("action", "purge", "delete")});
  EXPECT_EQ(Rewrite("purge the file", actions, actions), "delete the file");
  // The duplicate rows produce a single applied reading, not two.
  EXPECT_EQ(applied_.size(), 1u);
}

TEST_F(RewriteTest, AnotherAgentsRowsArePassedOver) {
  // The longer span is another agent's row: the shorter one of this agent
  // and every agent is read instead, and the other agent reads its own.
  vocabulary_.SetTerms({Term("action", "purge", "delete")});
  vocabulary_.SetPhrases({Phrase("action", "purge the file", "remove", "billing")});
  const OrdinalSet actions = Words({"delete", "remove"});
  // For "ops" the billing phrase is passed over, so only the one-word term applies and "the file"
  // is left as typed.
  EXPECT_EQ(Rewrite("purge the file", actions, actions, "ops"), "delete the file");
  EXPECT_EQ(applied_, List{"lexicon:action purge -> delete"});
  // For "billing" the three-word phrase covers more words than the term, so it replaces the whole
  // span with one word.
  EXPECT_EQ(Rewrite("purge the file", actions, actions, "billing"), "remove");
  EXPECT_EQ(applied_, List{"phrases:action purge the file -> remove"});
  // A row added after a rewrite is read by the next one.
  vocabulary_.SetTerms({Term("action", "purge", "delete"), Term("action", "wipe", "delete", "ops")});
  EXPECT_EQ(Rewrite("wipe it", actions, actions, "ops"), "delete it");
}

TEST_F(RewriteTest, LongestSpanFirstAndTheToolsOwnWordsKept) {
  vocabulary_.SetPhrases({Phrase("domain", "money owed", "invoice"), Phrase("domain", "money", "payment")});
  const OrdinalSet declared = Words({"invoice", "payment", "show"});
  // The two-word phrase beats the one-word one. The bracket on the first word and the ")." on the
  // last are kept around the replacement.
  EXPECT_EQ(Rewrite("show (money owed).", declared, Words({"show"})), "show (invoice).");
  EXPECT_EQ(applied_, List{"phrases:domain money owed -> invoice"});
  EXPECT_EQ(Rewrite("show money, owed", declared, Words({"show"})), "show payment, owed");  // a trail breaks the span

  // Words the tools already declare are left as they are.
  vocabulary_.SetPhrases({Phrase("domain", "invoice", "payment")});
  EXPECT_EQ(Rewrite("show invoice", declared, Words({"show"})), "show invoice");
  // A target the tools do not declare is not written.
  vocabulary_.SetPhrases({Phrase("domain", "cash", "ledger")});
  EXPECT_EQ(Rewrite("show cash", declared, Words({"show"})), "show cash");
}

TEST_F(RewriteTest, ValuesAreNeverRewritten) {
  vocabulary_.SetTerms({Term("term", "acme", "organisation")});
  const OrdinalSet declared = Words({"organisation", "show"});
  const OrdinalSet parameters = Words({"customer"});
  // "customer" is a parameter word, so "acme" after a colon, before it, or after "=" is a value
  // and is kept.
  EXPECT_EQ(Rewrite("show customer: acme", declared, Words({"show"}), "ops", parameters), "show customer: acme");
  EXPECT_EQ(Rewrite("show acme customer", declared, Words({"show"}), "ops", parameters), "show acme customer");
  EXPECT_EQ(Rewrite("show customer = acme", declared, Words({"show"}), "ops", parameters), "show customer = acme");
  // With no parameter word in the turn, "acme" is no value, and the term row rewrites it.
  EXPECT_EQ(Rewrite("show acme", declared, Words({"show"}), "ops", parameters), "show organisation");
  // A term row is applied in a negated clause; only structural rules are held back.
  EXPECT_EQ(Rewrite("do not show acme", declared, Words({"show"}), "ops", parameters), "do not show organisation");
}

TEST_F(RewriteTest, PassiveRecast) {
  vocabulary_.SetStructuralRules(true);
  const OrdinalSet actions = Words({"archive", "delete", "deleted"});
  struct Row {
    const char* name;
    std::string turn;
    std::string rewritten;
    List applied;
  };
  // A subject, then a modal frame ("should", "ought to", "have to") with "be" and a participle
  // whose stem is an action, is recast as the imperative with the subject after it. Punctuation
  // and earlier clauses are kept. A negation, a wh-word subject, a non-action stem or a missing
  // subject leave the turn untouched.
  const std::array<Row, 7> rows = {{
      {"should", "the invoice should be deleted.", "delete the invoice.",
       {"structural:passive should be deleted -> delete"}},
      {"two-word frame", "(the old logs ought to be deleted today", "(delete the old logs today",
       {"structural:passive ought to be deleted -> delete"}},
      {"second clause", "hello. logs have to be archived", "hello. archive logs",
       {"structural:passive have to be archived -> archive"}},
      {"negated", "the invoice must not be deleted", "the invoice must not be deleted", {}},
      {"wh-word in the subject", "what should be deleted", "what should be deleted", {}},
      {"no action stems alike", "invoices should be paid", "invoices should be paid", {}},
      {"no subject", "should be deleted", "should be deleted", {}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Rewrite(row.turn, actions, actions), row.rewritten);
    EXPECT_EQ(applied_, row.applied);
  }
}

TEST_F(RewriteTest, WrittenWordsAreNotRewrittenAgain) {
  vocabulary_.SetStructuralRules(true);
  vocabulary_.SetTerms({Term("action", "delete", "remove")});
  const OrdinalSet declared = Words({"remove", "file"});
  const OrdinalSet actions = Words({"delete", "remove"});
  EXPECT_EQ(Rewrite("delete the file", declared, actions), "remove the file");
  // The recast writes "delete" and marks it written, so the delete -> remove term is not applied
  // to it afterwards.
  EXPECT_EQ(Rewrite("the file should be deleted", declared, actions), "delete the file");
}

TEST_F(RewriteTest, EmptyAndBlankTurns) {
  EXPECT_EQ(Rewrite("", {}, {}), "");
  EXPECT_EQ(Rewrite(" \t \n", {}, {}), "");
  // Blank runs are folded even when no reading applies.
  EXPECT_EQ(Rewrite("  list\t\tinvoices ", {}, {}), "list invoices");
  EXPECT_EQ(Normaliser::Rewrite("list", nullptr, "", {}, {}, {}, nullptr), "list");  // shared vocabulary
}

TEST_F(RewriteTest, ReadingsForAnAgentInOrder) {
  vocabulary_.SetTerms({Term("action", "purge", "delete", "ops"), Term("term", "Acme", "org", "billing")});
  vocabulary_.SetPhrases({Phrase("question", "how  many", "count")});
  vocabulary_.SetFraming({"could you"});
  std::vector<VocabularyQuestion> questions(1);
  questions[0].SetPhrase("is there");
  questions[0].SetCanonical("list");
  vocabulary_.SetQuestionForms(std::move(questions));

  auto describe = [](const std::vector<Normaliser::Reading>& readings) {
    List lines;
    for (const auto& reading : readings) lines.push_back(reading.Describe());
    return lines;
  };
  // Without structural rules, only the rows that match "ops" are listed, terms first and then
  // phrases. The billing term is left out.
  EXPECT_EQ(describe(Normaliser::ReadingsFor(vocabulary_, "ops")),
            (List{"lexicon:action purge -> delete", "phrases:question how  many -> count"}));
  vocabulary_.SetStructuralRules(true);
  const auto readings = Normaliser::ReadingsFor(vocabulary_, "ops");
  // The structural readings follow the rows: framing first, then the question forms.
  EXPECT_EQ(describe(readings), (List{"lexicon:action purge -> delete", "phrases:question how  many -> count",
                                      "structural:framing could you -> please", "structural:question is there -> list"}));
  EXPECT_EQ(readings[1].Words, (List{"how", "", "many"}));  // empty pieces kept: never matches a turn
  // Strength scores the ops action term 3, the shared question phrase 1 and the framing reading 0.
  EXPECT_EQ(Normaliser::Strength(readings[0]), 3);
  EXPECT_EQ(Normaliser::Strength(readings[1]), 1);
  EXPECT_EQ(Normaliser::Strength(readings[2]), 0);
}

TEST(NormaliserWordsTest, AppliesSpansAndNegated) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  const OrdinalSet declared = Words({"invoice", "list", "summary"});
  const OrdinalSet actions = Words({"list"});
  struct Row {
    const char* name;
    Normaliser::Reading reading;
    bool applies;
  };
  // A reading applies when its target is declared, and for an action reading when the target is
  // among the actions. Framing needs no target. A reading whose own words the tools already use
  // does not apply.
  const std::array<Row, 6> rows = {{
      {"framing", {{"could", "you"}, "", "structural", "framing"}, true},
      {"no target, not framing", {{"kindly"}, "", "phrases", "domain"}, false},
      {"action target declared", {{"purge"}, "list", "lexicon", "action"}, true},
      {"action target not an action", {{"purge"}, "invoice", "lexicon", "action"}, false},
      {"domain target word declared", {{"bill"}, "the invoices", "phrases", "domain"}, true},
      {"said in the tools' words", {{"the", "invoices"}, "summary", "phrases", "domain"}, false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Normaliser::Applies(row.reading, declared, actions, reader), row.applies);
  }

  // The words are "(list", "the)", "invoices,", "(not", "now).", "never": a lead is allowed only
  // on the first word of a span and a trail only on the last.
  auto words = Normaliser::Split("(list the) invoices, (not now). never");
  EXPECT_TRUE(Normaliser::Spans(words, 0, 2));
  EXPECT_FALSE(Normaliser::Spans(words, 0, 3));  // a trail inside
  EXPECT_FALSE(Normaliser::Spans(words, 2, 2));  // a trail inside
  EXPECT_TRUE(Normaliser::Spans(words, 3, 2));   // a lead first and a trail last
  EXPECT_FALSE(Normaliser::Spans(words, 5, 2));  // past the end
  EXPECT_FALSE(Normaliser::Spans(words, -1, 1));
  // Word 3 carries "not" and word 5 is "never" itself. Clause 0 has no negator.
  EXPECT_FALSE(Normaliser::Negated(words, 0));
  EXPECT_TRUE(Normaliser::Negated(words, 3));
  EXPECT_TRUE(Normaliser::Negated(words, 5));
  // A written word blocks every span that covers it.
  words[1].Written = true;
  EXPECT_FALSE(Normaliser::Spans(words, 0, 2));
}

TEST(NormaliserWordsTest, ValuesAgreeWithIsValue) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  const OrdinalSet parameters = Words({"customer", "amount"});
  struct Row {
    const char* turn;
    std::vector<bool> values;    // Values: IsValue and the spans after a colon
    std::vector<bool> is_value;  // IsValue alone
  };
  // After "customer:", Values marks every word to the clause end ("acme corp"), while IsValue
  // marks only "acme". A comma after the parameter breaks the link. A colon after a word that is
  // no parameter marks nothing.
  const std::array<Row, 7> rows = {{
      {"show customer acme", {true, false, true}, {true, false, true}},
      {"acme customer", {true, false}, {true, false}},
      {"customer: acme corp. list", {false, true, true, false}, {false, true, false, false}},
      {"customer, acme", {false, false}, {false, false}},
      {"customer = the acme", {false, true, false, true}, {false, true, false, true}},
      {"for: acme", {false, false}, {false, false}},
      {"customer for: acme", {false, false, true}, {false, false, true}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.turn);
    const auto words = Normaliser::Split(row.turn);
    EXPECT_EQ(Normaliser::Values(words, parameters, reader), row.values);
    std::vector<bool> each;
    for (std::size_t i = 0; i < words.size(); ++i) {
      each.push_back(Normaliser::IsValue(words, static_cast<int>(i), parameters, reader));
    }
    EXPECT_EQ(each, row.is_value);
  }
}

TEST(NormaliserWordsTest, ForwardedLists) {
  EXPECT_EQ(Normaliser::Negators().size(), Selector::Negators.size());
  EXPECT_EQ(Normaliser::Framing(), HostVocabulary::Shared().Framing());
  // Each shared question form appears twice among the normaliser's question forms.
  EXPECT_EQ(Normaliser::QuestionForms().size(), 2 * HostVocabulary::Shared().QuestionForms().size());
}

}  // namespace
}  // namespace kiv
