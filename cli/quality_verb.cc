// `kiv quality corpus` builds a probe corpus from a catalogue; `kiv quality
// report` runs a corpus through the selector and prints the quality report.
// Output goes to --out (standard output without it), only on success; a file
// is written beside its target and renamed into place.
// Exit status: kExitOk on success, kExitRefused with the library's message,
// kExitUsage for a bad command line, a file that cannot be read or is not
// JSON, or an output that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/quality.h"
#include "plan/evaluation/quality_corpus_file.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/support/files.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv_cli {
namespace {

namespace fs = std::filesystem;

// The options of one command line, each value as given (the parser
// refuses an option given twice).
struct Options {
  std::map<std::string, std::string> values;

  const std::string* Find(std::string_view name) const {
    const auto found = values.find(std::string(name));
    return found == values.end() ? nullptr : &found->second;
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
};

// Parses the verb's options with the toolkit's parser; false, having said
// why, for a fault. `switches` take no value.
bool ParseOptions(std::string_view verb, std::span<char* const> arguments, std::span<const std::string_view> valued,
                  std::span<const std::string_view> switches, Options& options) {
  std::vector<Flag> flags;
  auto setter = [&options](std::string_view name) -> Setter {
    return [&options, name](std::string value) { options.values.emplace(std::string(name), std::move(value)); };
  };
  for (std::string_view name : valued) flags.push_back({name, setter(name)});
  for (std::string_view name : switches) flags.push_back({name, setter(name), false});
  return Parse(verb, arguments, flags);
}

// The value of option `name`, when given, read whole into `field` (a rung by
// its name); false, having said why, when it does not read.
template <typename T>
bool Number(const Options& options, std::string_view name, T& field) {
  const std::string* text = options.Find(name);
  if (text == nullptr) return true;
  std::optional<T> value;
  if constexpr (std::is_same_v<T, kiv::Rung>) {
    value = kiv::RungNamed(*text);
  } else {
    value = WholeNumber<T>(*text);
  }
  if (!value) {
    std::fprintf(stderr, "kiv quality: --%.*s '%s' %s\n", static_cast<int>(name.size()), name.data(),
                 kiv::ShownOnOneLine(*text).c_str(),
                 std::is_same_v<T, kiv::Rung> ? "is no rung L0 to L5"
                 : std::is_same_v<T, double>  ? "is not a number"
                                              : "is not a whole number in range");
    return false;
  }
  field = *value;
  return true;
}

// As Number, for a number that must lie in [least, most] (NaN does not),
// which `range` says in words ("a number from 0 to 1"): false, having said
// so, for one outside.
template <typename T>
bool Number(const Options& options, std::string_view name, T& field, T least, T most, std::string_view range) {
  if (!Number(options, name, field)) return false;
  if (!options.Has(name) || (field >= least && field <= most)) return true;
  std::fprintf(stderr, "kiv quality: --%.*s '%s' is not %.*s\n", static_cast<int>(name.size()), name.data(),
               kiv::ShownOnOneLine(*options.Find(name)).c_str(), static_cast<int>(range.size()), range.data());
  return false;
}

int Refused(std::string_view verb, const std::string& message) {
  std::fprintf(stderr, "kiv quality %.*s: %s\n", static_cast<int>(verb.size()), verb.data(),
               kiv::ShownOnOneLine(message).c_str());
  return kExitRefused;
}

// A library error: its message and the status of its kind.
int Failed(std::string_view verb, const kiv::Error& error) {
  return kiv_cli::Failed("quality " + std::string(verb), error);
}

// The lexicon and the vocabulary the command line names.
struct Words {
  std::optional<kiv::LexiconSource> lexicon;
  std::unique_ptr<kiv::HostVocabulary> vocabulary;
};

// Checks the file options of a verb: --out (or standard output without it)
// names none of the inputs, the lexicon beside the toolkit among them when
// no --lexicon is given, and each --lexicon and --vocabulary names a file.
// Prints the fault and returns false.
bool FilesUsable(std::string_view verb, const Options& options, std::span<const std::string_view> inputs) {
  VerbFiles files(verb);
  for (std::string_view name : inputs)
    if (const std::string* path = options.Find(name)) files.Input("--" + std::string(name), *path);
  const std::string* lexicon = options.Find("lexicon");
  files.DefaultLexicon(lexicon != nullptr ? *lexicon : std::string());
  const std::string* out = options.Find("out");
  if (out != nullptr)
    files.Output("--out", *out);
  else
    files.StandardOutput();
  if (!files.Distinct()) return false;
  for (std::string_view name : {std::string_view("lexicon"), std::string_view("vocabulary")}) {
    const std::string* path = options.Find(name);
    std::error_code error;
    if (path != nullptr && !fs::is_regular_file(*path, error)) {
      std::fprintf(stderr, "kiv quality: --%.*s '%s' names no file\n", static_cast<int>(name.size()), name.data(),
                   kiv::ShownOnOneLine(*path).c_str());
      return false;
    }
  }
  return true;
}

// Reads the file named by option `name`; prints the fault and returns
// nullopt when it cannot be read.
std::optional<std::string> ReadInput(const Options& options, std::string_view name) {
  try {
    return kiv::ReadRegularFile(*options.Find(name), "--" + std::string(name));
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv quality: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
    return std::nullopt;
  }
}

// Writes `text` to --out (beside it first, then renamed into place), or to
// standard output without it; false, having said why, when it could not.
bool WriteOutput(const std::string* out, const std::string& text) {
  try {
    Emit(out == nullptr ? std::string() : *out, text);
    return true;
  } catch (const kiv::Error& error) {
    std::fprintf(stderr, "kiv quality: %s\n", kiv::ShownOnOneLine(error.message()).c_str());
    return false;
  }
}

// The lexicon and the vocabulary (from its text, read beforehand). Throws
// the readers' errors.
Words ReadWords(const Options& options, const std::optional<std::string>& vocabulary_text) {
  Words words;
  const std::string* lexicon = options.Find("lexicon");
  words.lexicon = LoadedLexicon("--lexicon", lexicon ? *lexicon : std::string());
  if (vocabulary_text)
    NamingFile("--vocabulary", *options.Find("vocabulary"),
               [&] { words.vocabulary = kiv::HostVocabulary::Parse(*vocabulary_text); }, &*vocabulary_text);
  return words;
}

// The vocabulary file's text when --vocabulary is given; false after
// printing the fault when it cannot be read.
bool ReadVocabularyText(const Options& options, std::optional<std::string>& text) {
  if (!options.Has("vocabulary")) return true;
  text = ReadInput(options, "vocabulary");
  return text.has_value();
}

int RunCorpus(std::span<char* const> arguments) {
  static constexpr std::string_view valued[] = {"catalogue", "lexicon",    "vocabulary", "rung",
                                                "seed",      "ambiguous-share", "phrasings", "out"};
  static constexpr std::string_view switches[] = {"titles"};
  static constexpr std::string_view inputs_named[] = {"catalogue", "lexicon", "vocabulary"};
  Options options;
  if (!ParseOptions("quality corpus", arguments, valued, switches, options)) return Usage("quality");
  if (!options.Has("catalogue")) return Missing("quality corpus", "--catalogue");
  const bool titles = options.Has("titles");
  if (titles && (options.Has("seed") || options.Has("ambiguous-share"))) {
    return Bad("quality corpus", "a title corpus draws nothing, so it takes no --seed or --ambiguous-share");
  }

  kiv::CorpusOptions corpus_options;
  if (!Number(options, "rung", corpus_options.Rung) || !Number(options, "seed", corpus_options.Seed) ||
      !Number(options, "ambiguous-share", corpus_options.AmbiguousShare, 0.0, 1.0, "a share from 0 to 1") ||
      !Number(options, "phrasings", corpus_options.PhrasingsPerPair, 1, std::numeric_limits<std::int32_t>::max(),
              "a whole number from 1 to 2147483647"))
    return Usage("quality");
  if (!FilesUsable("quality corpus", options, inputs_named)) return kExitUsage;

  const std::string& catalogue_path = *options.Find("catalogue");
  const std::optional<std::string> bytes = ReadInput(options, "catalogue");
  std::optional<std::string> vocabulary_text;
  if (!bytes || !ReadVocabularyText(options, vocabulary_text)) return kExitUsage;
  std::string text;
  try {
    const Words inputs = ReadWords(options, vocabulary_text);
    const kiv::ExtractedModel model = Named(
        "--catalogue", catalogue_path, [&] { return kiv::Verbs::ReadModelText(*bytes, catalogue_path); }, &*bytes);
    const kiv::Catalogue catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    corpus_options.Catalogue = &catalogue;
    corpus_options.Lexicon = &inputs.lexicon->Words();
    corpus_options.Vocabulary = inputs.vocabulary.get();
    corpus_options.CatalogueSha256 = kiv::Sha256Hex(*bytes);
    const kiv::ProbeCorpus corpus =
        titles ? kiv::Quality::BuildTitleCorpus(&corpus_options) : kiv::Quality::BuildCorpus(&corpus_options);
    text = kiv::Quality::WriteCorpus(corpus);
  } catch (const kiv::Error& error) {
    return Failed("corpus", error);
  }
  return WriteOutput(options.Find("out"), text) ? kExitOk : kExitUsage;
}

int RunReport(std::span<char* const> arguments) {
  static constexpr std::string_view valued[] = {"corpus", "catalogue", "lexicon", "vocabulary",
                                                "rung",   "selector",  "out"};
  static constexpr std::string_view inputs_named[] = {"corpus", "catalogue", "lexicon", "vocabulary"};
  Options options;
  if (!ParseOptions("quality report", arguments, valued, {}, options)) return Usage("quality");
  if (!options.Has("corpus")) return Missing("quality report", "--corpus");
  if (!options.Has("catalogue")) return Missing("quality report", "--catalogue");
  kiv::Rung given = kiv::Rung::L0;
  if (!Number(options, "rung", given)) return Usage("quality");
  std::optional<kiv::Rung> rung;
  if (options.Has("rung")) rung = given;
  if (!FilesUsable("quality report", options, inputs_named)) return kExitUsage;

  const std::string& catalogue_path = *options.Find("catalogue");
  const std::optional<std::string> corpus_text = ReadInput(options, "corpus");
  if (!corpus_text) return kExitUsage;
  const std::optional<std::string> bytes = ReadInput(options, "catalogue");
  std::optional<std::string> vocabulary_text;
  if (!bytes || !ReadVocabularyText(options, vocabulary_text)) return kExitUsage;
  std::string text;
  try {
    const kiv::ProbeCorpus corpus = Named(
        "--corpus", *options.Find("corpus"), [&] { return kiv::Quality::ReadCorpus(*corpus_text); }, &*corpus_text);
    if (!corpus.CorpusSha256.empty() && corpus.CorpusSha256 != kiv::Quality::Digest(&corpus))
      return Refused("report", "/corpus_sha256: the corpus's probes do not have the digest it records (" +
                                   corpus.CorpusSha256 + "); the probes were changed after the corpus was built");
    if (!rung) {
      rung = kiv::RungNamed(corpus.Rung);
      if (!rung) return Refused("report", "/rung: the corpus names no rung L0 to L5 ('" + corpus.Rung + "')");
    }
    const Words inputs = ReadWords(options, vocabulary_text);
    const kiv::ExtractedModel model = Named(
        "--catalogue", catalogue_path, [&] { return kiv::Verbs::ReadModelText(*bytes, catalogue_path); }, &*bytes);
    const kiv::Catalogue catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    if (!corpus.CatalogueSha256.empty() && corpus.CatalogueSha256 != kiv::Sha256Hex(*bytes))
      std::fprintf(stderr, "kiv quality report: note: the corpus was made from another catalogue (%s)\n",
                   kiv::ShownOnOneLine(corpus.CatalogueSha256).c_str());
    const kiv::TermTable table =
        kiv::Vocabulary::TermsAt(&catalogue, *rung, &inputs.lexicon->Words(), inputs.vocabulary.get());
    const std::vector<kiv::SelectionResult> results =
        kiv::Quality::Measure(&corpus, table, &catalogue, inputs.vocabulary.get());
    const std::string* selector = options.Find("selector");
    const std::string name = selector ? *selector : "kiv_plan at " + std::string(kiv::NameOf(*rung));
    for (const std::string& line : kiv::Quality::Render(&results, name, corpus.Provenance)) text += line + "\n";
  } catch (const kiv::Error& error) {
    return Failed("report", error);
  }
  return WriteOutput(options.Find("out"), text) ? kExitOk : kExitUsage;
}

}  // namespace

int run_quality(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? std::string_view() : std::string_view(arguments[0]);
  if (sub == "corpus") return RunCorpus(arguments.subspan(1));
  if (sub == "report") return RunReport(arguments.subspan(1));
  if (IsHelp(sub)) return Help("quality");
  return NoSuch("quality", sub, "corpus or report");
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
