// `kiv ratchet` and `kiv typo`: labelled cases read by the selector over a
// catalogue's term table at one rung, tallied and checked against a
// baseline. The report's lines go to standard output; the breaches, then
// with --baseline the limits the run beats, one per line to standard error.
// --report is written also after a breach; --write-baseline only when no
// limit broke, so a baseline only tightens. Outputs are written beside
// their targets and renamed into place together; bad input writes nothing,
// and an output naming an input or another output is refused first.
// Exit status: kExitOk when every limit holds, kExitRefused on a breach or
// the library's refusal of a well-formed input, kExitUsage for a bad
// command line, an input that cannot be read or is not JSON, or an output
// that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/progress_lines.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/indented_writer.h"
#include "plan/catalogue/router.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/evaluation/typo_arm.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv_cli {
namespace {

// The options both verbs take.
struct Common {
  std::string cases, catalogue, rung, lexicon, vocabulary, report, baseline, writeBaseline;

  std::vector<Flag> Flags() {
    return {{"cases", Into(cases)},           {"catalogue", Into(catalogue)}, {"rung", Into(rung)},
            {"lexicon", Into(lexicon)},       {"vocabulary", Into(vocabulary)}, {"report", Into(report)},
            {"baseline", Into(baseline)},     {"write-baseline", Into(writeBaseline)}};
  }
  // The exit status of a command line that lacks a required option, having
  // named it; nullopt when none is missing.
  std::optional<int> Missing(std::string_view verb) const {
    if (cases.empty()) return kiv_cli::Missing(verb, "--cases");
    if (catalogue.empty()) return kiv_cli::Missing(verb, "--catalogue");
    if (rung.empty()) return kiv_cli::Missing(verb, "--rung");
    return std::nullopt;
  }
};

// What both verbs read before scoring, read in full before anything runs.
struct Inputs {
  kiv::Catalogue catalogue;
  kiv::OrdinalSet writes;
  std::unique_ptr<kiv::HostVocabulary> vocabulary;
  // The table reads its lexicon lazily (the words near its terms, on first
  // use), so the lexicon lives as long as the table.
  kiv::LexiconSource lexicon;
  std::optional<kiv::TermTable> table;
  std::vector<kiv::RatchetCase> cases;
  std::optional<std::string> baseline;  // the baseline file's text

  kiv::VisibleToFunction VisibleTo() const {
    return [this](std::string_view agent) { return kiv::Router::VisibleTo(&catalogue, agent); };
  }
};

// Without --lexicon, `shipped_lexicon` reads the lexicon beside the toolkit;
// otherwise the empty one, as a plan call that names none.
Inputs Read(const Common& options, kiv::Rung rung, bool shipped_lexicon) {
  Inputs inputs;
  const kiv::ExtractedModel model = ReadCatalogue("--catalogue", options.catalogue).Model;
  inputs.catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
  inputs.writes = kiv::WriteToolsOf(model);
  if (!options.lexicon.empty() || shipped_lexicon) inputs.lexicon = LoadedLexicon("--lexicon", options.lexicon);
  if (!options.vocabulary.empty()) {
    const std::string text = ReadInput("--vocabulary", options.vocabulary);
    NamingFile("--vocabulary", options.vocabulary, [&] { inputs.vocabulary = kiv::HostVocabulary::Parse(text); }, &text);
  }
  inputs.table = kiv::Vocabulary::TermsAt(&inputs.catalogue, rung, &inputs.lexicon.Words(), inputs.vocabulary.get());
  const std::string cases = ReadInput("--cases", options.cases);
  inputs.cases = Named("--cases", options.cases, [&] { return kiv::Ratchet::ReadCases(cases); }, &cases);
  if (!options.baseline.empty()) inputs.baseline = ReadInput("--baseline", options.baseline);
  return inputs;
}

// Refuses an output that names an input or another output; the report's
// lines go to standard output. `shipped_lexicon` as for Read.
bool Distinct(std::string_view verb, const Common& options, bool shipped_lexicon,
              const std::string& typed_vocabulary = "") {
  VerbFiles files(verb);
  files.Input("--cases", options.cases)
      .Input("--catalogue", options.catalogue)
      .Input("--lexicon", options.lexicon)
      .Input("--vocabulary", options.vocabulary)
      .Input("--typed-vocabulary", typed_vocabulary)
      .Input("--baseline", options.baseline)
      .Output("--report", options.report)
      .Output("--write-baseline", options.writeBaseline)
      .StandardOutput();
  if (shipped_lexicon) files.DefaultLexicon(options.lexicon);
  return files.Distinct();
}

// Both arms name their functions alike; overloads pick the arm by the
// report's type.
using kiv::Ratchet::BaselineOf, kiv::TypoArm::BaselineOf;
using kiv::Ratchet::Check, kiv::TypoArm::Check;
using kiv::Ratchet::Describe, kiv::TypoArm::Describe;
using kiv::Ratchet::Tighter, kiv::TypoArm::Tighter;
using kiv::Ratchet::WriteJson, kiv::TypoArm::WriteJson;

// The document in the toolkit's indented form, ended by a line feed.
template <typename Value>
std::string Indented(const Value& value) {
  kiv::IndentedJsonWriter writer;
  WriteJson(writer, value);
  return writer.Take() + "\n";
}

// The files (the report, and the baseline when no limit broke) and the
// lines to standard output, the files renamed into place once the lines
// arrived; then the breaches and the beaten limits to standard error.
template <typename Report, typename Baseline>
int Finish(const Report& report, const std::optional<Baseline>& baseline, const Common& options) {
  const Baseline* limits = baseline ? &*baseline : nullptr;
  const std::vector<std::string> breaches = Check(&report, limits);
  const std::string reportText = Indented(report);
  const std::string baselineText = Indented(BaselineOf(report));
  std::vector<kiv::OutputFile> outputs;
  if (!options.report.empty()) outputs.push_back({"--report", options.report, reportText});
  if (!options.writeBaseline.empty() && breaches.empty())
    outputs.push_back({"--write-baseline", options.writeBaseline, baselineText});
  const std::string described = LinesText(Describe(report));
  WriteOutputs(outputs, &described);
  std::fputs(LinesText(breaches).c_str(), stderr);
  std::fputs(LinesText(Tighter(&report, limits)).c_str(), stderr);
  return breaches.empty() ? kExitOk : kExitRefused;
}

std::optional<kiv::Rung> RungOf(std::string_view verb, const std::string& name) {
  const std::optional<kiv::Rung> rung = kiv::RungNamed(name);
  if (!rung)
    std::fprintf(stderr, "kiv %.*s: unknown rung '%s'; the rungs are L0 to L5\n", static_cast<int>(verb.size()),
                 verb.data(), kiv::ShownOnOneLine(name).c_str());
  return rung;
}

[[noreturn]] void NothingToScore(const std::string& why) { throw kiv::Error(kiv::ErrorKind::kArgument, why); }

}  // namespace

int run_ratchet(std::span<char* const> arguments) {
  Common options;
  std::string split = "all";
  std::vector<Flag> flags = options.Flags();
  flags.push_back({"split", Into(split)});
  if (!Parse("ratchet", arguments, flags)) return Usage("ratchet");
  if (const std::optional<int> missing = options.Missing("ratchet")) return *missing;
  if (split != "all" && split != "tuning" && split != "held-out")
    return Bad("ratchet", "--split '" + kiv::ShownOnOneLine(split) + "' is not all, tuning or held-out");
  const std::optional<kiv::Rung> rung = RungOf("ratchet", options.rung);
  if (!rung) return Usage("ratchet");
  // Read as a plan call that names no lexicon, a rung above L1 needs one.
  if (!LexiconNamedFor("ratchet", *rung, options.lexicon)) return Usage("ratchet");
  if (!Distinct("ratchet", options, false)) return kExitUsage;
  return Guarded("ratchet", [&] {
    // The cases are read as a plan call that names no lexicon reads them,
    // the baselines the authoring gates check against included.
    Inputs inputs = Read(options, *rung, false);
    const std::optional<kiv::RatchetBaseline> baseline =
        inputs.baseline ? std::optional(Named("--baseline", options.baseline,
                                              [&] { return kiv::Ratchet::ReadBaseline(*inputs.baseline); },
                                              &*inputs.baseline))
                        : std::nullopt;
    std::vector<kiv::RatchetCase> cases;
    for (kiv::RatchetCase& labelled : inputs.cases)
      if (split == "all" || kiv::Ratchet::IsHeldOut(labelled.Query) == (split == "held-out"))
        cases.push_back(std::move(labelled));
    if (cases.empty())
      NothingToScore(split == "all" ? "--cases: the file holds no case to score"
                                    : "--cases: no case is left to score after --split " + split);
    const kiv::RatchetReport report =
        kiv::Ratchet::Score(&*inputs.table, inputs.VisibleTo(), cases, &inputs.writes, inputs.vocabulary.get());
    return Finish(report, baseline, options);
  });
}

int run_typo(std::span<char* const> arguments) {
  Common options;
  std::string typedVocabulary, threads = "1";
  bool every = false, progress = false;
  std::vector<Flag> flags = options.Flags();
  flags.push_back({"typed-vocabulary", Into(typedVocabulary)});
  flags.push_back({"threads", Into(threads)});
  flags.push_back(Switch("every", every));
  flags.push_back(ProgressLines::Option(progress));
  if (!Parse("typo", arguments, flags)) return Usage("typo");
  if (const std::optional<int> missing = options.Missing("typo")) return *missing;
  const std::optional<long long> workers = NumberOption("typo", "--threads", threads, 1);
  if (!workers) return Usage("typo");
  const std::optional<kiv::Rung> rung = RungOf("typo", options.rung);
  if (!rung) return Usage("typo");
  if (!Distinct("typo", options, true, typedVocabulary)) return kExitUsage;
  return Guarded("typo", [&] {
    Inputs inputs = Read(options, *rung, true);
    const std::optional<kiv::TypoBaseline> baseline =
        inputs.baseline ? std::optional(Named("--baseline", options.baseline,
                                              [&] { return kiv::TypoArm::ReadBaseline(*inputs.baseline); },
                                              &*inputs.baseline))
                        : std::nullopt;
    std::unique_ptr<kiv::HostVocabulary> typed;
    if (!typedVocabulary.empty()) {
      const std::string text = ReadInput("--typed-vocabulary", typedVocabulary);
      NamingFile("--typed-vocabulary", typedVocabulary, [&] { typed = kiv::HostVocabulary::Parse(text); }, &text);
    }
    const std::vector<kiv::TypoVariant> variants =
        kiv::TypoArm::Variants(inputs.cases, inputs.vocabulary.get(), every);
    if (variants.empty()) NothingToScore("--cases: no case gives a misspelt variant to score");
    ProgressLines lines("typo", progress);
    lines.Say("read " + std::to_string(inputs.cases.size()) + " case(s), " +
              std::to_string(inputs.catalogue.Tools.size()) + " tool(s); " + std::to_string(variants.size()) +
              " misspelt variant(s) to score");
    const kiv::TypoReport report =
        kiv::TypoArm::Score(&*inputs.table, inputs.VisibleTo(), variants, &inputs.writes, inputs.vocabulary.get(),
                            typed.get(), static_cast<int>(*workers), lines.Function());
    return Finish(report, baseline, options);
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
