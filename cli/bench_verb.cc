// `kiv bench score <corpus-dir> <observations>... [--date YYYY-MM-DD]
// [--prices FILE] [--json FILE] [--markdown FILE]`: scores the recorded
// observations of competing configurations against a benchmark corpus. The
// Markdown report goes to --markdown (standard output without it), the JSON
// report to --json when given. Nothing is written unless scoring succeeds;
// the report files are written beside their targets and renamed into place
// together.
// Exit status: kExitOk when scored, kExitRefused with the library's message,
// kExitUsage for a bad command line, an input (the corpus among them) that
// cannot be read or is not JSON, or a report that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {

int run_bench(std::span<char* const> arguments) {
  constexpr std::string_view kVerb = "bench score";
  const std::string_view sub = arguments.empty() ? std::string_view() : std::string_view(arguments[0]);
  if (IsHelp(sub)) return Help("bench");
  if (sub == "local") return run_bench_local(arguments.subspan(1));
  if (sub == "fleet") return run_bench_fleet(arguments.subspan(1));
  if (sub != "score") return NoSuch("bench", sub, "score, local or fleet");
  std::vector<std::string> positional;
  std::optional<std::string> date, prices_file, json_file, markdown_file;
  const auto into = [](std::optional<std::string>& field) {
    return [&field](std::string value) { field = std::move(value); };
  };
  if (!Parse(kVerb, arguments.subspan(1),
             {{"date", into(date)}, {"prices", into(prices_file)}, {"json", into(json_file)},
              {"markdown", into(markdown_file)}},
             &positional))
    return Usage("bench");
  if (positional.empty()) return Missing(kVerb, "<corpus-dir>");
  if (positional[0].empty()) return Bad(kVerb, "<corpus-dir> is given an empty value");
  if (positional.size() < 2) return Missing(kVerb, "<observations>");
  if (date && !kiv::Bench::ValidDate(*date))
    return Bad(kVerb, "--date '" + kiv::ShownOnOneLine(*date) + "' is no date YYYY-MM-DD");
  // The reports may replace neither an observation, the prices nor the
  // corpus's own files, nor each other.
  VerbFiles files(kVerb);
  files.Folder("<corpus-dir>", positional[0]);
  if (positional[0] != "-") {
    for (const kiv::Bench::CorpusFile& member : kiv::Bench::Corpus::Members(positional[0]))
      files.Input("<corpus-dir>/" + member.Member, member.Path);
    files.Input("<corpus-dir>/prices.json", (std::filesystem::path(positional[0]) / "prices.json").string());
  }
  for (std::size_t i = 1; i < positional.size(); ++i) files.Input("<observations>", positional[i]);
  files.Input("--prices", prices_file.value_or(""))
      .Output("--json", json_file.value_or(""))
      .Output("--markdown", markdown_file.value_or(""));
  if (!markdown_file) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;

  return Guarded(kVerb, [&] {
    std::vector<std::string> observations;
    std::optional<std::string> prices;
    for (std::size_t i = 1; i < positional.size(); ++i)
      observations.push_back(ReadJsonInput("<observations>", positional[i]));
    if (prices_file) prices = ReadJsonInput("--prices", *prices_file);
    const kiv::BenchReport report = kiv::Bench::Score(positional[0], observations, date, prices);
    std::vector<kiv::OutputFile> outputs;
    if (json_file) outputs.push_back({"--json", *json_file, report.Json});
    if (markdown_file) outputs.push_back({"--markdown", *markdown_file, report.Markdown});
    WriteOutputs(outputs, markdown_file ? nullptr : &report.Markdown);
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
