/*
 * Tests the VocabularyMiner steps that turn labelled feedback into rows for a client vocabulary
 * document. It covers splitting turns into words, dropping argument values and digits, and telling
 * open words from closed ones. It also covers collecting the words a client file already holds and
 * building row values with their keys. Apply writes one row into a JsonNode document, and a row
 * that fails leaves the document unchanged. Generate passes each row it mines to a callback, and
 * the MinedRowGenerate fixture reads both the reading and the document from the same vocabulary
 * text.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "plan/authoring/vocabulary_miner.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/catalogue.h"
#include "tests/plan/authoring/three_tools.h"

namespace kiv {
namespace {

// Joins words with "|"; an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : "|") + words[i];
  return out;
}

// The document in its own member order, compact.
std::string Compact(const JsonNode& node) {
  JsonWriter writer(&EscapeForAuthoring);
  node.Write(writer);
  return writer.Take();
}

// Copies the parsed root into a JsonNode so that Apply can edit it in place.
JsonNode Document(std::string_view text) { return JsonNode::From(JsonDocument::Parse(text).root()); }

// Pairs a row class with its JSON text, the form Apply takes.
MinedRow RowOf(std::string row_class, std::string text) {
  MinedRow row;
  row.Class = std::move(row_class);
  row.Row = std::move(text);
  return row;
}

TEST(MinedRowWords, SplitWordsAndOpen) {
  // Unlike the grammar tokens, underscores split here. Apostrophes and inner hyphens stay,
  // punctuation goes, and a non-ASCII letter splits "café" into "caf". Text of punctuation alone
  // gives no words.
  const std::array<std::pair<const char*, const char*>, 5> splits = {{
      {"Send ACME's bills, x-ray 2024!", "send|acme's|bills|x-ray|2024"},
      {"caf\xC3\xA9 ok", "caf|ok"},
      {"under_score", "under|score"},
      {"", ""},
      {"  ...  ", ""},
  }};
  for (const auto& [text, tokens] : splits) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Joined(VocabularyMiner::Split(text)), tokens);
  }

  Selection answer;
  answer.Arguments["amount"] = "250 Euros";
  answer.Arguments["who"] = "Bob";
  // Words of argument values are dropped even when their case differs: "250 Euros" removes
  // "euros", and "Bob" removes "bob". Digits go whether or not there is an answer, so "250" and
  // "7" never appear.
  EXPECT_EQ(Joined(VocabularyMiner::Words("pay 250 euros to bob 7 times", &answer)), "pay|to|times");
  EXPECT_EQ(Joined(VocabularyMiner::Words("pay 250 euros to bob 7 times", nullptr)), "pay|euros|to|bob|times");

  // Articles and "which" are closed; "bills" and "go" are open.
  const std::array<std::pair<const char*, bool>, 5> open = {
      {{"a", false}, {"the", false}, {"which", false}, {"bills", true}, {"go", true}}};
  for (const auto& [word, expected] : open) EXPECT_EQ(VocabularyMiner::Open(word), expected) << word;
}

TEST(MinedRowWords, ClientWordsOfKinAndTerms) {
  // Only strings in kin group arrays and the "from" of term objects count. Null, empty and
  // non-object items are skipped, and so is the string group "h". A kin array or a terms object
  // gives no words at all.
  const JsonNode document = Document(
      R"({"kin":{"g":["bill","a",null],"h":"x"},"terms":[{"from":"inv"},{"to":"x"},{"from":""},{"from":null},3]})");
  const OrdinalSet words = VocabularyMiner::ClientWords(document);
  EXPECT_EQ(Joined({words.begin(), words.end()}), "a|bill|inv");
  EXPECT_TRUE(VocabularyMiner::ClientWords(Document(R"({"kin":[["x","y"]],"terms":{"from":"z"}})")).empty());
  // A number inside a kin group or a non-string "from" is an error, not a skip.
  EXPECT_THROW(VocabularyMiner::ClientWords(Document(R"({"kin":{"g":["a",2]}})")), Error);
  EXPECT_THROW(VocabularyMiner::ClientWords(Document(R"({"terms":[{"from":true}]})")), Error);
}

TEST(MinedRowApply, EachClassWritesItsPlace) {
  struct Case {
    const char* name;
    const char* before;
    const char* row_class;
    const char* row;
    const char* after;
  };
  // A kin row joins the first group that already holds one of its words and appends only the new
  // ones. With none, it adds a group named by its first word, or by the words joined with hyphens
  // if that name is taken. A numeric suffix is then added: with "bill-invoice" and "-2" both
  // taken, the group becomes "bill-invoice-3". A member of the wrong kind is replaced where it
  // stands, a missing one is appended at the end, and idioms build the dotted slot path.
  const Case cases[] = {
      {"kin joins the first group holding a word", R"({"kin":{"x":["y","z"],"invoice":["invoice","receipt"]}})",
       "kin", R"({"words":["bill","invoice"]})", R"({"kin":{"x":["y","z"],"invoice":["invoice","receipt","bill"]}})"},
      {"kin adds a group named by the first word", R"({"version":1})", "kin", R"({"words":["bill","invoice"]})",
       R"({"version":1,"kin":{"bill":["bill","invoice"]}})"},
      {"kin names the group by the joined words", R"({"kin":{"bill":["x","y"]}})", "kin",
       R"({"words":["bill","invoice"]})", R"({"kin":{"bill":["x","y"],"bill-invoice":["bill","invoice"]}})"},
      {"kin never overwrites a group of the joined name",
       R"({"kin":{"bill":["x","y"],"bill-invoice":["p","q"],"bill-invoice-2":["r","s"]}})", "kin",
       R"({"words":["bill","invoice"]})",
       R"({"kin":{"bill":["x","y"],"bill-invoice":["p","q"],"bill-invoice-2":["r","s"],"bill-invoice-3":["bill","invoice"]}})"},
      {"kin that is not an object is replaced in place", R"({"kin":3,"version":1})", "kin",
       R"({"words":["bill","invoice"]})", R"({"kin":{"bill":["bill","invoice"]},"version":1})"},
      {"terms appended", R"({"terms":[{"from":"a"}]})", "terms", R"({"agent":"*","from":"b","kind":"term","to":"c"})",
       R"({"terms":[{"from":"a"},{"agent":"*","from":"b","kind":"term","to":"c"}]})"},
      {"phrases that are not an array are replaced in place", R"({"phrases":"x","version":1})", "phrases",
       R"({"phrase":"p q"})", R"({"phrases":[{"phrase":"p q"}],"version":1})"},
      {"phrasal appended at the end", R"({"version":1})", "phrasal",
       R"({"particle":"up","reads_as":"show","verb":"pull"})",
       R"({"version":1,"phrasal":[{"particle":"up","reads_as":"show","verb":"pull"}]})"},
      {"idioms create the path", R"({"version":1})", "idioms", R"({"slot":"idioms.how_doing.words","word":"fare"})",
       R"({"version":1,"idioms":{"how_doing":{"words":["fare"]}}})"},
      {"idioms replace what is not a container", R"({"idioms":{"how_doing":5,"x":1}})", "idioms",
       R"({"slot":"idioms.how_doing.words","word":"fare"})",
       R"({"idioms":{"how_doing":{"words":["fare"]},"x":1}})"},
      {"idioms keep one copy of a word", R"({"idioms":{"how_doing":{"words":["fare"]}}})", "idioms",
       R"({"slot":"idioms.how_doing.words","word":"fare"})", R"({"idioms":{"how_doing":{"words":["fare"]}}})"},
      // Only groups that held the word and are left below two words go; y
      // never held it and stays.
      {"remove drops the word, its emptied groups and its terms",
       R"({"kin":{"x":["bill","invoice"],"y":["one"],"z":["a","bill","b"]},"terms":[{"from":"bill","to":"invoice"},{"from":"inv"},7]})",
       "remove", R"({"word":"bill"})", R"({"kin":{"y":["one"],"z":["a","b"]},"terms":[{"from":"inv"},7]})"},
      {"remove of a word nowhere changes nothing", R"({"kin":{"y":["one"]}})", "remove", R"({"word":"bill"})",
       R"({"kin":{"y":["one"]}})"},
  };
  // Each case applies one row to a fresh document and compares the compact text in member order,
  // so the position of each member is checked too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonNode document = Document(c.before);
    VocabularyMiner::Apply(document, RowOf(c.row_class, c.row));
    EXPECT_EQ(Compact(document), c.after);
  }
}

// Each failing case must throw and leave the document exactly as it was. That includes a remove
// row that meets a number in a group or in a terms row after the word has been found.
TEST(MinedRowApply, AFailingRowChangesNothing) {
  struct Case {
    const char* name;
    const char* before;
    const char* row_class;
    const char* row;
    ErrorKind kind;
    const char* message;  // empty: not checked
  };
  const Case cases[] = {
      {"a class the miner does not write", R"({"version":1})", "senses", R"({"word":"x"})", ErrorKind::kArgument,
       "the miner writes no 'senses' rows"},
      {"a row that is not JSON", R"({"version":1})", "terms", "{", ErrorKind::kJsonReading, ""},
      {"a row that is not an object", R"({"version":1})", "terms", "[1]", ErrorKind::kFormat, ""},
      {"a kin row without words", R"({"version":1})", "kin", R"({})", ErrorKind::kFormat, ""},
      {"a kin row with a number", R"({"version":1})", "kin", R"({"words":["a",1]})", ErrorKind::kFormat, ""},
      {"an idioms row without a word", R"({"version":1})", "idioms", R"({"slot":"idioms.how_doing.words"})",
       ErrorKind::kFormat, ""},
      {"a remove row over a group holding a number", R"({"kin":{"g":["bill","a",2]}})", "remove",
       R"({"word":"bill"})", ErrorKind::kFormat, ""},
      {"a remove row over a terms row with a number", R"({"kin":{"g":["bill","a","b"]},"terms":[{"from":1}]})",
       "remove", R"({"word":"bill"})", ErrorKind::kFormat, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonNode document = Document(c.before);
    try {
      VocabularyMiner::Apply(document, RowOf(c.row_class, c.row));
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), c.kind);
      // A case with an empty message checks only the error kind.
      if (*c.message != '\0') {
        EXPECT_EQ(error.message(), c.message);
      }
    }
    EXPECT_EQ(Compact(document), c.before);
  }
}

TEST(MinedRowValues, RowTermOrderedKeyAndOrdering) {
  // Term takes kind, from, to and agent, and the row text has its keys sorted. Key is the class, a
  // NUL byte, then the row text, and Ordering wraps both in one JSON object.
  const MinedRow row = VocabularyMiner::Row("terms", VocabularyMiner::Term("action", "bills", "send", ""));
  EXPECT_EQ(row.Row, R"({"agent":"","from":"bills","kind":"action","to":"send"})");
  EXPECT_EQ(row.Key(), std::string("terms") + '\0' + row.Row);
  EXPECT_EQ(row.Ordering(), R"({"class":"terms","row":{"agent":"","from":"bills","kind":"action","to":"send"}})");
  // Ordered sorts the pair by bytes, so "Zed" comes before "apple" because upper-case letters sort
  // first.
  EXPECT_EQ(VocabularyMiner::Ordered("invoice", "bill"), std::make_pair(std::string("bill"), std::string("invoice")));
  EXPECT_EQ(VocabularyMiner::Ordered("Zed", "apple"), std::make_pair(std::string("Zed"), std::string("apple")));
}

TEST(MinerDocument, ParseClientAndSerialise) {
  struct Case {
    const char* name;
    std::string text;
    const char* serialised;
  };
  const Case cases[] = {
      {"empty text", "", "{\n  \"version\": 1\n}\n"},
      {"white space only", " \r\n\t", "{\n  \"version\": 1\n}\n"},
      {"order and number text kept",
       R"({"version": 1.0, "terms": [], "kin": {"billing": ["invoice", "bill"]}, "phrases": [ ]})",
       "{\n  \"version\": 1.0,\n  \"terms\": [],\n  \"kin\": {\n    \"billing\": [\n      \"invoice\",\n"
       "      \"bill\"\n    ]\n  },\n  \"phrases\": []\n}\n"},
      {"a byte-order mark is skipped", "\xEF\xBB\xBF{\"version\":1,\"kin\":{\"b\":[\"x\\u0079\",\"y\"]}}",
       "{\n  \"version\": 1,\n  \"kin\": {\n    \"b\": [\n      \"xy\",\n      \"y\"\n    ]\n  }\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VocabularyMiner::Serialise(VocabularyMiner::ParseClient(c.text)), c.serialised);
  }
  // The reader's refusals pass through.
  for (const char* text : {"[1]", "{", R"({"version":1,"kin":{"solo":["solo"]}})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(VocabularyMiner::ParseClient(text), Error);
  }
}

class MinedRowGenerate : public testing_authoring::ThreeTools {
 protected:
  // Makes a case labelled with a tool, with the digest taken from its agent and turn; the agent
  // defaults to "ops".
  static FeedbackCase Confirmed(std::string turn, std::string label, std::string agent = "ops") {
    FeedbackCase labelled;
    labelled.Turn = std::move(turn);
    labelled.Agent = std::move(agent);
    labelled.Label = std::move(label);
    labelled.Digest = FeedbackCases::DigestOf(labelled.Agent, labelled.Turn);
    return labelled;
  }
  std::vector<std::string> Rows(const FeedbackCase& labelled, std::string_view vocabulary = "",
                                const std::vector<FeedbackCase>& tuning = {}) {
    // The reading and the document both come from the same vocabulary text, so Generate sees one
    // consistent client state. Each row is recorded as its class, a space and its JSON.
    VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs_, vocabulary);
    const JsonNode document = VocabularyMiner::ParseClient(vocabulary);
    std::vector<std::string> rows;
    VocabularyMiner::Generate(labelled, reading, document, tuning,
                              [&](MinedRow row) { rows.push_back(row.Class + " " + row.Row); });
    return rows;
  }
};

TEST_F(MinedRowGenerate, ConfirmedCaseRowsInOrder) {
  // "send" is already the tool's action and "the" is closed. Only "bills" and its singular "bill"
  // give kin and term rows, and each word gives its three rows in the same order.
  const std::vector<std::string> expected = {
      R"(kin {"words":["bills","invoice"]})",
      R"(terms {"agent":"ops","from":"bills","kind":"term","to":"invoice"})",
      R"(terms {"agent":"ops","from":"bills","kind":"action","to":"send"})",
      R"(kin {"words":["bill","invoice"]})",
      R"(terms {"agent":"ops","from":"bill","kind":"term","to":"invoice"})",
      R"(terms {"agent":"ops","from":"bill","kind":"action","to":"send"})",
      R"(phrases {"agent":"ops","canonical":"send invoice","kind":"domain","phrase":"the bills"})",
      R"(phrases {"agent":"ops","canonical":"send invoice","kind":"domain","phrase":"send the bills"})",
  };
  const FeedbackCase labelled = Confirmed("Send the bills", "send_invoice");
  EXPECT_EQ(Rows(labelled), expected);
  // Generating again gives the same rows.
  EXPECT_EQ(Rows(labelled), expected);
}

TEST_F(MinedRowGenerate, WhichWordsBecomeCandidates) {
  struct Case {
    const char* name;
    FeedbackCase labelled;
    std::vector<std::string> expected;
  };
  // A forbidden case and a declined one over the same turn, to show that neither mines rows.
  FeedbackCase forbidden = Confirmed("send the bills", "");
  forbidden.Kind = FeedbackKind::kForbidden;
  forbidden.Forbidden = "send_invoice";
  FeedbackCase declined = Confirmed("send the bills", "send_invoice");
  declined.Kind = FeedbackKind::kDeclined;
  // A case with an empty agent writes "*" as the agent. The particle "off" gives a phrasal row
  // reading as the tool's action "send". A label outside the table, an empty label, a forbidden
  // case and a declined case all give no rows.
  const Case cases[] = {
      // Three letters ending in s, and a double s, give no singular; digits
      // never give rows.
      {"no singular of short or double-s words", Confirmed("bus class 42", "send_invoice"),
       {R"(kin {"words":["bus","invoice"]})", R"(terms {"agent":"ops","from":"bus","kind":"term","to":"invoice"})",
        R"(terms {"agent":"ops","from":"bus","kind":"action","to":"send"})",
        R"(kin {"words":["class","invoice"]})",
        R"(terms {"agent":"ops","from":"class","kind":"term","to":"invoice"})",
        R"(terms {"agent":"ops","from":"class","kind":"action","to":"send"})",
        R"(phrases {"agent":"ops","canonical":"send invoice","kind":"domain","phrase":"bus class"})",
        R"(idioms {"slot":"idioms.summarise.verbs","word":"bus"})",
        R"(idioms {"slot":"idioms.summarise.nouns","word":"invoic"})",
        R"(idioms {"slot":"idioms.summarise.nouns","word":"invoice"})"}},
      {"no agent reads as *, a particle gives phrasal rows", Confirmed("fire off invoice", "send_invoice", ""),
       {R"(kin {"words":["fire","invoice"]})", R"(terms {"agent":"*","from":"fire","kind":"term","to":"invoice"})",
        R"(terms {"agent":"*","from":"fire","kind":"action","to":"send"})",
        R"(phrases {"agent":"*","canonical":"send invoice","kind":"domain","phrase":"fire off"})",
        R"(phrases {"agent":"*","canonical":"send invoice","kind":"domain","phrase":"fire off invoice"})",
        R"(phrasal {"particle":"off","reads_as":"send","verb":"fire"})",
        R"(idioms {"slot":"idioms.summarise.verbs","word":"fire"})",
        R"(idioms {"slot":"idioms.summarise.nouns","word":"invoic"})",
        R"(idioms {"slot":"idioms.summarise.nouns","word":"invoice"})"}},
      {"a label outside the table", Confirmed("send the bills", "pay_bill"), {}},
      {"an empty label", Confirmed("send the bills", ""), {}},
      {"a forbidden case", forbidden, {}},
      {"a declined case", declined, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rows(c.labelled), c.expected);
  }
}

TEST_F(MinedRowGenerate, IdiomSlotsByCue) {
  struct Case {
    const char* turn;
    std::vector<std::string> slots;  // slot=word, in order
  };
  // The idiom nouns are the tool's object terms as the table has them (the
  // stem "invoic" too); words the English default already lists at a slot
  // ("mark", "happened") are not proposed there.
  const Case cases[] = {
      {"mark bills as paid invoice",
       {"idioms.mark_as.verbs=bills", "idioms.summarise.verbs=mark", "idioms.summarise.nouns=invoic",
        "idioms.summarise.nouns=invoice"}},
      {"as bills invoice",
       {"idioms.summarise.verbs=bills", "idioms.summarise.nouns=invoic", "idioms.summarise.nouns=invoice"}},
      {"what happened to bills",
       {"idioms.what_happened.verbs=bills", "idioms.what_happened.nouns=invoic",
        "idioms.what_happened.nouns=invoice", "idioms.relation.verbs=happened", "idioms.relation.verbs=bills",
        "idioms.relation.nouns=invoic", "idioms.relation.nouns=invoice", "idioms.summarise.verbs=happened",
        "idioms.summarise.nouns=invoic", "idioms.summarise.nouns=invoice"}},
      {"how are the bills",
       {"idioms.how_doing.words=bills", "idioms.how_doing.nouns=invoic", "idioms.how_doing.nouns=invoice",
        "idioms.is_right.adjectives=bills", "idioms.is_right.fillers=bills", "idioms.summarise.verbs=bills",
        "idioms.summarise.nouns=invoic", "idioms.summarise.nouns=invoice"}},
      {"stack of bills of stack",
       {"idioms.summarise.verbs=stack", "idioms.summarise.nouns=invoic", "idioms.summarise.nouns=invoice",
        "idioms.container.nouns=stack", "idioms.container.nouns=bills"}},
  };
  // Keeps only idioms rows and parses the JSON after the 7-character "idioms " prefix. "mark … as"
  // feeds mark_as, "what happened" feeds what_happened and relation, "how are" feeds how_doing and
  // is_right, and "X of Y" feeds container. "stack", repeated in the turn, is proposed once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    std::vector<std::string> slots;
    for (const std::string& row : Rows(Confirmed(c.turn, "send_invoice"))) {
      if (!row.starts_with("idioms ")) continue;
      const JsonNode object = Document(std::string_view(row).substr(7));
      slots.push_back(object.Find("slot")->text() + "=" + object.Find("word")->text());
    }
    EXPECT_EQ(slots, c.slots);
  }
}

// The vocabulary already holds "bill" in a kin group, so a remove row for "bill" is only
// considered against the tuning cases that contain that word.
TEST_F(MinedRowGenerate, RemoveOnlyWhenEveryTuningCaseOfTheWordIsForbidden) {
  const std::string vocabulary = R"({"version":1,"kin":{"billing":["invoice","bill"]}})";
  FeedbackCase forbidden = Confirmed("show the bill", "");
  forbidden.Kind = FeedbackKind::kForbidden;
  forbidden.Forbidden = "send_invoice";
  FeedbackCase other = forbidden;
  other.Turn = "bill please";
  const FeedbackCase confirmed = Confirmed("send one bill", "send_invoice");
  const std::string remove = R"(remove {"word":"bill"})";
  struct Case {
    const char* name;
    std::vector<FeedbackCase> tuning;
    bool proposed;
  };
  const Case cases[] = {
      {"every case forbidden", {forbidden, other}, true},
      {"one case confirmed", {forbidden, confirmed}, false},
      {"no tuning case holds the word", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The forbidden case itself is mined every time; only the tuning set changes. A remove is
    // proposed only when every tuning case holding "bill" is forbidden, and an empty set proposes
    // none.
    const std::vector<std::string> rows = Rows(forbidden, vocabulary, c.tuning);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), remove) != rows.end(), c.proposed);
  }
}

}  // namespace
}  // namespace kiv
