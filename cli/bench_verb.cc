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
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/verbs.h"
#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"

namespace kiv_cli {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kiv bench score <corpus-dir> <observations>... [--date YYYY-MM-DD] "
               "[--prices FILE] [--json FILE] [--markdown FILE]\n");
  return kExitUsage;
}

// Writes each report to a temporary file beside its target, then renames
// them all into place, so a failed write leaves no report behind.
bool WriteFiles(const std::vector<std::pair<std::string, const std::string*>>& files) {
  std::vector<std::string> written;
  bool ok = true;
  for (const auto& file : files) {
    const std::string temporary = file.first + ".tmp";
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << *file.second;
    stream.flush();
    written.push_back(temporary);
    if (!stream) {
      std::fprintf(stderr, "kiv bench score: cannot write '%s'\n", file.first.c_str());
      ok = false;
      break;
    }
  }
  std::error_code error;
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    std::filesystem::rename(written[i], files[i].first, error);
    if (error) {
      std::fprintf(stderr, "kiv bench score: cannot write '%s'\n", files[i].first.c_str());
      ok = false;
    }
  }
  if (!ok)
    for (const std::string& temporary : written) std::filesystem::remove(temporary, error);
  return ok;
}

}  // namespace

int run_bench(std::span<char* const> arguments) {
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
  }
  if (positional.size() < 2) return Usage();

  std::vector<std::string> observations;
  std::optional<std::string> prices;
  try {
    for (std::size_t i = 1; i < positional.size(); ++i)
      observations.push_back(kiv::Bench::ReadFileText(positional[i]));
    if (prices_file) prices = kiv::Bench::ReadFileText(*prices_file);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv bench score: %s\n", error.what());
    return kExitUsage;
  }

  kiv::BenchReport report;
  try {
    report = kiv::Bench::Score(positional[0], observations, date, prices);
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv bench score: %s\n", error.what());
    return kExitRefused;
  }

  std::vector<std::pair<std::string, const std::string*>> files;
  if (json_file) files.emplace_back(*json_file, &report.Json);
  if (markdown_file) files.emplace_back(*markdown_file, &report.Markdown);
  if (!WriteFiles(files)) return kExitRefused;
  if (!markdown_file) {
    std::fwrite(report.Markdown.data(), 1, report.Markdown.size(), stdout);
    std::fflush(stdout);
  }
  return kExitOk;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
