/*
 * Tests the intents and lexicon verbs: loading a lexicon file with its digest, refusing bad input,
 * the summary report, the vocabulary ladder and the library that BuildIntents writes. Helpers
 * build ToolRecord lists either from a few hand-written axes or from the fifty-tool fixture table.
 * Options wraps a model into IntentsOptions, leaving every other option at its default. The larger
 * cases pin whole outputs by SHA-256 digest or by exact report text. The lexicon verb is checked
 * against a golden WN-LMF fixture and, in optimized builds without sanitizers, against the shipped
 * WordNet file.
 */
#include "plan/catalogue/router/intents_verbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "plan/catalogue/router/intent_builder.h"
#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon_builder.h"
#include "plan/vocabulary/ladder_fixture.h"
#include "tests/shipped_lexicon.h"

namespace kiv {
namespace {

// Path of the lexicon the build places under its binary directory.
const std::string kShipped = std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json";

// The object becomes the single object segment, or no segment when it is empty. The needs become
// required parameters, which BuildIntents turns into the intent's required entities.
ToolRecord Record(std::string name, std::string action, std::string object, std::vector<std::string> needs = {}) {
  ToolRecord tool;
  tool.Name = std::move(name);
  tool.Action = std::move(action);
  tool.Object = object;
  tool.ObjectSegments = object.empty() ? std::vector<std::string>() : std::vector<std::string>{object};
  tool.RequiredParams = std::move(needs);
  return tool;
}

// Each fixture row's blank-separated segments and required names are split into lists, and the
// object is the last segment, or empty when there is none.
ExtractedModel FiftyTools() {
  ExtractedModel model;
  for (const testing_fixture::ToolRow& row : testing_fixture::kFiftyTools) {
    ToolRecord tool;
    tool.Name = std::string(row.name);
    tool.Action = std::string(row.action);
    tool.ObjectSegments = testing_fixture::SplitBlanks(row.segments);
    tool.Object = tool.ObjectSegments->empty() ? "" : tool.ObjectSegments->back();
    tool.Title = std::string(row.title);
    tool.Description = std::string(row.description);
    tool.RequiredParams = testing_fixture::SplitBlanks(row.required);
    model.Tools->push_back(std::move(tool));
  }
  return model;
}

IntentsOptions Options(ExtractedModel model) {
  IntentsOptions options;
  options.Model = std::move(model);
  return options;
}

TEST(LexiconSourceLoad, MissingFileMeansNoLexicon) {
  // Covers no path, an empty path and a path to a file that does not exist. Each must load as the
  // empty source rather than throw.
  for (const std::optional<std::string>& path :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(testing::TempDir() + "/no_such_lexicon.json")}) {
    const LexiconSource source = LexiconSource::Load(path);
    // No path, or an empty one, means the default, which a build may hold.
    if ((!path || path->empty()) && std::filesystem::exists(LexiconSource::DefaultFolder() + "/lexicon.json"))
      continue;
    EXPECT_EQ(source.Description, LexiconSource::kNone);
    EXPECT_EQ(source.Sha256, "");
    EXPECT_TRUE(source.Words().IsEmpty());
  }
}

// The tests link the library into their program, as kiv does: in the build
// tree the default is the build's own lexicon.
TEST(LexiconSourceLoad, AProgramOfTheBuildTreeFindsTheBuildsLexicon) {
  const std::filesystem::path built = std::filesystem::path(KIV_BINARY_DIR) / "plan" / "lexicon";
  KIV_NEED_SHIPPED_LEXICON();
  EXPECT_TRUE(std::filesystem::equivalent(LexiconSource::DefaultFolder(), built)) << LexiconSource::DefaultFolder();
}

TEST(LexiconSourceLoad, DigestIsOfTheFileBytes) {
  // Blanks the lexicon writer never writes: the digest is of these bytes.
  const std::string path = testing::TempDir() + "/spaced_lexicon_" + std::to_string(getpid()) + ".json";
  const std::string bytes = "{ \"derivation\": {\"send\": [\"sender\"], \"sender\": [\"send\"]} }\n";
  // A temporary stream flushes and closes the file at the end of the statement, before Load reads
  // it.
  std::ofstream(path, std::ios::binary) << bytes;
  const LexiconSource source = LexiconSource::Load(path);
  EXPECT_EQ(source.Sha256, Sha256Hex(bytes));
  // The description is the path followed by the first twelve hex digits of the digest.
  EXPECT_EQ(source.Description, path + " (sha256 " + Sha256Hex(bytes).substr(0, 12) + ")");
  EXPECT_FALSE(source.Words().IsEmpty());
  // A second temporary stream truncates the file. Rewritten as the array [1], it makes Load throw,
  // unlike a missing file, which loads as the empty source.
  std::ofstream(path, std::ios::binary) << "[1]";
  EXPECT_THROW(LexiconSource::Load(path), Error);
}

TEST(IntentsVerb, RefusesNullOptionsAndUnresolvedSignatures) {
  // A null options pointer throws. An unresolved signature instead returns a single refusal
  // finding and leaves every output empty, even though the other two tools resolved.
  EXPECT_THROW(Verbs::Intents(nullptr), Error);
  ExtractedModel model;
  model.Tools = {Record("a", "list", "orders"), Record("b", "send", "mail"), Record("c", "pay", "bill")};
  (*model.Tools)[1].SignatureResolved = false;
  const IntentsOptions options = Options(model);
  const IntentsResult result = Verbs::Intents(&options);
  ASSERT_EQ(result.Findings.size(), 1u);
  EXPECT_EQ(result.Findings[0].ToString(),
            "REFUSED: 1 tool(s) whose signature could not be resolved: b. The intents derived from them would name "
            "an entity set nobody read, and the router would treat a request as complete while an entity it never "
            "learned about was missing.");
  EXPECT_TRUE(result.Document.empty());
  EXPECT_TRUE(result.Report.empty());
  EXPECT_TRUE(result.Ladder.Rungs.empty());
}

TEST(IntentsVerb, ReportLinesFindingsAndRung) {
  struct Case {
    const char* name;
    std::vector<ToolRecord> tools;
    bool noSource;
    std::optional<Rung> rung;
    std::vector<std::string> head;  // the first five report lines
    std::vector<std::string> findings;
  };
  // The first case is refused for having no tools. The second has pay_bill need bill_id, leaving
  // one tool with no entity, which is too few for the note. Two tools with no entity get the note.
  // Empty action and object count as derived axes, which the first report line flags.
  const Case cases[] = {
      {"no tools",
       {},
       false,
       std::nullopt,
       {"  axes declared / derived: 0/0", "  intents                : 0", "  with an ambiguity set  : 0",
        "  requiring no entity    : 0", "  lexicon                : "},
       {"REFUSED: the model carries no tools, so the intent library is empty and a router generated from it can "
        "reach nothing."}},
      {"one tool without entities gives no note",
       {Record("list_orders", "list", "orders"), Record("pay_bill", "pay", "bill", {"bill_id"})},
       true,
       std::nullopt,
       {"  axes declared / derived: 2/0", "  intents                : 2", "  with an ambiguity set  : 0",
        "  requiring no entity    : 1", "  lexicon                : "},
       {}},
      {"two tools without entities give the note",
       {Record("list_orders", "list", "orders"), Record("pay_bill", "pay", "bill")},
       false,
       Rung::L1,
       {"  axes declared / derived: 2/0", "  intents                : 2", "  with an ambiguity set  : 0",
        "  requiring no entity    : 2", "  lexicon                : "},
       {"2 tools require no entity, so the needs axis separates none of them and their action and object carry the "
        "whole relation"}},
      {"every axis derived",
       {Record("list_orders", "", ""), Record("list_orders_again", "", "")},
       false,
       std::nullopt,
       {"  axes declared / derived: 0/2   (every tool: the model carries no axes and wants regenerating)",
        "  intents                : 2", "  with an ambiguity set  : 0", "  requiring no entity    : 2",
        "  lexicon                : "},
       {"2 tools require no entity, so the needs axis separates none of them and their action and object carry the "
        "whole relation"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ExtractedModel model;
    model.Tools = row.tools;
    IntentsOptions options = Options(model);
    // Every expected head ends the lexicon line right after the colon, both with the default
    // source and with the source cleared here.
    if (row.noSource) options.Lexicon = nullptr;
    options.Rung = row.rung;
    const IntentsResult result = Verbs::Intents(&options);
    // The ladder header is read at index 5, so the report must hold at least the five head lines
    // plus one.
    ASSERT_GE(result.Report.size(), row.head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(result.Report.begin(), result.Report.begin() + 5), row.head);
    EXPECT_EQ(result.Report[5], "  the vocabulary ladder  :");
    std::vector<std::string> findings;
    for (const Finding& finding : result.Findings) findings.push_back(finding.ToString());
    EXPECT_EQ(findings, row.findings);
    // The library's rung is the explicit rung when one was given, and otherwise whatever the
    // ladder chose.
    EXPECT_EQ(*result.Library.Rung, row.rung ? std::string(NameOf(*row.rung)) : result.Ladder.Chosen);
    EXPECT_FALSE(result.Document.empty());
  }
}

TEST(IntentsVerb, AnExplicitRungIsUsedAndTheLadderStillSearched) {
  ExtractedModel model;
  model.Tools = {Record("send_mail", "send", "mail"), Record("send_post", "send", "mail")};
  IntentsOptions options = Options(model);
  // Both tools share action and object and need nothing, so they form one ambiguity set of two.
  // The explicit L1 is used, yet the ladder is still walked.
  options.Rung = Rung::L1;
  const IntentsResult result = Verbs::Intents(&options);
  EXPECT_EQ(*result.Library.Rung, "L1");
  EXPECT_EQ(result.Ladder.Rungs.size(), 2u);  // no lexicon: L0 and L1
  EXPECT_EQ(result.Report[2], "  with an ambiguity set  : 2");
}

TEST(BuildIntents, CollisionsEntitiesAndRungs) {
  // send_mail and send_post have the same axes and the same needs in a different order, so they
  // collide, while pay_bill stands alone.
  OptionalList<ToolRecord> tools = std::vector<ToolRecord>{
      Record("send_mail", "send", "mail", {"b", "a"}), Record("send_post", "send", "mail", {"a", "b"}),
      Record("pay_bill", "pay", "bill")};
  AgentRecord one;
  one.Name = "one";
  one.AllowedTools = std::vector<std::string>{"send_mail", "send_post"};
  AgentRecord two;
  two.Name = "two";
  two.AllowedTools = std::vector<std::string>{"send_mail", "send_post", "pay_bill"};
  const OptionalList<AgentRecord> agents = std::vector<AgentRecord>{one, two};
  // Intents do not keep input order: pay_bill, passed last, comes out first, and the required
  // entities come out sorted, so b, a reads as a, b.
  const IntentLibrary library =
      Extractor::BuildIntents(tools, agents, std::nullopt, Rung::L0, nullptr, std::nullopt, nullptr);
  EXPECT_EQ(*library.Version, "2");
  EXPECT_EQ(*library.Rung, "L0");
  EXPECT_EQ(*library.LexiconSha256, "");
  ASSERT_EQ(library.Intents->size(), 3u);
  const IntentRecord& pay = (*library.Intents)[0];
  EXPECT_EQ(*pay.Tool, "pay_bill");
  EXPECT_TRUE(pay.AmbiguousWith->empty());
  const IntentRecord& mail = (*library.Intents)[1];
  EXPECT_EQ(*mail.Tool, "send_mail");
  EXPECT_EQ(*mail.RequiredEntities, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*mail.AmbiguousWith, std::vector<std::string>{"send_post"});
  EXPECT_EQ(*(*library.Intents)[2].AmbiguousWith, std::vector<std::string>{"send_mail"});
  // Each Does and To entry carries a matching rung tag, and at L0 every Does tag is L0.
  for (const IntentRecord& intent : *library.Intents) {
    for (const std::string& rung : *intent.DoesAt) EXPECT_EQ(rung, "L0");
    EXPECT_EQ(intent.DoesAt->size(), intent.Does->size());
    EXPECT_EQ(intent.ToAt->size(), intent.To->size());
  }
  // RungOf falls back to L0 both when there is no map and when the name is absent from it.
  EXPECT_EQ(Extractor::RungOf(nullptr, "x"), "L0");
  const OrdinalMap<Rung> rungs = {{"x", Rung::L3}};
  EXPECT_EQ(Extractor::RungOf(&rungs, "x"), "L3");
  EXPECT_EQ(Extractor::RungOf(&rungs, "y"), "L0");
  // The same arguments that built an L0 library above throw when L2 is asked for.
  EXPECT_THROW(Extractor::BuildIntents(tools, agents, std::nullopt, Rung::L2, nullptr, std::nullopt, nullptr), Error);
}

// The fifty-tool office catalogue with the shipped lexicon: the library
// document and the report are fixed by their digests.
TEST(IntentsVerb, FiftyToolsWithTheShippedLexicon) {
  KIV_NEED_SHIPPED_LEXICON();
  IntentsOptions options = Options(FiftyTools());
  // Loads the build's own lexicon file, so the report's lexicon line names that path and its
  // digest.
  options.Lexicon = std::make_shared<LexiconSource>(LexiconSource::Load(kShipped));
  const std::string every(Catalogue::kEveryToolAgent);
  // Each probe pairs a request made as the every-tool agent with the tool label it should resolve
  // to. The ladder counts how many resolve at each rung.
  options.Probes = {{"1", every, "send an email to bob about lunch", "send_email"},
                    {"2", every, "pay the invoice", "pay_invoice"},
                    {"3", every, "cancel my meeting", "cancel_event"},
                    {"4", every, "show the calendar", "list_events"},
                    {"5", every, "dispatch the invoice", "send_invoice"}};
  const IntentsResult result = Verbs::Intents(&options);
  std::string report;
  for (const std::string& line : result.Report) report += line + "\n";
  // The lexicon line names the build tree's file.
  const std::string path = kShipped + " (sha256 a97c311a4e93)";
  // Swapping the path for SHIPPED keeps the expected text the same wherever the build tree lies.
  // The digest prefix is the shipped lexicon's, whose full value the WordNet test below checks.
  report.replace(report.find(path), path.size(), "SHIPPED");
  // The whole library document is pinned by its digest, so any change to its content changes this
  // expected value.
  EXPECT_EQ(Sha256Hex(result.Document), "f9d7f539a953ff52bd275a2a3af87549639af8adec0fbae0f29b45d09ed47037");
  EXPECT_EQ(report,
            "  axes declared / derived: 50/0\n"
            "  intents                : 50\n"
            "  with an ambiguity set  : 0\n"
            "  requiring no entity    : 3\n"
            "  lexicon                : SHIPPED\n"
            "  the vocabulary ladder  :\n"
            "    L0     69 term(s)  holds, 2/5 probe(s) resolve to their label\n"
            "    L1     93 term(s)  holds, 2/5 probe(s) resolve to their label\n"
            "    L2    182 term(s)  holds, 2/5 probe(s) resolve to their label\n"
            "    L3    182 term(s)  holds, 2/5 probe(s) resolve to their label\n"
            "    L4    194 term(s)  holds, 4/5 probe(s) resolve to their label <- chosen\n"
            "    L5    194 term(s)  holds, 4/5 probe(s) resolve to their label\n"
            "  NOTE: the search reached L4, where the table carries the words the titles use. A score taken here "
            "measures whether the catalogue distinguishes its own tools rather than whether a wording reaches the "
            "right one.\n");
  // L4 is chosen over L5, which scores the same, and reaching L4 is what adds the titles note at
  // the end of the report.
  EXPECT_EQ(*result.Library.Rung, "L4");
  ASSERT_EQ(result.Findings.size(), 1u);
  EXPECT_EQ(result.Findings[0].ToString(),
            "3 tools require no entity, so the needs axis separates none of them and their action and object carry "
            "the whole relation");
}

TEST(LexiconVerb, FixtureCountsAndRefusal) {
  // Null options throw. The fixture file must build exactly the golden document stored beside it,
  // with a digest of that document and the builder's notice.
  EXPECT_THROW(Verbs::Lexicon(nullptr), Error);
  LexiconOptions options;
  options.WordNetPath = std::string(KIV_TEST_DATA) + "/lexicon/wordnet_fixture.xml";
  const LexiconResult result = Verbs::Lexicon(&options);
  EXPECT_FALSE(result.Refused());
  std::ifstream golden(std::string(KIV_TEST_DATA) + "/lexicon/wordnet_fixture.lexicon.json", std::ios::binary);
  std::ostringstream bytes;
  bytes << golden.rdbuf();
  EXPECT_EQ(result.Document, bytes.str());
  EXPECT_EQ(result.Sha256, Sha256Hex(result.Document));
  EXPECT_EQ(result.Notice, LexiconBuilder::Notice());
  // The report holds six count lines followed by the digest line.
  ASSERT_EQ(result.Report.size(), 7u);
  EXPECT_EQ(result.Report[6], "sha256             : " + result.Sha256);

  // Nouns alone: the file reads, and yields nothing the ladder can use.
  const std::string nouns = testing::TempDir() + "/nouns_only_" + std::to_string(getpid()) + ".xml";
  // A single noun entry with a sense, and no derivational link or verb synset anywhere.
  std::ofstream(nouns, std::ios::binary)
      << "<LexicalResource>\n<Lexicon id=\"t\">\n<LexicalEntry id=\"t-box-n\">\n"
         "<Lemma writtenForm=\"box\" partOfSpeech=\"n\"/>\n<Sense id=\"t-box-1\" synset=\"t-1-n\"/>\n"
         "</LexicalEntry>\n</Lexicon>\n</LexicalResource>\n";
  options.WordNetPath = nouns;
  const LexiconResult empty = Verbs::Lexicon(&options);
  ASSERT_TRUE(empty.Refused());
  EXPECT_EQ(empty.Findings[0].Message,
            nouns + " yielded no derivational link and no verb synset. It is not an Open English WordNet WN-LMF file, "
                    "and a lexicon built from it would load cleanly and admit nothing above L1.");
  // Apart from its last line, the report holds the six count lines, all zero. A refused build
  // still writes a document.
  EXPECT_EQ(std::vector<std::string>(empty.Report.begin(), empty.Report.end() - 1),
            (std::vector<std::string>{"derivational links : 0 words", "verb synsets       : 0",
                                      "verbs with synonyms: 0", "noun synsets       : 0",
                                      "nouns with synonyms: 0", "irregular forms    : 0"}));
  EXPECT_FALSE(empty.Document.empty());
}

#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(KIV_SLOW_BUILD)
// The shipped WordNet file through the verb gives the shipped lexicon (too
// slow to repeat in a sanitized debug build, where the digest of the built
// lexicon is checked by the shipped-lexicon tests instead).
TEST(LexiconVerb, ShippedWordNetGivesTheShippedLexicon) {
  LexiconOptions options;
  options.WordNetPath = std::string(KIV_SOURCE_DIR) + "/data/wordnet/english-wordnet-2024.xml.gz";
  const LexiconResult result = Verbs::Lexicon(&options);
  // The first twelve digits of this digest are the ones the fifty-tool report shows for the
  // shipped lexicon.
  EXPECT_EQ(result.Sha256, "a97c311a4e9311488ddc6d87eef08ac7ccdfc35a32053e0f9f6ac3a2f5ca8758");
  std::string report;
  for (const std::string& line : result.Report) report += line + "\n";
  EXPECT_EQ(report,
            "derivational links : 13396 words\n"
            "verb synsets       : 5733\n"
            "verbs with synonyms: 9127\n"
            "noun synsets       : 41142\n"
            "nouns with synonyms: 92108\n"
            "irregular forms    : 1859\n"
            "sha256             : a97c311a4e9311488ddc6d87eef08ac7ccdfc35a32053e0f9f6ac3a2f5ca8758\n");
  EXPECT_FALSE(result.Refused());
}
#endif

}  // namespace
}  // namespace kiv
