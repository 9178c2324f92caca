// `kiv bench local <corpus-dir> [--catalogue FILE] [--lexicon FILE]
// [--vocabulary FILE] [--rung L0..L5] [--date YYYY-MM-DD] [--out FILE]`:
// the system's own observations of a benchmark corpus, for `kiv bench
// score`. The document goes to --out (standard output without it); the
// file is written beside its target and renamed into place only when the
// run succeeded.
// Exit status: kExitOk when written, kExitRefused with the library's
// message, kExitUsage for a bad command line, an input file that cannot be
// read or is not JSON, or an output that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/lexicon_option.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_local.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

constexpr std::string_view kVerb = "bench local";

}  // namespace

int run_bench_local(std::span<char* const> arguments) {
  kiv::BenchLocalOptions options;
  std::string catalogue, vocabulary, rung = "L3", out;
  std::optional<std::string> lexicon, date;
  const std::vector<Flag> flags = {
      {"catalogue", Into(catalogue)},
      {"lexicon", [&lexicon](std::string value) { lexicon = std::move(value); }},
      {"vocabulary", Into(vocabulary)},
      {"rung", Into(rung)},
      {"date", [&date](std::string value) { date = std::move(value); }},
      {"out", Into(out)},
  };
  std::vector<std::string> positional;
  if (!Parse(kVerb, arguments, flags, &positional)) return Usage("bench");
  if (positional.empty()) return Missing(kVerb, "<corpus-dir>");
  if (positional.size() > 1) return Bad(kVerb, "takes one <corpus-dir>");
  if (positional[0].empty()) return Bad(kVerb, "<corpus-dir> is given an empty value");
  options.CorpusDirectory = positional[0];
  const std::optional<kiv::Rung> named = kiv::RungNamed(rung);
  if (!named) return Bad(kVerb, "--rung '" + kiv::ShownOnOneLine(rung) + "' is no rung L0 to L5");
  if (date && !kiv::Bench::ValidDate(*date))
    return Bad(kVerb, "--date '" + kiv::ShownOnOneLine(*date) + "' is no date YYYY-MM-DD");
  options.Rung = *named;
  options.Date = date;
  if (!catalogue.empty()) options.CataloguePath = catalogue;
  VerbFiles files(kVerb);
  files.Folder("<corpus-dir>", options.CorpusDirectory);
  if (options.CorpusDirectory != "-")
    for (const kiv::Bench::CorpusFile& member : kiv::Bench::Corpus::Members(options.CorpusDirectory))
      files.Input("<corpus-dir>/" + member.Member, member.Path);
  files.Input("--catalogue", catalogue)
      .Input("--lexicon", lexicon.value_or(""))
      .DefaultLexicon(lexicon.value_or(""))
      .Input("--vocabulary", vocabulary)
      .Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;

  return Guarded(kVerb, [&] {
    const kiv::LexiconSource words = LexiconFor("--lexicon", lexicon);
    std::unique_ptr<kiv::HostVocabulary> host;
    if (!vocabulary.empty()) {
      const std::string text = ReadInput("--vocabulary", vocabulary);
      NamingFile("--vocabulary", vocabulary, [&] { host = kiv::HostVocabulary::Parse(text); }, &text);
    }
    // The library reads the catalogue itself: a syntax fault is named here.
    if (!catalogue.empty()) (void)ReadJsonInput("--catalogue", catalogue);
    options.Lexicon = words.Lexicon;
    options.LexiconSha256 = words.Sha256;
    options.Vocabulary = host.get();
    const std::string document = kiv::Bench::Local(&options);
    Emit(out, document);
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
