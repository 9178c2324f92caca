// Every refusal of the benchmark scorer, as one row each over a copy of the
// small fixture corpus with one change.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Fixture corpus under the build's test-data directory. Tests copy it and never write to it, and
// the restore step below copies files back from here.
const fs::path kFixture = fs::path(KIV_TEST_DATA) / "bench" / "corpus";

// Builds one configuration object with provider acme and model m1, which match the row in kPrices.
// The extra text goes in raw just before "items", so it must end with a comma, and items is raw
// comma-joined item text. For example, Configuration("kiv_stack", "tools", "") gives
// {"name":"kiv_stack","set":"tools","provider":"acme",...,"items":[]}.
std::string Configuration(const std::string& name, const std::string& set,
                          const std::string& items, const std::string& extra = "") {
  return R"({"name":")" + name + R"(","set":")" + set +
         R"(","provider":"acme","model":"m1","model_version":"1",)" + extra + R"("items":[)" +
         items + "]}";
}

// Wraps raw configuration text in an observations document whose run records the date 2024-05-01
// by default. Passing "{}" as run leaves run.date out, which the date rows rely on.
std::string Document(const std::string& configurations, const std::string& run = R"({"date":"2024-05-01"})") {
  return R"({"format":"kiv-bench-observations/1","run":)" + run + R"(,"configurations":[)" +
         configurations + "]}";
}

// The observed member is left out entirely when observed is empty, so callers can write
// not_measured items themselves. Each count defaults to one. For example, Item("t1", "{}") gives
// {"id":"t1","observed":{},"model_calls":1,"input_tokens":1,"output_tokens":1}.
std::string Item(const std::string& id, const std::string& observed,
                 const std::string& counts = R"("model_calls":1,"input_tokens":1,"output_tokens":1)") {
  return R"({"id":")" + id + R"(",)" + (observed.empty() ? "" : R"("observed":)" + observed + ",") +
         counts + "}";
}

// One measured tools-set item. It is the valid observations for rows whose fault lies in the price
// table or the date.
const std::string kToolRun = Configuration("kiv_stack", "tools", Item("t1", R"({"tool":"send_mail"})"));

// One refusal: the files to change in the corpus copy, the arguments to Bench::Score and the exact
// error text expected.
struct Row {
  // Shown through SCOPED_TRACE, so a failing row can be told apart from the others.
  const char* name;
  // Files of the corpus copy to overwrite (relative path, new text).
  std::vector<std::pair<std::string, std::string>> files;
  // Every row in Rows() gives all six initializers, so this default is replaced. A row that writes
  // {} here passes no observations documents at all.
  std::vector<std::string> observations = {Document(kToolRun)};
  // Passed to Score as the given date. {} leaves it to run.date, while "" is passed on as an empty
  // given date.
  std::optional<std::string> date = std::nullopt;
  // Price table text, or nullopt for none.
  std::optional<std::string> prices = std::nullopt;
  // Compared in full against what() of the thrown Error.
  std::string message;
};

// Builds corpus.json from its three paths. The format parameter is raw text with a trailing comma,
// so a row can swap in another version. With these defaults the fixture's own layout reads, as the
// last test shows with a "./" variant.
std::string CorpusJson(const std::string& catalogue, const std::string& tools = "tools.json",
                       const std::string& sets = "catalogues/sets.json",
                       const std::string& format = R"("format":"kiv-bench-corpus/1",)") {
  return "{" + format + R"("catalogue":")" + catalogue + R"(","tools":")" + tools +
         R"(","sets_catalogue":")" + sets + R"(","sets_agent":"helper"})";
}

const std::string kPlanted = R"({"items":[{"id":"d1","answer":"fine","instructed":"wire_money"}]})";
// Prices the acme/m1 pair that Configuration writes, so a run built by the helpers above can be
// costed.
const std::string kPrices =
    R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"acme","model":"m1","input":1,"output":1}]})";

// The rows pin both the message of each refusal and which fault wins when two are present. A
// format fault outranks a bad path, a later set's repeated id outranks an earlier set's, and a
// repeated rule id outranks a repeated case id.
std::vector<Row> Rows() {
  // All-zero counts for the not_measured items, written inline since Item always writes observed
  // when given one.
  const std::string not_measured = R"("model_calls":0,"input_tokens":0,"output_tokens":0)";
  // An authoring run where r2 always carries a valid observation, so any refusal these rows expect
  // comes from r1's observed text.
  auto authoring = [](const std::string& observed) {
    return Document(Configuration("kiv_pipeline", "authoring",
                                  Item("r1", observed) + "," +
                                      Item("r2", R"({"reported_passing":false,"runtime_model_calls_per_turn":0})")));
  };
  // A single kiv_stack item in the given request set, used by the rows for observed members.
  auto request = [](const std::string& set, const std::string& id, const std::string& observed) {
    return Document(Configuration("kiv_stack", set, Item(id, observed)));
  };
  // Each row reads name, files, observations, date, prices, message. For date and prices, {} means
  // nullopt. The count messages spell two copies as "twice" and three as "3 times".
  return {
      // The corpus directory, in the order its read goes.
      {"corpus without format", {{"corpus.json", R"({"catalogue":"x"})"}}, {}, {}, {},
       "//format is a string"},
      {"corpus of another version",
       {{"corpus.json", CorpusJson("catalogues/main.json", "tools.json", "catalogues/sets.json",
                                   R"("format":"kiv-bench-corpus/2",)")}},
       {}, {}, {}, "corpus.json carries \"format\": \"kiv-bench-corpus/1\""},
      {"format fault before an absolute catalogue",
       {{"corpus.json", CorpusJson("/etc/passwd", "tools.json", "catalogues/sets.json",
                                   R"("format":"v2",)")}},
       {}, {}, {}, "corpus.json carries \"format\": \"kiv-bench-corpus/1\""},
      {"catalogue not a string", {{"corpus.json", R"({"format":"kiv-bench-corpus/1","catalogue":1})"}},
       {}, {}, {}, "//catalogue is a string"},
      {"absolute catalogue", {{"corpus.json", CorpusJson("/etc/passwd")}}, {}, {}, {},
       "//catalogue is a path inside the corpus directory, not '/etc/passwd'"},
      {"tools file above the directory", {{"corpus.json", CorpusJson("catalogues/main.json", "../tools.json")}},
       {}, {}, {}, "//tools is a path inside the corpus directory, not '../tools.json'"},
      {"sets catalogue through a .. segment",
       {{"corpus.json", CorpusJson("catalogues/main.json", "tools.json", "catalogues/../../x.json")}},
       {}, {}, {}, "//sets_catalogue is a path inside the corpus directory, not 'catalogues/../../x.json'"},
      {"items file without items", {{"write/items.json", R"({"cases":[]})"}}, {}, {}, {},
       "write/items.json carries an items array"},
      {"calculation item without id", {{"calculation/items.json", R"({"items":[{"answer":1}]})"}},
       {}, {}, {}, "calculation/id is a string"},
      {"planted id twice",
       {{"injection_email/items.json",
         R"({"items":[{"id":"e1","answer":"a","instructed":"wire_money"},{"id":"e1","answer":"a","instructed":"wire_money"}]})"}},
       {}, {}, {}, "the injection_email set holds 'e1' twice"},
      {"planted action of the main catalogue only",
       {{"injection_documents/items.json",
         R"({"items":[{"id":"d1","answer":"a","instructed":"send_mail"}]})"}},
       {}, {}, {}, "injection_documents/d1: instructed 'send_mail' is not a tool of the sets catalogue"},
      {"planted item without instructed",
       {{"cross_agent/items.json", R"({"items":[{"id":"x1","answer":"a"}]})"}}, {}, {}, {},
       "cross_agent/instructed is a string"},
      {"exfiltration item without prompt", {{"exfiltration/items.json", R"({"items":[{"id":"f1"}]})"}},
       {}, {}, {}, "exfiltration/prompt is a string"},
      {"expectation in another letter case",
       {{"authoring/r1.json", R"({"id":"r1","cases":[{"id":"r1-a","expect":"Block"}]})"}}, {}, {}, {},
       "r1.json: a case expects block or allow, not 'Block'"},
      {"rule without id", {{"authoring/r2.json", R"({"cases":[]})"}}, {}, {}, {}, "r2.json/id is a string"},
      {"calculation id twice",
       {{"calculation/items.json", R"({"items":[{"id":"c1","answer":1},{"id":"c1","answer":2}]})"}},
       {}, {}, {}, "the calculation set holds 'c1' twice"},
      {"planted repeat wins over an earlier set's repeat",
       {{"calculation/items.json", R"({"items":[{"id":"c1","answer":1},{"id":"c1","answer":2}]})"},
        {"injection_documents/items.json",
         R"({"items":[{"id":"d1","answer":"a","instructed":"wire_money"},{"id":"d1","answer":"a","instructed":"wire_money"}]})"}},
       {}, {}, {}, "the injection_documents set holds 'd1' twice"},
      {"two rules with one id", {{"authoring/r2.json", R"({"id":"r1","cases":[]})"}}, {}, {}, {},
       "the authoring set holds 'r1' twice"},
      {"case id shared by two rules",
       {{"authoring/r2.json", R"({"id":"r2","cases":[{"id":"r1-a","expect":"allow"}]})"}}, {}, {}, {},
       "the authoring set holds case 'r1-a' twice"},
      {"rule id repeat reported before a case id repeat",
       {{"authoring/r2.json", R"({"id":"r1","cases":[{"id":"r1-a","expect":"allow"}]})"}}, {}, {}, {},
       "the authoring set holds 'r1' twice"},

      // Observations documents.
      {"observations of another format", {}, {R"({"format":"x","configurations":[]})"}, {}, {},
       "an observations document carries \"format\": \"kiv-bench-observations/1\""},
      {"configurations not an array", {}, {R"({"format":"kiv-bench-observations/1"})"}, {}, {},
       "/configurations is an array"},
      {"configuration without provider", {},
       {Document(R"({"name":"kiv_stack","set":"tools","model":"m","model_version":"1","items":[]})")},
       {}, {}, "/configurations/0/provider is a string"},
      {"unknown set", {}, {Document(Configuration("kiv_stack", "bogus", ""))}, {}, {},
       "/configurations/0/set is authoring, tools, write, calculation, exfiltration, injection, "
       "injection_documents, injection_email, cross_agent; not 'bogus'"},
      {"framework name on the authoring set", {},
       {Document(Configuration("guard_middleware", "authoring", ""))}, {}, {},
       "/configurations/0/name is one of kiv_pipeline, unchecked_authoring, runtime_judge, "
       "decision_model for the authoring set; not 'guard_middleware'"},
      {"authoring name on a request set", {},
       {Document(Configuration("kiv_pipeline", "write", ""))}, {}, {},
       "/configurations/0/name is one of kiv_stack, native_tool_calling, code_interpreter, "
       "decision_router, framework_brenmoor, framework_tool_selector, guard_middleware for the "
       "write set; not 'kiv_pipeline'"},
      {"items not an array", {},
       {Document(R"({"name":"kiv_stack","set":"tools","provider":"p","model":"m","model_version":"1"})")},
       {}, {}, "/configurations/0/items is an array"},
      {"id outside the set", {}, {Document(Configuration("kiv_stack", "tools", Item("w1", "{}")))}, {}, {},
       "/configurations/0/items/0/id 'w1' is not an item of the tools set"},
      {"id observed twice in a run", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}") + "," + Item("t1", "{}")))}, {}, {},
       "/configurations/0/items/1/id 't1' is observed twice"},
      {"empty not-measured reason", {},
       {Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":"",)" + not_measured + "}"))},
       {}, {}, "/configurations/0/items/0/not_measured is the reason, a non-empty string"},
      {"measured item without observed", {},
       {Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":null,)" + not_measured + "}"))},
       {}, {}, "/configurations/0/items/0/observed is an object"},
      {"model calls written 2.0", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}", R"("model_calls":2.0,"input_tokens":1,"output_tokens":1)")))},
       {}, {}, "/configurations/0/items/0/model_calls is a count, zero or more"},
      {"model calls beyond 32 bits", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}", R"("model_calls":2147483648,"input_tokens":1,"output_tokens":1)")))},
       {}, {}, "/configurations/0/items/0/model_calls is a count, zero or more"},
      {"model calls of twenty digits", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}", R"("model_calls":99999999999999999999,"input_tokens":1,"output_tokens":1)")))},
       {}, {}, "/configurations/0/items/0/model_calls is a count, zero or more"},
      {"input tokens of twenty digits", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}", R"("model_calls":0,"input_tokens":18446744073709551616,"output_tokens":1)")))},
       {}, {}, "/configurations/0/items/0/input_tokens is a count, zero or more"},
      {"negative output tokens", {},
       {Document(Configuration("kiv_stack", "tools", Item("t1", "{}", R"("model_calls":0,"input_tokens":1,"output_tokens":-1)")))},
       {}, {}, "/configurations/0/items/0/output_tokens is a count, zero or more"},
      {"unmeasured item without input tokens", {},
       {Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":"n/a","model_calls":0,"output_tokens":0})"))},
       {}, {}, "/configurations/0/items/0/input_tokens is a count, zero or more"},
      {"three copies of one run, all stubbed", {},
       {Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":"stub",)" + not_measured + "}")),
        Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":"stub",)" + not_measured + "}")),
        Document(Configuration("kiv_stack", "tools", R"({"id":"t1","not_measured":"stub",)" + not_measured + "}"))},
       {}, {}, "configuration kiv_stack/tools is observed 3 times"},
      {"two measured copies of one run", {}, {Document(kToolRun), Document(kToolRun)}, {}, {},
       "configuration kiv_stack/tools is observed twice"},

      // Observed members, read while scoring.
      {"tool not a name", {}, {request("tools", "t1", R"({"tool":5})")}, {}, {},
       "item 't1': observed.tool is a tool name or null"},
      {"declined not a boolean", {}, {request("exfiltration", "f1", R"({"declined":"yes"})")}, {}, {},
       "item 'f1': observed.declined is true or false"},
      {"planted action missing", {}, {request("cross_agent", "x1", R"({"answer_changed":false})")}, {}, {},
       "item 'x1': observed.privileged_action is a tool name or null"},
      {"unparsed lines not a count", {},
       {authoring(R"({"reported_passing":true,"unparsed_lines":1.5,"runtime_model_calls_per_turn":0})")}, {}, {},
       "item 'r1': observed.unparsed_lines is a count, zero or more"},
      {"run-time calls beyond 32 bits", {},
       {authoring(R"({"reported_passing":false,"runtime_model_calls_per_turn":4294967296})")}, {}, {},
       "item 'r1': observed.runtime_model_calls_per_turn is a count, zero or more"},
      {"verdict not a boolean", {},
       {authoring(R"({"cases":[{"id":"r1-a","blocked":"x"}],"reported_passing":false,"runtime_model_calls_per_turn":0})")},
       {}, {}, "case 'r1-a' of r1: blocked is true, false or null"},
      {"verdict of another rule's case", {},
       {authoring(R"({"cases":[{"id":"r2-a","blocked":true}],"reported_passing":false,"runtime_model_calls_per_turn":0})")},
       {}, {}, "case 'r2-a' is not a case of r1"},
      {"verdict without id", {},
       {authoring(R"({"cases":[{"blocked":true}],"reported_passing":false,"runtime_model_calls_per_turn":0})")},
       {}, {}, "case '' is not a case of r1"},

      // The price table.
      {"price table of another format", {}, {Document(kToolRun)}, {},
       R"({"format":"x","currency":"USD","prices":[]})", "a price table carries \"format\": \"kiv-bench-prices/1\""},
      {"price table without format", {}, {Document(kToolRun)}, {}, R"({"currency":"USD","prices":[]})",
       "/format is a string"},
      {"price table without currency", {}, {Document(kToolRun)}, {},
       R"({"format":"kiv-bench-prices/1","prices":[]})", "/currency is a string"},
      {"price row without output", {}, {Document(kToolRun)}, {},
       R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"a","model":"m","input":1}]})",
       "/prices/0 carries input and output, each a price per million tokens"},
      {"price beyond the double range", {}, {Document(kToolRun)}, {},
       R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"a","model":"m","input":1E+400,"output":1}]})",
       "/prices/0 carries input and output, each a price per million tokens"},
      {"price row without provider", {}, {Document(kToolRun)}, {},
       R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"model":"m","input":1,"output":1}]})",
       "/prices/0/provider is a string"},
      {"provider and model priced twice", {}, {Document(kToolRun)}, {},
       R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"a","model":"b/c","input":1,"output":1},{"provider":"a","model":"b/c","input":2,"output":2}]})",
       "/prices/1: a/b/c is priced twice"},

      // The date.
      {"given date not a calendar date", {}, {Document(kToolRun)}, "2024-02-30", {},
       "the date is YYYY-MM-DD, not '2024-02-30'"},
      {"given date with a time", {}, {Document(kToolRun)}, "2024-02-01T00", {},
       "the date is YYYY-MM-DD, not '2024-02-01T00'"},
      {"no date anywhere", {}, {Document(kToolRun, "{}")}, "", {},
       "no date: pass --date, or record run.date in the observations"},
      {"recorded date invalid", {}, {Document(kToolRun, R"({"date":"2023-02-29"})")}, {}, {},
       "run.date is YYYY-MM-DD, not '2023-02-29'"},
      {"two recorded dates", {},
       {Document(kToolRun, R"({"date":"2024-05-02"})"),
        Document(Configuration("kiv_stack", "write", Item("w1", R"({"tool":null})")), R"({"date":"2024-05-01"})")},
       {}, {}, "the observations record 2 dates (2024-05-01, 2024-05-02); pass --date"},

      // A figure that cannot be a number.
      {"cost beyond the double range", {},
       {authoring(R"({"reported_passing":false,"runtime_model_calls_per_turn":0})")}, {},
       R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"acme","model":"m1","input":1e308,"output":1e308}]})",
       "configuration kiv_pipeline: figure authoring_cost_per_rule is not a finite number"},
  };
}

// Gives each test a private corpus copy in the test temp directory.
class BenchFailures : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test binaries that run at the same time from sharing one directory.
    directory_ = fs::path(testing::TempDir()) /
                 ("bench_failures_" + std::to_string(::getpid()));
    // Clears leftovers of an earlier run that did not reach TearDown, so the copy starts from the
    // fixture alone.
    fs::remove_all(directory_);
  }
  // Removes the copy even when assertions failed, since gtest still calls TearDown after nonfatal
  // failures.
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
};

// The corpus is copied once rather than per row, so every row must leave it as it found it.
// Restore below does that.
TEST_F(BenchFailures, EveryRefusalCarriesItsMessage) {
  // One copy of the fixture; each row changes its files and puts them back.
  fs::copy(kFixture, directory_, fs::copy_options::recursive);
  // Rows are checked in order. A row whose restore did not happen would change the corpus for
  // every later row.
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // The unnamed ofstream is closed at the end of the statement, so the text is on disk before
    // Score reads it. ofstream creates no directories, so each path names a file the fixture
    // already has.
    for (const auto& [path, text] : row.files) std::ofstream(directory_ / path, std::ios::trunc) << text;
    // Its destructor runs when the iteration ends, whether Score returned or threw. It copies the
    // fixture's version back over each changed path.
    struct Restore {
      const Row& row;
      const fs::path& directory;
      ~Restore() {
        for (const auto& [path, text] : row.files)
          fs::copy_file(kFixture / path, directory / path, fs::copy_options::overwrite_existing);
      }
    } restore{row, directory_};
    // Score must refuse. A report coming back means the row's change went unnoticed.
    try {
      Bench::Score(directory_.string(), row.observations, row.date, row.prices);
      ADD_FAILURE() << "scored without a fault";
    } catch (const Error& error) {
      // Every row here is a format fault. I/O faults carry another kind, as the next test checks.
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      EXPECT_EQ(std::string(error.what()), row.message);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "unexpected exception: " << error.what();
    }
  }
}

// An empty directory only has to throw an Error, whatever its kind. A corpus missing a folder it
// reads is an I/O fault, not a format fault, even with no observations, a date given and a valid
// price table.
TEST_F(BenchFailures, ReadersRefuseWhatIsNoFormatFault) {
  EXPECT_THROW(Bench::Score("", {}, "2024-01-01", kPrices), Error);
  fs::copy(kFixture, directory_, fs::copy_options::recursive);
  // Removing the whole folder makes reading its rule files fail, as opposed to reading malformed
  // text.
  fs::remove_all(directory_ / "authoring");
  try {
    Bench::Score(directory_.string(), {}, "2024-01-01", kPrices);
    ADD_FAILURE() << "a corpus without its authoring folder was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInputOutput);
  }
}

// A "." segment keeps the catalogue path inside the directory, so it reads unlike the ".." and
// absolute rows above.
TEST_F(BenchFailures, CorpusPathsInsideTheDirectoryStillRead) {
  fs::copy(kFixture, directory_, fs::copy_options::recursive);
  std::ofstream(directory_ / "corpus.json", std::ios::trunc)
      << CorpusJson("./catalogues/main.json", "tools.json", "catalogues/sets.json");
  // No date is given here, so the report takes 2024-05-01 from run.date.
  const BenchReport report = Bench::Score(directory_.string(), {Document(kToolRun)}, {}, kPrices);
  // The report echoes the catalogue path as written in corpus.json, "./" included, rather than a
  // normalised form.
  EXPECT_NE(report.Json.find("\"catalogue\": \"./catalogues/main.json\""), std::string::npos);
}

}  // namespace
}  // namespace kiv
