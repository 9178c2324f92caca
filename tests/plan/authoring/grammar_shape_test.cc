/*
 * Tests how GrammarShape turns a free-text turn into a shape and guards its alphabet. It splits a
 * turn into lower-case words, then maps each word either to a placeholder token or to itself. It
 * also collects the customer's own words from a catalogue or a client file and refuses those words
 * when a shape is written. Finally it reports feedback cases grouped by shape as JSON. The fixture
 * builds one two-tool catalogue and its L1 term table, and Reduce, WordsOfCatalogue and Report are
 * all called with that same pair.
 */
#include "plan/authoring/grammar_shape.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/authoring/feedback.h"
#include "plan/selection/selection.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

// Builds a ToolDeclaration by moving in the name, action, object segments and optional required
// parameters.
ToolDeclaration Tool(std::string name, std::string action, std::vector<std::string> segments,
                     std::vector<std::string> params = {}) {
  ToolDeclaration tool;
  tool.Name = std::move(name);
  tool.Action = std::move(action);
  tool.ObjectSegments = std::move(segments);
  tool.RequiredParams = std::move(params);
  return tool;
}

// Puts "|" between words so a whole list compares as one string: {"a","b"} gives "a|b". An empty
// list and a list holding one empty word both give "", so rows cannot tell those two apart.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : "|") + words[i];
  return out;
}

TEST(GrammarShapeWords, TokensLowerAndSplit) {
  struct Row {
    const char* text;
    const char* words;
  };
  // Apostrophes, inner dots and underscores stay inside a word, while hyphens and spaces split.
  // Each non-ASCII letter also splits, so "café" gives "caf". Leading full stops produce an empty
  // first word, which is why "... wait" joins as "|wait".
  const std::array<Row, 8> rows = {{
      {"Show ACME-7 now", "show|acme|7|now"},
      {"Please show my invoices from March 2024.", "please|show|my|invoices|from|march|2024"},
      {"don't  stop", "don't|stop"},
      {"report.pdf and ref_7", "report.pdf|and|ref_7"},
      {"... wait", "|wait"},
      {"caf\xC3\xA9 na\xC3\xAFve", "caf|na|ve"},
      // The Kelvin sign lowers to an ASCII k.
      {"\xE2\x84\xAAilo", "kilo"},
      {"", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Joined(GrammarShape::Tokens(row.text)), row.words);
  }
}

TEST(GrammarShapeWords, ClosedClassAndAlphabet) {
  // The alphabet is the 232 closed-class words plus placeholder names such as ACTION and UNKNOWN.
  // A customer word like "acme" is not in it.
  EXPECT_EQ(GrammarShape::ClosedClass().size(), 232u);
  const OrdinalSet alphabet = GrammarShape::Alphabet();
  for (const char* word : {"may", "whether", "won't", "ACTION", "UNKNOWN", "irregular"})
    EXPECT_TRUE(alphabet.count(word)) << word;
  EXPECT_FALSE(alphabet.count("acme"));
  // The digest is the SHA-256 hex of the alphabet's words, in set order, joined by newlines, so
  // adding or dropping any word changes it.
  std::string joined;
  for (const std::string& word : alphabet) joined += (joined.empty() ? "" : "\n") + word;
  EXPECT_EQ(GrammarShape::AlphabetDigest(), Sha256Hex(joined));
}

// Two tools: show_invoice, and search_orders with a required customerName parameter. table_ is the
// L1 term table of that catalogue, held by unique_ptr and passed on as a raw pointer.
class GrammarShapeReduce : public ::testing::Test {
 protected:
  GrammarShapeReduce() {
    catalogue_.Tools = {Tool("show_invoice", "show", {"invoice"}),
                        Tool("search_orders", "search", {"order"}, {"customerName"})};
    table_ = std::make_unique<TermTable>(Vocabulary::TermsAt(&catalogue_, Rung::L1));
  }
  // By default there is no answer and an empty customer set, so argument values and customer words
  // play no part.
  std::string Reduce(std::string_view turn, const Selection* answer = nullptr, const OrdinalSet& customer = {}) {
    return Joined(GrammarShape::Reduce(turn, answer, table_.get(), &catalogue_, customer));
  }
  Catalogue catalogue_;
  std::unique_ptr<TermTable> table_;
};

TEST_F(GrammarShapeReduce, OneTokenPerWordByTheFirstRuleThatFits) {
  Selection answer;
  answer.Arguments = {{"name", "Northwind today"}, {"file", "report.pdf"}};
  struct Row {
    const char* name;
    const char* turn;
    const char* shape;
  };
  // Each word takes the token of the first rule that fits. Declared actions and objects, and their
  // single plural, give ACTION or OBJECT; "invoicess" is UNKNOWN. Month names give DATE, digits
  // give NUMBER, and the words of customerName, split at its case change, give PARAMETER. "today"
  // sits in the argument value "Northwind today" yet reads DATE, so the date rule comes before
  // VALUE. "report.pdf" reads IDENTIFIER rather than VALUE. Closed or built-in English words stay
  // as themselves; anything else is UNKNOWN.
  const std::array<Row, 9> rows = {{
      {"the worked example", "Please show my invoices from March 2024.", "please|ACTION|my|OBJECT|from|DATE|NUMBER"},
      {"an unknown name and a number", "Show ACME-7 now", "ACTION|UNKNOWN|NUMBER|now"},
      {"plural forms of declared words", "searches orders invoicess", "ACTION|OBJECT|UNKNOWN"},
      {"May stays, March is a date", "may march", "may|DATE"},
      {"full stops alone are the empty word, a number", "...", "NUMBER"},
      {"parameter words from a camel-case name", "customer name", "PARAMETER|PARAMETER"},
      {"argument values", "show Northwind today report.pdf", "ACTION|VALUE|DATE|IDENTIFIER"},
      {"an English word of the built-in vocabulary stays", "bucket", "bucket"},
      {"no words", " - ", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Reduce(row.turn, &answer), row.shape);
  }
}

TEST_F(GrammarShapeReduce, CustomerWordsNeverStayAsThemselves) {
  const OrdinalSet customer = GrammarShape::WordsOfCatalogue(&catalogue_, table_.get());
  // "show" and "name" are the customer's, and "my" too when a client file
  // uses it.
  OrdinalSet with_my = customer;
  with_my.insert("my");
  with_my.insert("bucket");
  // "my" is closed-class and "bucket" is built-in English, yet both become UNKNOWN once they are
  // customer words. "show" still reads ACTION because the declared-word rule fits first.
  EXPECT_EQ(Reduce("show my bucket", nullptr, with_my), "ACTION|UNKNOWN|UNKNOWN");
}

TEST(GrammarShapeCustomerWords, OfCatalogueAndClientFile) {
  Catalogue catalogue;
  // Names, actions, segments and parameters are split at case changes and lower-cased. Digits stay
  // on the word before them, so "invoice2Id" gives "invoice2" and "id", and "dueDate" gives "due"
  // and "date". The table may be null here.
  catalogue.Tools = {Tool("SendTo", "send", {"to"}, {"invoice2Id", "dueDate"})};
  const OrdinalSet of_catalogue = GrammarShape::WordsOfCatalogue(&catalogue, nullptr);
  EXPECT_EQ(Joined({of_catalogue.begin(), of_catalogue.end()}), "date|due|id|invoice2|send|to");

  // Kin group names and members, sense names and their verbs, and term words are taken, with
  // hyphens splitting "bill-run". The version, settings, source, kind and agent values are
  // skipped. Blank text gives an empty set.
  const OrdinalSet of_file = GrammarShape::WordsOfClientFile(R"({
    "version": 1, "settings": {"x": "skipped words"}, "source": "skipped too",
    "kin": {"billing": ["Invoice", "bill-run"]},
    "senses": {"dispatch": {"verbs": ["ship"], "kind": "not me"}},
    "terms": [{"agent": "nor me", "word": "Refund"}]})");
  EXPECT_EQ(Joined({of_file.begin(), of_file.end()}), "bill|billing|dispatch|invoice|refund|run|ship");
  EXPECT_TRUE(GrammarShape::WordsOfClientFile("  ").empty());
}

TEST(GrammarShapeWriter, RefusesCustomerWordsAndOutsiders) {
  // Shape joins tokens with spaces. "my" is refused as a customer word even though it is
  // closed-class, while "ACTION" passes. "Please" is refused because only the lower-case form is
  // in the alphabet.
  const GrammarShape::Writer writer(std::vector<std::string>{"my", "ACTION"});
  EXPECT_EQ(writer.Shape({"please", "ACTION"}), "please ACTION");
  struct Row {
    const char* token;
    const char* message;
  };
  const std::array<Row, 3> rows = {{
      {"my", "a word of the customer's catalogue or vocabulary was refused"},
      {"acme", "a token outside the grammar alphabet was refused"},
      {"Please", "a token outside the grammar alphabet was refused"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    try {
      writer.Token(row.token);
      ADD_FAILURE() << "written";
    } catch (const GrammarAlphabetViolation& error) {
      EXPECT_EQ(error.message(), row.message);
    }
  }
}

TEST_F(GrammarShapeReduce, ReportCountsDistinctTurnsPerShape) {
  const auto make = [](std::string agent, std::string turn) {
    FeedbackCase item;
    item.Agent = std::move(agent);
    item.Turn = std::move(turn);
    item.Digest = FeedbackCases::DigestOf(item.Agent, item.Turn);
    return item;
  };
  // The rules in the report are the distinct names before each colon, sorted. "slip" and the
  // capitalised "Phrases" do not appear.
  Selection first;
  first.Tool = "show_invoice";
  first.Candidates = {"show_invoice"};
  first.DecidedBy = "object";
  first.Rewrites = {"lexicon: bill -> invoice", "english: passive", " lexicon ", "slip: x -> y", "Phrases: a"};
  Selection other;
  // An empty DecidedBy is reported as "other", and a selection with no tool has the verdict
  // "unread".
  other.DecidedBy = "";
  // Two thumbs of one turn, a second turn of the same shape, and a shape of
  // one turn.
  const std::vector<FeedbackCase> cases = {make("a", "show invoice"), make("a", "show invoice"),
                                           make("b", "show invoice"), make("a", "bucket 42")};
  // Maps the "bucket 42" turn to `other` and every other turn to `first`.
  const auto read = [&](const FeedbackCase& item) -> const Selection& {
    return item.Turn == "bucket 42" ? other : first;
  };
  const std::string digest = GrammarShape::AlphabetDigest();
  // The two thumbs from agent "a" on one turn share a digest and count once, so "ACTION OBJECT"
  // has 2 turns. "bucket NUMBER" has 1, below k = 2, so it is left out.
  EXPECT_EQ(GrammarShape::Report(cases, read, table_.get(), &catalogue_, {}, 2),
            R"({"alphabet_digest":")" + digest + R"(","k":2,"schema":"kiv-grammar-report/1","shapes":[)" +
                R"({"decided_by":"object","rules":["english","lexicon"],"shape":"ACTION OBJECT","turns":2,)" +
                R"("verdict":"resolved"}]})" + "\n");
  // A k of 0 is reported as 1, which lets the one-turn shape through; keys come out sorted and the
  // text ends with a newline.
  EXPECT_EQ(GrammarShape::Report(cases, read, table_.get(), &catalogue_, {}, 0),
            R"({"alphabet_digest":")" + digest + R"(","k":1,"schema":"kiv-grammar-report/1","shapes":[)" +
                R"({"decided_by":"object","rules":["english","lexicon"],"shape":"ACTION OBJECT","turns":2,)" +
                R"("verdict":"resolved"},{"decided_by":"other","rules":[],"shape":"bucket NUMBER","turns":1,)" +
                R"("verdict":"unread"}]})" + "\n");
  // With no cases, the shapes array is empty but k and the digest are still written.
  EXPECT_EQ(GrammarShape::Report({}, read, table_.get(), &catalogue_, {}, 5),
            R"({"alphabet_digest":")" + digest + R"(","k":5,"schema":"kiv-grammar-report/1","shapes":[]})" + "\n");
}

}  // namespace
}  // namespace kiv
