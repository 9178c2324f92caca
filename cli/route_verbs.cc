// `kiv intents`, `kiv lexicon` and `kiv route`: the toolkit verbs that
// prepare what the planner and a generated router stand on. Documents go
// to --out (standard output without it); report lines, findings and, for
// route, the baseline check go to standard error. A refused verb (or a
// failed baseline check) still writes everything (but the new baseline:
// --write-baseline only when the check held) and exits kExitRefused; an
// input that cannot be read or is not JSON writes nothing and exits
// kExitUsage, the library's refusal of a well-formed input kExitRefused.
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/progress_lines.h"
#include "cli/route_inputs.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/router/route.h"
#include "plan/catalogue/router/route_baseline.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

// A verb's documents: each goes to its file, all renamed into place
// together once every one was written and the one without a file (the
// main document when --out is not given) went to standard output.
class Outputs {
 public:
  void Add(std::string_view option, const std::string& path, std::string text) {
    texts_.push_back(std::move(text));
    if (path.empty()) {
      stdout_index_ = texts_.size() - 1;
      return;
    }
    files_.push_back({std::string(option), path, {}});
    indexes_.push_back(texts_.size() - 1);
  }
  void Write() {
    for (std::size_t i = 0; i < files_.size(); ++i) files_[i].Bytes = texts_[indexes_[i]];
    WriteOutputs(files_, stdout_index_ ? &texts_[*stdout_index_] : nullptr);
  }

 private:
  std::deque<std::string> texts_;
  std::vector<kiv::OutputFile> files_;
  std::vector<std::size_t> indexes_;
  std::optional<std::size_t> stdout_index_;
};

void Tell(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line).c_str());
}

int Finish(const kiv::VerbResult& result, const std::string& out) {
  Outputs outputs;
  outputs.Add("--out", out, result.Document + "\n");
  outputs.Write();
  Tell(result.Report);
  for (const kiv::Finding& finding : result.Findings) std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(finding.ToString()).c_str());
  return result.Refused() ? kExitRefused : kExitOk;
}

}  // namespace

int run_intents(std::span<char* const> arguments) {
  std::string catalogue, probes, lexicon, rung, threads = "1", out;
  const std::vector<Flag> flags = {{"catalogue", Into(catalogue)}, {"probes", Into(probes)},
                                   {"lexicon", Into(lexicon)},     {"rung", Into(rung)},
                                   {"threads", Into(threads)},     {"out", Into(out)}};
  if (!Parse("intents", arguments, flags)) return Usage("intents");
  if (catalogue.empty()) return Missing("intents", "--catalogue");
  kiv::IntentsOptions options;
  if (!rung.empty()) {
    options.Rung = kiv::RungNamed(rung);
    if (!options.Rung) return Bad("intents", "--rung '" + kiv::ShownOnOneLine(rung) + "' is no rung L0 to L5");
  }
  const std::optional<long long> workers = NumberOption("intents", "--threads", threads, 1);
  if (!workers) return Usage("intents");
  options.Threads = static_cast<int>(*workers);
  VerbFiles files("intents");
  files.Input("--catalogue", catalogue).Input("--probes", probes).Input("--lexicon", lexicon).DefaultLexicon(lexicon);
  files.Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("intents", [&] {
    options.Model = ReadCatalogue("--catalogue", catalogue).Model;
    options.Probes = Probes(probes);
    options.Lexicon = std::make_shared<kiv::LexiconSource>(LoadedLexicon("--lexicon", lexicon));
    return Finish(kiv::Verbs::Intents(&options), out);
  });
}

int run_lexicon(std::span<char* const> arguments) {
  kiv::LexiconOptions options;
  std::string out, notice;
  bool progress = false;
  const std::vector<Flag> flags = {{"wordnet", Into(options.WordNetPath)},
                                   {"out", Into(out)},
                                   {"notice", Into(notice)},
                                   ProgressLines::Option(progress)};
  if (!Parse("lexicon", arguments, flags)) return Usage("lexicon");
  if (options.WordNetPath.empty()) return Missing("lexicon", "--wordnet");
  VerbFiles files("lexicon");
  files.Input("--wordnet", options.WordNetPath).Output("--out", out).Output("--notice", notice);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("lexicon", [&] {
    ProgressLines lines("lexicon", progress);
    lines.Say("reading " + options.WordNetPath);
    options.Progress = lines.Function();
    const kiv::LexiconResult result = kiv::Verbs::Lexicon(&options);
    // The lexicon file text already ends in its line feed.
    Outputs outputs;
    outputs.Add("--out", out, result.Document);
    if (!notice.empty()) outputs.Add("--notice", notice, result.Notice);
    outputs.Write();
    Tell(result.Report);
    for (const kiv::Finding& finding : result.Findings) std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(finding.ToString()).c_str());
    return result.Refused() ? kExitRefused : kExitOk;
  });
}

int run_route(std::span<char* const> arguments) {
  std::string catalogue, probes, lexicon, generator = "0.0.0-local", out, report, baseline, writeBaseline;
  const std::vector<Flag> flags = {{"catalogue", Into(catalogue)},
                                   {"probes", Into(probes)},
                                   {"lexicon", Into(lexicon)},
                                   {"generator-version", Into(generator)},
                                   {"out", Into(out)},
                                   {"report", Into(report)},
                                   {"baseline", Into(baseline)},
                                   {"write-baseline", Into(writeBaseline)}};
  if (!Parse("route", arguments, flags)) return Usage("route");
  if (catalogue.empty()) return Missing("route", "--catalogue");
  VerbFiles files("route");
  files.Input("--catalogue", catalogue)
      .Input("--probes", probes)
      .Input("--lexicon", lexicon)
      .DefaultLexicon(lexicon)
      .Input("--baseline", baseline)
      .Output("--out", out)
      .Output("--report", report)
      .Output("--write-baseline", writeBaseline);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("route", [&] {
    // Every input is read before anything is written: a baseline that
    // cannot be read leaves the earlier router source and reports alone.
    std::optional<kiv::RouteBaseline> committed;
    if (!baseline.empty()) {
      const std::string text = ReadInput("--baseline", baseline);
      committed = Named("--baseline", baseline, [&] { return kiv::ReadBaseline(text); }, &text);
    }
    const CatalogueFile file = ReadCatalogue("--catalogue", catalogue);
    const kiv::LexiconSource source = LoadedLexicon("--lexicon", lexicon);
    kiv::RouteOptions options = RouteOptionsOf(file.Model, file.Text, source, probes);
    options.GeneratorVersion = generator;
    const kiv::RouteResult result = kiv::Router::Generate(&options);
    Outputs outputs;
    outputs.Add("--out", out, result.Source);
    kiv::JsonWriter json;
    WriteJson(json, result.Report);
    if (!report.empty()) outputs.Add("--report", report, json.text() + "\n");
    // As ratchet, typo and dialogues do, a run writes its baseline only when
    // the committed one held: a regression is never made the new limit.
    const std::optional<kiv::BaselineResult> check =
        committed ? std::optional(kiv::Router::CheckBaseline(&result.Report, &*committed)) : std::nullopt;
    if (!writeBaseline.empty() && (!check || check->Passed())) {
      kiv::JsonWriter written;
      WriteJson(written, kiv::Router::BaselineOf(&result.Report));
      outputs.Add("--write-baseline", writeBaseline, written.text() + "\n");
    }
    outputs.Write();
    std::fprintf(stderr, "rung %s, %d/%d probe(s) resolve (%s)\n", result.Report.Rung.c_str(),
                 result.Report.Resolved, result.Report.Probes,
                 kiv::Router::Percent(result.Report.ResolveRate()).c_str());
    if (!check) return kExitOk;
    // One line a finding: a finding's own text cannot add lines.
    if (check->Findings.empty()) std::fprintf(stderr, "%s\n", check->ToString().c_str());
    for (const kiv::BaselineFinding& finding : check->Findings)
      std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(finding.Message).c_str());
    return check->Passed() ? kExitOk : kExitRefused;
  });
}

}  // namespace kiv_cli
