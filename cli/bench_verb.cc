// `kiv bench score <corpus-dir> <observations>... [--date YYYY-MM-DD]
// [--prices FILE] [--json FILE] [--markdown FILE]`: scores the recorded
// observations of competing configurations against a benchmark corpus. The
// Markdown report goes to --markdown (standard output without it), the JSON
// report to --json when given. Nothing is written unless scoring succeeds;
// the report files are written beside their targets and renamed into place
// together.
// Exit status: kExitOk when scored, kExitRefused with the library's message,
// kExitUsage for a bad command line or an unreadable input file.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kiv bench score <corpus-dir> <observations>... [--date YYYY-MM-DD] "
               "[--prices FILE] [--json FILE] [--markdown FILE]\n");
  return kExitUsage;
}

}  // namespace

int run_bench(std::span<char* const> arguments) {
  if (!arguments.empty() && std::string_view(arguments[0]) == "local")
    return run_bench_local(arguments.subspan(1));
  if (!arguments.empty() && std::string_view(arguments[0]) == "fleet")
    return run_bench_fleet(arguments.subspan(1));
  if (arguments.empty() || std::string_view(arguments[0]) != "score") return Usage();
  std::vector<std::string> positional;
  std::optional<std::string> date, prices_file, json_file, markdown_file;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::optional<std::string>* target = nullptr;
    if (argument == "--date") target = &date;
    if (argument == "--prices") target = &prices_file;
    if (argument == "--json") target = &json_file;
    if (argument == "--markdown") target = &markdown_file;
    if (target == nullptr) {
      if (argument.starts_with("--")) return Usage();
      positional.emplace_back(argument);
      continue;
    }
    if (i + 1 == arguments.size() || target->has_value()) return Usage();
    *target = arguments[++i];
    // An empty value names no file and no date.
    if (target->value().empty()) return Usage();
  }
  if (positional.size() < 2) return Usage();
  // The reports may replace neither an observation, the prices nor the
  // corpus's own files, nor each other.
  VerbFiles files("bench score");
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

  std::vector<std::string> observations;
  std::optional<std::string> prices;
  try {
    for (std::size_t i = 1; i < positional.size(); ++i)
      observations.push_back(ReadInput("<observations>", positional[i]));
    if (prices_file) prices = ReadInput("--prices", *prices_file);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv bench score: %s\n", kiv::ShownOnOneLine(error.what()).c_str());
    return kExitUsage;
  }

  kiv::BenchReport report;
  try {
    report = kiv::Bench::Score(positional[0], observations, date, prices);
  } catch (const kiv::Error& error) {
    // The scorer reads the texts it is given: a syntax fault is the first
    // of them that is not JSON, named with its place.
    std::string message = error.what();
    for (std::size_t i = 0; i < observations.size(); ++i)
      if (const std::optional<std::string> place = kiv::NotJsonAt(error, observations[i])) {
        message = "<observations> '" + positional[i + 1] + "': " + *place;
        break;
      }
    if (message == error.what() && prices)
      if (const std::optional<std::string> place = kiv::NotJsonAt(error, *prices))
        message = "--prices '" + *prices_file + "': " + *place;
    std::fprintf(stderr, "kiv bench score: %s\n", kiv::ShownOnOneLine(message).c_str());
    return kExitRefused;
  }

  std::vector<kiv::OutputFile> outputs;
  if (json_file) outputs.push_back({"--json", *json_file, report.Json});
  if (markdown_file) outputs.push_back({"--markdown", *markdown_file, report.Markdown});
  try {
    kiv::WriteFilesAtomically(outputs);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv bench score: %s\n", kiv::ShownOnOneLine(error.what()).c_str());
    return kExitRefused;
  }
  if (!markdown_file) {
    std::fwrite(report.Markdown.data(), 1, report.Markdown.size(), stdout);
    std::fflush(stdout);
  }
  return kExitOk;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
