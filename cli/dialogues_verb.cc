// `kiv dialogues`: scripted conversations replayed over a catalogue's term
// table and checked against a baseline. The description goes to standard
// output, the breach sentences to standard error, both with the control
// characters of case text escaped. --report is written also after a breach;
// --write-baseline only when every limit held, so no baseline blesses a
// regression. Outputs are written beside their targets and renamed into
// place together; an input that cannot be read writes nothing.
// Exit status: kExitOk when every limit held, kExitRefused for a breach, an
// error while playing or the library's refusal of a well-formed input,
// kExitUsage for a bad command line, an input that cannot be read or is not
// JSON, or an output that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/lexicon_option.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/indented_writer.h"
#include "plan/catalogue/router.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv_cli {
namespace {

constexpr std::string_view kVerb = "dialogues";

// The document in the toolkit's indented form, ended by a line feed.
template <typename Value>
std::string Indented(const Value& value) {
  kiv::IndentedJsonWriter writer;
  kiv::Dialogues::WriteJson(writer, value);
  return writer.Take() + "\n";
}

}  // namespace

int run_dialogues(std::span<char* const> arguments) {
  std::string cases, catalogue, vocabulary, rung = "L3", hops = "3", baseline, write_baseline, report;
  std::optional<std::string> lexicon;
  bool every_case = false;
  const std::vector<Flag> flags = {
      {"cases", Into(cases)},
      {"catalogue", Into(catalogue)},
      {"lexicon", [&lexicon](std::string value) { lexicon = std::move(value); }},
      {"vocabulary", Into(vocabulary)},
      {"rung", Into(rung)},
      {"max-hops", Into(hops)},
      {"baseline", Into(baseline)},
      {"write-baseline", Into(write_baseline)},
      {"report", Into(report)},
      Switch("every-case", every_case),
  };
  if (!Parse(kVerb, arguments, flags)) return Usage(kVerb);
  if (cases.empty()) return Missing(kVerb, "--cases");
  if (catalogue.empty()) return Missing(kVerb, "--catalogue");
  const std::optional<kiv::Rung> named = kiv::RungNamed(rung);
  if (!named) return Bad(kVerb, "--rung '" + kiv::ShownOnOneLine(rung) + "' is no rung L0 to L5");
  const std::optional<long long> max_hops = NumberOption(kVerb, "--max-hops", hops, 0);
  if (!max_hops) return Usage(kVerb);
  if (!VerbFiles(kVerb)
           .Input("--cases", cases)
           .Input("--catalogue", catalogue)
           .Input("--lexicon", lexicon.value_or(""))
           .DefaultLexicon(lexicon.value_or(""))
           .Input("--vocabulary", vocabulary)
           .Input("--baseline", baseline)
           .Output("--write-baseline", write_baseline)
           .Output("--report", report)
           .StandardOutput()
           .Distinct())
    return kExitUsage;

  return Guarded(kVerb, [&] {
    // Every input is read, and refused, before anything is played.
    const kiv::ExtractedModel model = ReadCatalogue("--catalogue", catalogue).Model;
    const kiv::Catalogue visible = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    const kiv::OrdinalSet writes = kiv::WriteToolsOf(model);
    const kiv::LexiconSource words = LexiconFor("--lexicon", lexicon);
    std::unique_ptr<kiv::HostVocabulary> host;
    if (!vocabulary.empty()) {
      const std::string text = ReadInput("--vocabulary", vocabulary);
      NamingFile("--vocabulary", vocabulary, [&] { host = kiv::HostVocabulary::Parse(text); }, &text);
    }
    const kiv::TermTable table = kiv::Vocabulary::TermsAt(&visible, *named, &words.Words(), host.get());
    const std::string cases_text = ReadInput("--cases", cases);
    const std::vector<kiv::DialogueCase> played =
        Named("--cases", cases, [&] { return kiv::Dialogues::ReadCases(cases_text); }, &cases_text);
    std::optional<kiv::DialogueBaseline> limits;
    if (!baseline.empty()) {
      const std::string text = ReadInput("--baseline", baseline);
      limits = Named("--baseline", baseline, [&] { return kiv::Dialogues::ReadBaseline(text); }, &text);
    }

    const kiv::VisibleToFunction visible_to = [&visible](std::string_view agent) {
      return kiv::Router::VisibleTo(&visible, agent);
    };
    kiv::DialogueReport result;
    try {
      result = kiv::Dialogues::Play(&table, &visible_to, &played, &writes, host.get(), static_cast<int>(*max_hops));
    } catch (const kiv::Error& failure) {
      std::fprintf(stderr, "kiv dialogues: %s\n", kiv::ShownOnOneLine(failure.message()).c_str());
      return kExitRefused;
    }
    const std::vector<std::string> breaches = kiv::Dialogues::Check(result, limits ? &*limits : nullptr);

    const std::string report_text = Indented(result);
    const std::string baseline_text = Indented(kiv::Dialogues::BaselineOf(result));
    std::vector<kiv::OutputFile> outputs;
    if (!report.empty()) outputs.push_back({"--report", report, report_text});
    if (!write_baseline.empty() && breaches.empty())
      outputs.push_back({"--write-baseline", write_baseline, baseline_text});
    const std::string described = LinesText(kiv::Dialogues::Describe(result, every_case));
    WriteOutputs(outputs, &described);
    std::fputs(LinesText(breaches).c_str(), stderr);
    return breaches.empty() ? kExitOk : kExitRefused;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
