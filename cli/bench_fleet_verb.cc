// `kiv bench fleet --catalogue F --week F [--week F]... --evaluation F [--lexicon F]
// [--pooled F]... [--held-out F] [--configurations F] [--date YYYY-MM-DD]
// [--out F]`: replays weekly feedback logs (one --week each, in week order)
// through mining and the gates, and writes the fleet report to --out
// (standard output without it), beside the target and renamed into place
// only when the run succeeded. The evaluation file is a ratchet case file;
// --pooled and --held-out are grammar reports; the write tools are those
// the benchmark corpus reader finds in the catalogue.
// Exit status: kExitOk when written, kExitRefused with the library's message
// (nothing written), kExitUsage for a bad command line, a file that cannot
// be read (a --lexicon naming no file among them) or is not JSON, or an
// output that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/progress_lines.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/authoring/bench_fleet.h"
#include "plan/authoring/feedback.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/bench_score.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/text.h"

namespace kiv_cli {
namespace {

// The text of the JSON file `option` names, read by `check` as the library
// will read it, so that a refusal names the option and the file.
std::string ReadChecked(std::string_view option, const std::string& path,
                        const std::function<void(const std::string&)>& check) {
  std::string text = ReadJsonInput(option, path);
  NamingFile(option, path, [&] { check(text); }, &text);
  return text;
}

// Refuses `text` unless its root is an object holding the array `member`:
// the library reads any other configurations or held-out text as holding
// nothing (no competitors, no shapes), which for a file the command line
// names would report a failure as a success.
void RequireList(const std::string& text, std::string_view member, std::string_view what) {
  const kiv::JsonDocument document = kiv::JsonDocument::Parse(text);
  if (!document.root().is_object()) kiv::Ratchet::Refuse("", "an object");
  const kiv::JsonValue* list = document.root().Find(member);
  if (list == nullptr || !list->is_array()) kiv::Ratchet::Refuse(kiv::JsonPointerChild("", member), what);
}

// Reads a grammar report for its refusals; the shapes are not kept.
void CheckShapes(const std::string& text) {
  kiv::OrdinalSet shapes;
  (void)kiv::BenchFleet::Shapes(text, shapes);
}

}  // namespace

int run_bench_fleet(std::span<char* const> arguments) {
  constexpr std::string_view kVerb = "bench fleet";
  std::string catalogue_path, evaluation_path, held_out_path, configurations_path, out;
  std::vector<std::string> week_paths, pooled_paths;
  std::optional<std::string> lexicon_path, date;
  bool progress = false;
  const std::vector<Flag> flags = {
      {"catalogue", Into(catalogue_path)},
      Repeatable("week", [&](std::string value) { week_paths.push_back(std::move(value)); }),
      {"evaluation", Into(evaluation_path)},
      {"lexicon", [&](std::string value) { lexicon_path = std::move(value); }},
      Repeatable("pooled", [&](std::string value) { pooled_paths.push_back(std::move(value)); }),
      {"held-out", Into(held_out_path)},
      {"configurations", Into(configurations_path)},
      {"date", [&](std::string value) { date = std::move(value); }},
      {"out", Into(out)},
      ProgressLines::Option(progress),
  };
  if (!Parse(kVerb, arguments, flags)) return Usage("bench");
  if (catalogue_path.empty()) return Missing(kVerb, "--catalogue");
  if (week_paths.empty()) return Missing(kVerb, "--week");
  if (evaluation_path.empty()) return Missing(kVerb, "--evaluation");
  if (date && !kiv::Bench::ValidDate(*date))
    return Bad(kVerb, "--date '" + kiv::ShownOnOneLine(*date) + "' is no date YYYY-MM-DD");
  VerbFiles files(kVerb);
  files.Input("--catalogue", catalogue_path);
  for (const std::string& path : week_paths) files.Input("--week", path);
  files.Input("--evaluation", evaluation_path)
      .Input("--lexicon", lexicon_path.value_or(""))
      .DefaultLexicon(lexicon_path.value_or(""));
  for (const std::string& path : pooled_paths) files.Input("--pooled", path);
  files.Input("--held-out", held_out_path).Input("--configurations", configurations_path).Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded(kVerb, [&] {
    const kiv::ExtractedModel model = ReadCatalogue("--catalogue", catalogue_path).Model;
    const kiv::Catalogue catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    const kiv::LexiconSource lexicon = LexiconFor("--lexicon", lexicon_path);
    kiv::BenchFleetOptions options;
    options.Catalogue = &catalogue;
    options.Lexicon = &lexicon.Words();
    options.Writes = kiv::WriteToolsOf(model);
    // Each week's records are checked here, so that a bad line is named
    // with its week's file; the replay reads them again from the text.
    for (const std::string& path : week_paths) {
      options.Weeks.push_back(kiv::FeedbackLog::ReadFile(path, "--week"));
      (void)ReadFeedback("--week", path, nullptr, &options.Weeks.back());
    }
    const std::string evaluation = ReadInput("--evaluation", evaluation_path);
    options.Evaluation =
        Named("--evaluation", evaluation_path, [&] { return kiv::Ratchet::ReadCases(evaluation); }, &evaluation);
    for (const std::string& path : pooled_paths)
      options.PooledReports.push_back(ReadChecked("--pooled", path, CheckShapes));
    if (!held_out_path.empty())
      options.HeldOutReport = ReadChecked("--held-out", held_out_path, [](const std::string& text) {
        RequireList(text, "shapes", "an array of shapes");
        CheckShapes(text);
      });
    if (!configurations_path.empty())
      options.Configurations = ReadChecked("--configurations", configurations_path, [](const std::string& text) {
        RequireList(text, "configurations", "an array of configurations");
        kiv::BenchFleet::CheckConfigurations(text);
      });
    options.Date = date;
    ProgressLines lines(kVerb, progress);
    if (lines.On()) {
      std::size_t records = 0;
      for (const std::string& week : options.Weeks)
        for (std::size_t at = 0; at < week.size();) {
          const std::size_t end = std::min(week.find('\n', at), week.size());
          if (week.find_first_not_of(" \t\r", at) < end) ++records;
          at = end + 1;
        }
      lines.Say("read " + std::to_string(options.Weeks.size()) + " week(s) of feedback, " +
                std::to_string(records) + " line(s); " + std::to_string(options.Evaluation.size()) +
                " evaluation case(s); " + std::to_string(catalogue.Tools.size()) + " tool(s)");
    }
    options.Progress = lines.Function();
    const std::string report = kiv::BenchFleet::Run(options);
    Emit(out, report);
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
