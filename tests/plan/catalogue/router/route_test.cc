/*
 * Exercises Router::Generate, which turns RouteOptions into a RouteResult. The options hold a tool
 * catalogue, per-agent visibility and probes; the result holds generated C# source, a ladder
 * analysis and a RouteReport. Most cases start from Office, a four-tool catalogue visible to the
 * agent "desk". Each probe is routed, and a probe that does not resolve is recorded with the
 * answer it got instead. Report JSON is written and read back. The last case compiles the source
 * with mcs, reads RouterTable back from the assembly, and checks RouterWindow's version gate.
 */
#include "plan/catalogue/router/route.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

#include <unistd.h>

#include "plan/catalogue/router/router_source.h"
#include "plan/catalogue/router/router_table_type.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

// The object is copied, not moved, because it fills both Object and the single-element
// ObjectSegments.
ToolDeclaration Tool(std::string name, std::string action, std::string object, std::vector<std::string> needs = {}) {
  ToolDeclaration tool;
  tool.Name = std::move(name);
  tool.Action = std::move(action);
  tool.Object = object;
  tool.ObjectSegments = {object};
  tool.RequiredParams = std::move(needs);
  return tool;
}

// A small office catalogue seen by the agent "desk".
RouteOptions Office() {
  RouteOptions options;
  options.Catalogue.Tools = {Tool("send_invoice", "send", "invoice"), Tool("pay_invoice", "pay", "invoice"),
                             Tool("list_orders", "list", "orders"),
                             Tool("cancel_order", "cancel", "order", {"order_id"})};
  // Visible maps an agent name to the tool names it can see; here every tool is visible to "desk".
  for (const ToolDeclaration& tool : options.Catalogue.Tools) options.Catalogue.Visible["desk"].push_back(tool.Name);
  return options;
}

TEST(RouterGenerate, RefusesNullOptions) {
  EXPECT_THROW(Router::Generate(nullptr), Error);
  EXPECT_THROW(Router::Analyse(nullptr), Error);
}

// With no probes the rate is 1.0. The report echoes the chosen rung and a Sha256 of the source,
// and Analyse alone picks the same rung as Generate.
TEST(RouterGenerate, NoProbesResolveEverything) {
  const RouteOptions options = Office();
  const RouteResult result = Router::Generate(&options);
  EXPECT_EQ(result.Report.Probes, 0);
  EXPECT_EQ(result.Report.Resolved, 0);
  EXPECT_EQ(result.Report.ResolveRate(), 1.0);
  EXPECT_EQ(result.Report.Rung, result.Ladder.Chosen);
  EXPECT_EQ(result.Report.RouterSha256, Router::Sha256(result.Source));
  EXPECT_EQ(result.Report.Ladder.size(), result.Ladder.Rungs.size());
  EXPECT_EQ(Router::Analyse(&options).Chosen, result.Ladder.Chosen);
}

TEST(RouterGenerate, ReportsWhatEachProbeAnsweredInstead) {
  RouteOptions options = Office();
  // p1 resolves. p2 lands on pay_invoice. p3 uses an agent missing from Visible. p4 lacks the
  // required order_id. Resolved probes are left out, and the rest keep probe order.
  options.Probes = {{"p1", "desk", "send the invoice", "send_invoice"},
                    {"p2", "desk", "pay the invoice", "send_invoice"},
                    {"p3", "nobody", "send the invoice", "send_invoice"},
                    {"p4", "desk", "cancel the order", "cancel_order"}};
  const RouteResult result = Router::Generate(&options);
  EXPECT_EQ(result.Report.Probes, 4);
  EXPECT_EQ(result.Report.Resolved, 1);
  ASSERT_EQ(result.Report.Unresolved.size(), 3u);
  const UnresolvedProbe& wrong = result.Report.Unresolved[0];
  EXPECT_EQ(wrong.Id, "p2");
  EXPECT_EQ(wrong.Answer, "pay_invoice");
  EXPECT_EQ(result.Report.Unresolved[1].Answer, "none");  // an agent the catalogue does not list
  EXPECT_EQ(result.Report.Unresolved[2].Answer, "incomplete: order_id");
}

TEST(RouterGenerate, AnswersFollowTheSelection) {
  struct Case {
    const char* name;
    bool resolved;
    std::vector<std::string> candidates;
    std::vector<std::string> missing;
    const char* answer;
  };
  // When the selection resolves, the answer is the name given. Several candidates give "ambiguous"
  // even when parameters are missing. One candidate with gaps gives "incomplete", with names
  // comma-joined. No candidates give "none".
  const Case cases[] = {
      {"resolved to another tool", true, {"b"}, {}, "b"},
      {"two candidates", false, {"a", "b"}, {"x"}, "ambiguous: a, b"},
      {"missing parameters", false, {"a"}, {"x", "y"}, "incomplete: x, y"},
      {"nothing", false, {}, {}, "none"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Router::AnswerOf(row.resolved, "b", row.candidates, row.missing), row.answer);
  }
}

// Generation is deterministic. With no GeneratorVersion the source embeds "0.0.0-local", which
// RouterWindow::Check rejects.
TEST(RouterGenerate, SameOptionsSameSourceAndDefaultVersionOutsideTheWindow) {
  const RouteOptions options = Office();
  const RouteResult first = Router::Generate(&options);
  const RouteResult second = Router::Generate(&options);
  EXPECT_EQ(first.Source, second.Source);
  EXPECT_EQ(first.Report.RouterSha256, second.Report.RouterSha256);
  EXPECT_NE(first.Source.find("ToolkitVersion = \"0.0.0-local\";"), std::string::npos);
  EXPECT_THROW(RouterWindow::Check(std::string_view("0.0.0-local")), RouterOutsideWindow);
}

// Office supplies no lexicon, so the ladder records that and stops early.
TEST(RouterGenerate, AnEmptyLexiconStopsAtL1) {
  const RouteOptions options = Office();
  const LadderReport ladder = Router::Analyse(&options);
  EXPECT_TRUE(ladder.LexiconWasAbsent);
  EXPECT_LE(ladder.Rungs.size(), 2u);
}

// A comma for the decimal separator in the global locale must not reach
// any report.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(RouterReport, NumbersIgnoreTheLocale) {
  // locale::global returns the old locale, which is restored straight after writing so that only
  // WriteJson runs under the comma locale.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  RouteReport report;
  report.Resolved = 7;
  report.Probes = 8;
  JsonWriter writer;
  WriteJson(writer, report);
  std::locale::global(previous);
  EXPECT_NE(writer.text().find("\"resolved\":7,\"probes\":8,\"resolve_rate\":0.875,"), std::string::npos);
  // Whole values print without a fraction; small values use an upper-case E and a two-digit
  // exponent.
  EXPECT_EQ(Router::Number(1.0), "1");
  EXPECT_EQ(Router::Number(1e-7), "1E-07");
}

TEST(RouterReport, WritesMembersInOrder) {
  RouteReport report;
  report.Rung = "L1";
  report.Unresolved.push_back({"i", "a", "q", "t", "none"});
  JsonWriter writer;
  WriteJson(writer, report);
  // Members appear in a fixed order. An empty report writes a rate of 1, empty digests as "", and
  // empty arrays.
  EXPECT_EQ(writer.text(),
            "{\"version\":\"1\",\"rung\":\"L1\",\"resolved\":0,\"probes\":0,\"resolve_rate\":1,\"collisions\":[],"
            "\"unresolved\":[{\"id\":\"i\",\"agent\":\"a\",\"query\":\"q\",\"expected_tool\":\"t\",\"answer\":"
            "\"none\"}],\"catalogue_sha256\":\"\",\"router_sha256\":\"\",\"lexicon_sha256\":\"\","
            "\"vocabulary_sha256\":\"\",\"titles_were_needed\":false,\"ladder\":[]}");
}

TEST(RouterReport, ReadsBackAndRecomputesTheRate) {
  RouteOptions options = Office();
  options.Probes = {{"p1", "desk", "send the invoice", "send_invoice"},
                    {"p2", "desk", "pay the invoice", "send_invoice"}};
  const RouteResult result = Router::Generate(&options);
  JsonWriter writer;
  WriteJson(writer, result.Report);
  std::string text = writer.text();
  const RouteReport read = ReadRouteReport(text);
  JsonWriter again;
  WriteJson(again, read);
  // Writing, reading and writing again must give identical text.
  EXPECT_EQ(again.text(), text);
  // A stored rate is never believed.
  const std::size_t rate = text.find("\"resolve_rate\":0.5");
  ASSERT_NE(rate, std::string::npos);
  // 18 is the length of "resolve_rate":0.5 with its quotes. The replacement has the same length,
  // and the reader recomputes the rate from resolved and probes, so it still reads 0.5.
  text.replace(rate, 18, "\"resolve_rate\":0.9");
  EXPECT_EQ(ReadRouteReport(text).ResolveRate(), 0.5);
  EXPECT_THROW(ReadRouteReport("{\"probes\":\"two\"}"), Error);
  EXPECT_THROW(ReadRouteReport("[]"), Error);
}

// Awkward tool names and header values must still give a file that compiles.
TEST(RouterGenerate, TheGeneratedTableCompilesWithMcs) {
  // command -v exits non-zero when mcs is not on the PATH, and the test is skipped in that case.
  if (std::system("command -v mcs >/dev/null 2>&1") != 0) GTEST_SKIP() << "mcs is not installed";
  RouteOptions options;
  // Names contain quotes, a backslash, a newline, a tab, non-ASCII bytes, comment markers, a
  // control byte and a C# keyword. Every one of them must come out escaped in the source.
  options.Catalogue.Tools = {
      Tool("list-orders", "list", "orders"),
      Tool("say \"hi\"", "say", "greeting"),
      Tool("back\\slash", "escape", "path"),
      Tool("line\nbreak", "break", "line"),
      Tool("tab\there", "indent", "text", {"width"}),
      Tool("\xC3\xBC" "ber_tool", "translate", "word"),
      Tool("para\xE2\x80\xA9graph", "split", "paragraph"),
      Tool("*/ // */", "comment", "code"),
      Tool("x\x01y", "control", "unit"),
      Tool("class", "teach", "class"),
  };
  // The header values contain a newline, a brace and CR LF, and must stay inside their literals or
  // comments.
  options.GeneratorVersion = "1.0\n} class Injected {";
  options.CatalogueSha256 = "cat\r\nsum";
  const RouteResult result = Router::Generate(&options);
  // The process id in the folder name keeps concurrent runs apart.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("router_mcs_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Binary mode writes the source bytes with no newline translation.
  std::ofstream(folder / "RouterTable.cs", std::ios::binary) << result.Source;
  // A caller of every lookup, so the compiler checks their types too.
  std::ofstream(folder / "Use.cs", std::ios::binary)
      << "namespace Rulebook.Generated { public static class Use { public static int Count(string t) { return "
         "RouterTable.DoesFor(t).Length + RouterTable.ToFor(t).Length + RouterTable.NeedsFor(t).Length + "
         "RouterTable.DoesAtFor(t).Length + RouterTable.ToAtFor(t).Length + RouterTable.ToPartsFor(t).Length + "
         "RouterTable.Tools.Length + RouterTable.Rung.Length + RouterTable.ToolkitVersion.Length + "
         "RouterTable.VocabularyDigest.Length; } }\n"
         "public static class NumberVersion { public const int ToolkitVersion = 3; }\n"
         "public static class Unversioned { public static readonly string ToolkitVersion = \"1.0.0\"; } }\n";
  // -warnaserror+ turns any warning into a failure. The log is printed together with the source
  // when the build fails.
  const std::string command = "mcs -nologo -warnaserror+ -target:library -out:" + (folder / "Router.dll").string() +
                              " " + (folder / "RouterTable.cs").string() + " " + (folder / "Use.cs").string() +
                              " > " + (folder / "mcs.log").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream log(folder / "mcs.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << output << "\n" << result.Source;

  // The constant reads back from the assembly exactly as it was given.
  const std::string dll = (folder / "Router.dll").string();
  const RouterTableType table = RouterTableTypeIn(dll, "Rulebook.Generated.RouterTable");
  EXPECT_EQ(table.FullName, "Rulebook.Generated.RouterTable");
  EXPECT_TRUE(table.HasToolkitVersion);
  // The version reads back byte for byte, newline included, and Load rejects it as outside the
  // window.
  EXPECT_EQ(table.ToolkitVersion, *options.GeneratorVersion);
  EXPECT_THROW(RouterWindow::Load(&table), RouterOutsideWindow);
  // An int constant counts as present but has no string value. A readonly field does not count,
  // and Load's message starts with the type's full name.
  const RouterTableType number = RouterTableTypeIn(dll, "Rulebook.Generated.NumberVersion");
  EXPECT_TRUE(number.HasToolkitVersion);
  EXPECT_FALSE(number.ToolkitVersion.has_value());
  const RouterTableType unversioned = RouterTableTypeIn(dll, "Rulebook.Generated.Unversioned");
  EXPECT_FALSE(unversioned.HasToolkitVersion);
  try {
    RouterWindow::Load(&unversioned);
    ADD_FAILURE() << "accepted";
  } catch (const RouterOutsideWindow& error) {
    EXPECT_TRUE(std::string(error.message()).starts_with("Rulebook.Generated.Unversioned carries no ToolkitVersion"));
  }
  EXPECT_THROW(RouterTableTypeIn(dll, "Rulebook.Generated.Missing"), Error);
  // An ASSERT failure above returns early, so the folder is removed only on success.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kiv
