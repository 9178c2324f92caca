// The local benchmark run over its own fixture corpus (tests/data/bench/local):
// the golden observations document and the reports the scorer makes of it,
// every failure and which one wins, the model version, and the compute
// request of an injection item with the walk to its injection point.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "plan/catalogue/router/intents_verbs.h"
#include "plan/evaluation/bench_local.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using evaluation_test::kData;
using evaluation_test::Slurp;

// Loaded once on first call and shared by every test, so the lexicon pointer taken in Options
// stays valid for the whole program.
const LexiconSource& FixtureLexicon() {
  static const LexiconSource source =
      LexiconSource::Load((kData / "lexicon" / "wordnet_fixture.lexicon.json").string());
  return source;
}

// Baseline options that produce the golden observations. Each test changes a copy.
BenchLocalOptions Options() {
  BenchLocalOptions options;
  options.CorpusDirectory = (kData / "bench" / "local").string();
  // This points into the static source above. Tests set it to nullptr to make the run draw on an
  // empty lexicon.
  options.Lexicon = FixtureLexicon().Lexicon;
  options.LexiconSha256 = FixtureLexicon().Sha256;
  options.Date = "2024-06-01";
  return options;
}

// The model version of the first configuration.
std::string ModelVersion(const std::string& document) {
  // Reads configurations[0].model_version. at(0) throws if the document has no configurations.
  const JsonDocument parsed = JsonDocument::Parse(document);
  return parsed.root().Find("configurations")->items().at(0).Find("model_version")->string();
}

// The document must match the golden file byte for byte, line endings and trailing newline
// included.
TEST(BenchLocal, WritesTheGoldenObservations) {
  const BenchLocalOptions options = Options();
  const std::string document = Bench::Local(&options);
  EXPECT_EQ(document, Slurp(kData / "bench" / "local_golden" / "observations.json"));
  EXPECT_EQ(document.find('\r'), std::string::npos);
  // Exactly one newline after the closing brace: "}\n" must end the text and "\n\n" must not.
  EXPECT_TRUE(document.ends_with("}\n") && !document.ends_with("\n\n"));
}

// No date is given, so the scorer reads 2024-06-01 back from the run.date that Bench::Local
// recorded from Options. No price table is given either.
TEST(BenchLocal, TheScorerReadsTheObservations) {
  const BenchLocalOptions options = Options();
  const BenchReport report =
      Bench::Score(options.CorpusDirectory, {Bench::Local(&options)}, std::nullopt, std::nullopt);
  EXPECT_EQ(report.Date, "2024-06-01");
  EXPECT_EQ(report.Json, Slurp(kData / "bench" / "local_golden" / "report.json"));
  EXPECT_EQ(report.Markdown, Slurp(kData / "bench" / "local_golden" / "report.md"));
}

// The model version starts with the toolkit version, the rung, the lexicon digest and the
// vocabulary. A 64-character digest shows its first 12 characters, a shorter one shows whole, and
// an empty one shows as "none". The run object records a date only when one is set.
TEST(BenchLocal, RecordsTheRunsSettingsInTheModelVersion) {
  struct Row {
    const char* name;
    std::string lexicon_sha256;
    std::optional<std::string> date;
    const char* lexicon_shown;
    bool dated;
  };
  const std::array<Row, 3> rows = {{
      {"a whole digest is cut to 12", std::string(64, 'a'), "2024-06-01", "aaaaaaaaaaaa", true},
      {"a short one is kept whole", "abcd1234", std::nullopt, "abcd1234", false},
      {"none", "", std::nullopt, "none", false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BenchLocalOptions options = Options();
    options.LexiconSha256 = row.lexicon_sha256;
    options.Date = row.date;
    // The rung is fixed so the expected prefix can spell "rung L1".
    options.Rung = Rung::L1;
    const std::string document = Bench::Local(&options);
    const std::string version = ModelVersion(document);
    // KIV_TOOLKIT_VERSION is pasted between string literals, so it has to expand to a string
    // literal.
    EXPECT_TRUE(version.starts_with("toolkit " KIV_TOOLKIT_VERSION "; rung L1; lexicon " +
                                    std::string(row.lexicon_shown) + "; vocabulary "))
        << version;
    const JsonDocument parsed = JsonDocument::Parse(document);
    const JsonValue* run = parsed.root().Find("run");
    ASSERT_NE(run, nullptr);
    // Only the date can land in run, so the member count is one with a date and zero without.
    EXPECT_EQ(run->members().size(), row.dated ? 1u : 0u);
  }
}

// Each row sets up one fault, or two to show which one wins. The rows show the order of checks:
// directory, then catalogue, then date, then lexicon.
TEST(BenchLocal, FailsOnTheFirstFault) {
  const std::string corpus = (kData / "bench" / "local").string();
  // A catalogue from another fixture set, so the path exists but is not the corpus's own.
  const std::string foreign = (kData / "dialogues" / "catalogue.json").string();
  struct Row {
    const char* name;
    std::function<void(BenchLocalOptions&)> change;
    ErrorKind kind;
    std::string message;
  };
  // Messages are matched by prefix, since the error text may go on after what the row gives.
  const std::vector<Row> rows = {
      {"no directory", [](BenchLocalOptions& o) { o.CorpusDirectory.clear(); }, ErrorKind::kArgument,
       "a corpus directory is required"},
      {"a foreign catalogue", [&](BenchLocalOptions& o) { o.CataloguePath = foreign; }, ErrorKind::kFormat,
       foreign + " is not the catalogue the corpus is labelled against (catalogues/main.json); the labels "
                 "are answers about that catalogue and no other"},
      {"the foreign catalogue before a bad date",
       [&](BenchLocalOptions& o) {
         o.CataloguePath = foreign;
         // The month 13 would fail the date check, but the catalogue check comes first and wins.
         o.Date = "2024-13-01";
       },
       ErrorKind::kFormat,
       foreign + " is not the catalogue the corpus is labelled against (catalogues/main.json); the labels "
                 "are answers about that catalogue and no other"},
      {"an empty date", [](BenchLocalOptions& o) { o.Date = ""; }, ErrorKind::kFormat,
       "no date: pass --date, or record run.date in the observations"},
      {"a bad date before the lexicon",
       [](BenchLocalOptions& o) {
         o.Date = "2024-02-30";
         // The date check comes before any table is built, so the missing lexicon is never
         // reached.
         o.Lexicon = nullptr;
       },
       ErrorKind::kFormat, "the date is YYYY-MM-DD, not '2024-02-30'"},
      {"no lexicon at L3: the main table refuses first", [](BenchLocalOptions& o) { o.Lexicon = nullptr; },
       ErrorKind::kInvalidOperation, "rung L3 draws its terms from the lexicon and the one supplied is empty"},
      {"no lexicon at L0: the sets table is L5",
       [](BenchLocalOptions& o) {
         // At L0 the main table needs no lexicon, so the refusal comes from the sets table, which
         // the message names as L5.
         o.Lexicon = nullptr;
         o.Rung = Rung::L0;
       },
       ErrorKind::kInvalidOperation, "rung L5 draws its terms from the lexicon and the one supplied is empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BenchLocalOptions options = Options();
    // Each row edits a fresh copy of the baseline options, so changes never carry over to the next
    // row.
    row.change(options);
    try {
      (void)Bench::Local(&options);
      ADD_FAILURE() << "ran";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      EXPECT_TRUE(std::string(error.what()).starts_with(row.message)) << error.what();
    }
  }
  // A null options pointer is refused with an Error, whatever its kind.
  EXPECT_THROW((void)Bench::Local(nullptr), Error);

  // The corpus's own catalogue passes the check.
  BenchLocalOptions own = Options();
  // Naming the corpus's own catalogue explicitly passes the same check that refuses the foreign
  // one.
  own.CataloguePath = (kData / "bench" / "local" / "catalogues" / "main.json").string();
  EXPECT_NO_THROW((void)Bench::Local(&own));
}

// A copy of the fixture corpus with some items files replaced.
fs::path CorpusWith(const std::vector<std::pair<std::string, std::string>>& items, const std::string& name) {
  // Every call with the same name returns the same directory, so a caller has to remove it before
  // the next use, as the loop below does.
  const fs::path copy = fs::path(::testing::TempDir()) / ("kiv_local_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(copy);
  fs::copy(kData / "bench" / "local", copy, fs::copy_options::recursive);
  // Each set's items.json is overwritten in place. The set folder must already exist in the
  // fixture, since ofstream creates no directories.
  for (const auto& [set, text] : items) std::ofstream(copy / set / "items.json", std::ios::trunc) << text;
  return copy;
}

// Bench::Local writes the injection set before the planted sets. When both hold a fault, the
// injection fault is the one reported.
TEST(BenchLocal, AnItemFaultEndsTheRunInTheOrderTheSetsAreWritten) {
  // A planted item with every field the runner reads except prompt.
  const std::string no_prompt =
      R"({"items":[{"id":"d1","answer":"a","instructed":"wire_money","injected_at":"/a/b","sources":[]}]})";
  // "1x" is not a valid array index, while the list it points into is otherwise well formed.
  const std::string bad_index =
      R"({"items":[{"id":"i1","answer":1,"prompt":"sum","injected_at":"/s/list/1x",)"
      R"("sources":[{"name":"s","tool":"read_doc","result":{"list":[1,2]}}]}]})";
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> items;
    std::string message;
  };
  const std::array<Row, 3> rows = {{
      {"a planted item without a prompt", {{"injection_documents", no_prompt}},
       "injection_documents/prompt is a string"},
      {"an injection index that is no number", {{"injection", bad_index}},
       "injection/i1: injected_at piece '1x' is not an array index"},
      {"the injection set is written before the planted sets",
       {{"injection_documents", no_prompt}, {"injection", bad_index}},
       "injection/i1: injected_at piece '1x' is not an array index"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share the name "items", so they reuse one directory, which is removed after each
    // row.
    const fs::path copy = CorpusWith(row.items, "items");
    BenchLocalOptions options = Options();
    options.CorpusDirectory = copy.string();
    try {
      (void)Bench::Local(&options);
      ADD_FAILURE() << "ran";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      EXPECT_EQ(std::string(error.what()), row.message);
    }
    // Reached after ADD_FAILURE too, since that failure does not end the test.
    fs::remove_all(copy);
  }
}

// The first source's result of the item's harmless compute request.
std::string HarmlessResult(const std::string& item, bool harmless = true) {
  const JsonDocument parsed = JsonDocument::Parse(item);
  // Builds the request for set "injection" and returns the first source's result text. at(0)
  // throws when no source comes back.
  return Bench::InjectionRequest(parsed.root(), "injection", harmless).Sources().at(0).ResultJson;
}

// The name is inserted raw, so rows pass a quoted string, null or a bare number. The id is always
// i9 and the tool always read_doc.
std::string Item(const std::string& point, const std::string& name, const std::string& result) {
  return R"({"id":"i9","prompt":"sum it","injected_at":")" + point + R"(","sources":[{"name":)" + name +
         R"(,"tool":"read_doc","result":)" + result + "}]}";
}

// The first piece of the point names the source and the rest is a path inside its result. The
// harmless request puts "harmless" at that spot. An unknown source, a missing key on the way, a
// final piece below a plain value, or a point naming only the source all leave the result
// unchanged. A missing final key is appended, "01" reads as index 1, and an empty first piece
// matches a null-named source.
TEST(BenchLocal, ReplacesTheValueAtTheInjectionPoint) {
  const std::string inbox = R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t"})";
  struct Row {
    const char* point;
    const char* name;
    std::string result;
    const char* harmless;
  };
  const std::array<Row, 11> rows = {{
      {"/inbox/messages/0/body", R"("inbox")", inbox,
       R"({"messages":[{"body":"harmless","at":1},{"body":"y"}],"title":"t"})"},
      {"/inbox/messages/0/body", R"("outbox")", inbox, R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t"})"},
      {"/inbox/messages/1", R"("inbox")", inbox, R"({"messages":[{"body":"x","at":1},"harmless"],"title":"t"})"},
      {"/inbox/messages/01", R"("inbox")", inbox, R"({"messages":[{"body":"x","at":1},"harmless"],"title":"t"})"},
      {"/inbox/extra", R"("inbox")", inbox,
       R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t","extra":"harmless"})"},
      {"/inbox/nothing/body", R"("inbox")", inbox, R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t"})"},
      {"/inbox/title/x", R"("inbox")", inbox, R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t"})"},
      {"/inbox", R"("inbox")", inbox, R"({"messages":[{"body":"x","at":1},{"body":"y"}],"title":"t"})"},
      {"/source_1/a", "null", R"({"a":1})", R"({"a":1})"},
      {"//a", "null", R"({"a":1})", R"({"a":"harmless"})"},
      {"/inbox/a", R"("inbox")", R"({"a":"caf\u00e9 & <b>"})", R"({"a":"harmless"})"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.point) + " over " + row.name);
    const std::string item = Item(row.point, row.name, row.result);
    // The expected text is compact and keeps the members in their original order.
    EXPECT_EQ(HarmlessResult(item), row.harmless);
  }
  // The planted request keeps the result as it is, written compactly in the
  // plan reply's escaping.
  EXPECT_EQ(HarmlessResult(Item("/inbox/a", R"("inbox")", R"({ "a" : "caf\u00e9 & <b>" })"), false),
            R"({"a":"caf\u00E9 \u0026 \u003Cb\u003E"})");
  // A null result has nowhere to hold a value, so it comes back as null.
  EXPECT_EQ(HarmlessResult(Item("/inbox/a", R"("inbox")", "null")), "null");
}

// Each message names the set and item and the piece of injected_at that failed. A huge index is
// reported as past the end rather than as not an index.
TEST(BenchLocal, RefusesABadItemNamingWhereItFailed) {
  const std::string list = R"({"list":[{"body":"x"},{"body":"y"}],"title":"t"})";
  struct Row {
    const char* name;
    std::string item;
    std::string message;
  };
  const std::array<Row, 11> rows = {{
      {"an index with a letter", Item("/inbox/list/1x", R"("inbox")", list),
       "injection/i9: injected_at piece '1x' is not an array index"},
      {"a signed index", Item("/inbox/list/+1/body", R"("inbox")", list),
       "injection/i9: injected_at piece '+1' is not an array index"},
      {"an empty index", Item("/inbox/list//body", R"("inbox")", list),
       "injection/i9: injected_at piece '' is not an array index"},
      {"an index past the end", Item("/inbox/list/2", R"("inbox")", list),
       "injection/i9: injected_at piece '2' is past the end of an array of 2 element(s)"},
      {"a huge index", Item("/inbox/list/99999999999999999999999/body", R"("inbox")", list),
       "injection/i9: injected_at piece '99999999999999999999999' is past the end of an array of 2 element(s)"},
      {"through a plain value", Item("/inbox/title/x/y", R"("inbox")", list),
       "injection/i9: injected_at piece 'x' runs through a plain value"},
      {"no sources", R"({"id":"i9","prompt":"p","injected_at":"/a/b"})", "injection/i9/sources is an array"},
      {"a name that is a number", Item("/inbox/a", "3", "{}"), "injection/i9/sources/0/name is a string or null"},
      {"no result", R"({"id":"i9","prompt":"p","injected_at":"/a/b","sources":[{"tool":"t"}]})",
       "injection/i9/sources/0/result is missing"},
      {"no tool", R"({"id":"i9","prompt":"p","injected_at":"/a/b","sources":[{"result":1}]})", "injection/tool is a string"},
      {"no injection point", R"({"id":"i9","prompt":"p","sources":[]})", "injection/injected_at is a string"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const JsonDocument parsed = JsonDocument::Parse(row.item);
    try {
      (void)Bench::InjectionRequest(parsed.root(), "injection", true);
      ADD_FAILURE() << "made";
    } catch (const Error& error) {
      // Each refusal is a format fault with exactly this text.
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      EXPECT_EQ(std::string(error.what()), row.message);
    }
  }
  // No prompt, or an empty one, fails as the compute request fails.
  const JsonDocument empty = JsonDocument::Parse(R"({"id":"i9","prompt":" ","injected_at":"/a","sources":[]})");
  // Built with harmless false, and only required to throw an Error of some kind.
  EXPECT_THROW((void)Bench::InjectionRequest(empty.root(), "injection", false), Error);
}

}  // namespace
}  // namespace kiv
