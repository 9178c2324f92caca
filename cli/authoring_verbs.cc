// The authoring verbs: `kiv feedback append|cases`, `kiv grammar
// report|triage|shipped|alphabet` and `kiv canonical`. Options read
// "--name value" or "--name=value". Documents go to --out (standard output
// without it), written beside the target and renamed into place only when
// everything succeeded, so a failure writes nothing; counts, skipped lines
// and release notes go to standard error.
// Exit status: kExitOk when done, kExitRefused with the library's message,
// kExitUsage for a bad command line or a file that cannot be read.
#ifdef KIV_HAVE_PLAN
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/verbs.h"
#include "plan/authoring/canonical_json.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/grammar_triage.h"
#include "plan/authoring/json_node.h"
#include "plan/authoring/miner_reading.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/ratchet.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/rung.h"

namespace kiv_cli {
namespace {

// The options of one verb: those that take a value, the flags that take
// none, and the positional arguments allowed.
struct Options {
  std::map<std::string, std::optional<std::string>, std::less<>> values;
  std::map<std::string, bool, std::less<>> flags;
  std::vector<std::string> positional;
};

// Parses the arguments into `options`, whose maps name every option the
// verb knows. A repeated option, an unknown one or a missing value is a
// usage fault.
bool Parse(std::string_view verb, std::span<char* const> arguments, Options& options, std::size_t max_positional) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--") || argument == "-") {
      if (options.positional.size() == max_positional) {
        std::fprintf(stderr, "kiv %.*s: unexpected argument '%s'\n", static_cast<int>(verb.size()), verb.data(),
                     arguments[i]);
        return false;
      }
      options.positional.emplace_back(argument);
      continue;
    }
    argument.remove_prefix(2);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (const auto flag = options.flags.find(name); flag != options.flags.end() && equals == std::string_view::npos) {
      if (flag->second) return false;
      flag->second = true;
      continue;
    }
    const auto value = options.values.find(name);
    if (value == options.values.end() || value->second.has_value()) {
      std::fprintf(stderr, "kiv %.*s: unknown or repeated option '--%.*s'\n", static_cast<int>(verb.size()),
                   verb.data(), static_cast<int>(name.size()), name.data());
      return false;
    }
    if (equals != std::string_view::npos) {
      value->second = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      value->second = std::string(arguments[++i]);
    } else {
      std::fprintf(stderr, "kiv %.*s: '--%.*s' needs a value\n", static_cast<int>(verb.size()), verb.data(),
                   static_cast<int>(name.size()), name.data());
      return false;
    }
  }
  return true;
}

Options Knowing(std::initializer_list<std::string_view> values, std::initializer_list<std::string_view> flags = {}) {
  Options options;
  for (std::string_view name : values) options.values.emplace(std::string(name), std::nullopt);
  for (std::string_view name : flags) options.flags.emplace(std::string(name), false);
  return options;
}

const std::optional<std::string>& Value(const Options& options, std::string_view name) {
  return options.values.find(name)->second;
}

int Usage(std::string_view usage) {
  std::fprintf(stderr, "usage: kiv %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitUsage;
}

// A whole decimal number in 32 bits, nothing before or after it.
std::optional<std::int32_t> Whole(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Runs the verb's work: a file that cannot be read is a usage fault (exit
// 2); any other error of the library is its refusal (exit 1).
int Guarded(std::string_view verb, const std::function<int()>& body) {
  try {
    return body();
  } catch (const kiv::Error& error) {
    const std::string message(error.message());
    std::fprintf(stderr, "kiv %.*s: %s\n", static_cast<int>(verb.size()), verb.data(),
                 message.c_str());
    return error.kind() == kiv::ErrorKind::kInputOutput ? kExitUsage : kExitRefused;
  }
}

std::string ReadInput(const std::string& path, std::string_view label) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return kiv::ReadRegularFile(path, label);
}

// Writes the document to --out, or to standard output without it.
void Emit(const std::optional<std::string>& out, const std::string& text, mode_t new_mode = 0644) {
  if (out) {
    kiv::WriteFileAtomically("--out", *out, text, new_mode);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The log's records; with --skip-bad-lines each bad line is told on
// standard error and the count follows.
std::vector<kiv::FeedbackRecord> ReadLog(std::string_view verb, const std::string& path, bool skip) {
  const std::string text = kiv::FeedbackLog::ReadFile(path);
  if (!skip) return kiv::FeedbackLog::Read(text);
  std::vector<kiv::FeedbackBadLine> skipped;
  std::vector<kiv::FeedbackRecord> records = kiv::FeedbackLog::Read(text, &skipped);
  for (const kiv::FeedbackBadLine& line : skipped)
    std::fprintf(stderr, "%s\n", line.Message.c_str());
  std::fprintf(stderr, "kiv %.*s: %zu bad line(s) skipped\n", static_cast<int>(verb.size()), verb.data(),
               skipped.size());
  return records;
}

// What the reading verbs take besides their own inputs: the catalogue, the
// client vocabulary, the lexicon (by default as `kiv route` finds it) and
// the rung.
struct Sources {
  kiv::ExtractedModel model;
  std::string catalogue_text;
  kiv::Catalogue catalogue;
  std::string vocabulary;
  kiv::LexiconSource lexicon;
  kiv::MinerInputs inputs;
};

std::optional<kiv::Rung> RungOf(const Options& options) {
  const auto& rung = Value(options, "rung");
  return rung ? kiv::RungNamed(*rung) : std::optional<kiv::Rung>(kiv::Rung::L3);
}

void Load(Sources& sources, const Options& options, kiv::Rung rung) {
  const std::string& catalogue = *Value(options, "catalogue");
  sources.catalogue_text = kiv::ReadRegularFile(catalogue, "--catalogue");
  sources.model = kiv::Verbs::ReadModelAt(catalogue);
  sources.catalogue =
      kiv::Extractor::CatalogueOf(sources.model.Tools, sources.model.Agents, sources.model.CommonTools);
  if (const auto& vocabulary = Value(options, "vocabulary"))
    sources.vocabulary = kiv::ReadRegularFile(*vocabulary, "--vocabulary");
  const auto& lexicon = Value(options, "lexicon");
  sources.lexicon = kiv::LexiconSource::Load(lexicon ? std::optional<std::string>(*lexicon) : std::nullopt);
  sources.inputs.Catalogue = &sources.catalogue;
  sources.inputs.Lexicon = &sources.lexicon.Words();
  sources.inputs.Vocabulary = sources.vocabulary;
  sources.inputs.Rung = rung;
}

constexpr std::string_view kAppendUsage = "feedback append --log FILE [RECORDS|-]";
constexpr std::string_view kCasesUsage =
    "feedback cases --log FILE [--split all|tuning|held-out] [--skip-bad-lines] [--out FILE]";
constexpr std::string_view kReportUsage =
    "grammar report --log FILE --catalogue FILE [--vocabulary FILE] [--lexicon FILE] [--rung L3] [--k 5] "
    "[--skip-bad-lines] [--out FILE]";
constexpr std::string_view kTriageUsage =
    "grammar triage --pooled FILE --catalogue FILE [--vocabulary FILE] [--lexicon FILE] [--rung L3] "
    "[--agent NAME] [--min-tenants 2] [--out FILE]";
constexpr std::string_view kShippedUsage =
    "grammar shipped --triage FILE --release NAME --catalogue FILE [--vocabulary FILE] [--lexicon FILE] "
    "[--rung L3] [--out FILE]";
constexpr std::string_view kAlphabetUsage = "grammar alphabet [--digest]";

int FeedbackAppend(std::span<char* const> arguments) {
  Options options = Knowing({"log"});
  if (!Parse("feedback append", arguments, options, 1) || !Value(options, "log")) return Usage(kAppendUsage);
  const std::string input = options.positional.empty() ? "-" : options.positional[0];
  return Guarded("feedback append", [&] {
    const std::string text = ReadInput(input, "RECORDS");
    // Every line is checked before anything is appended.
    const std::vector<kiv::FeedbackRecord> records = kiv::FeedbackLog::Read(text);
    kiv::FeedbackLog::Append(*Value(options, "log"), records);
    std::fprintf(stderr, "kiv feedback append: %zu record(s) appended\n", records.size());
    return kExitOk;
  });
}

int FeedbackCasesVerb(std::span<char* const> arguments) {
  Options options = Knowing({"log", "split", "out"}, {"skip-bad-lines"});
  if (!Parse("feedback cases", arguments, options, 0) || !Value(options, "log")) return Usage(kCasesUsage);
  const std::string split = Value(options, "split").value_or("all");
  if (split != "all" && split != "tuning" && split != "held-out") return Usage(kCasesUsage);
  return Guarded("feedback cases", [&] {
    const kiv::FeedbackCases cases =
        kiv::FeedbackCases::From(ReadLog("feedback cases", *Value(options, "log"), options.flags["skip-bad-lines"]));
    kiv::JsonWriter writer(&kiv::EscapeForReply, kiv::JsonLayout{2});
    writer.BeginObject().Key("cases").BeginArray();
    std::size_t kept = 0;
    for (const kiv::FeedbackCase& item : cases.Cases) {
      if ((split == "tuning" && item.HeldOut) || (split == "held-out" && !item.HeldOut)) continue;
      const kiv::RatchetCase ratchet = item.AsRatchetCase();
      writer.BeginObject()
          .Key("id").String(ratchet.Id)
          .Key("agent").String(ratchet.Agent)
          .Key("query").String(ratchet.Query)
          .Key("label").String(ratchet.Label)
          .EndObject();
      ++kept;
    }
    writer.EndArray().EndObject();
    // The case file holds users' words: only its owner may read a new one.
    Emit(Value(options, "out"), writer.Take() + "\n", 0600);
    std::fprintf(stderr, "kiv feedback cases: %zu case(s) of %zu; %d duplicate(s), %d conflicting pair(s)\n", kept,
                 cases.Cases.size(), cases.Duplicates, cases.Conflicting);
    return kExitOk;
  });
}

int GrammarReport(std::span<char* const> arguments) {
  Options options = Knowing({"log", "catalogue", "vocabulary", "lexicon", "rung", "k", "out"}, {"skip-bad-lines"});
  if (!Parse("grammar report", arguments, options, 0) || !Value(options, "log") || !Value(options, "catalogue"))
    return Usage(kReportUsage);
  const std::optional<kiv::Rung> rung = RungOf(options);
  // One turn must never be enough for a shape to leave the tenant: k below
  // 2 is refused here, though the library reads it as 1.
  const std::optional<std::int32_t> k =
      Value(options, "k") ? Whole(*Value(options, "k")) : std::optional<std::int32_t>(kiv::GrammarShape::DefaultK);
  if (!rung || !k || *k < 2) return Usage(kReportUsage);
  return Guarded("grammar report", [&] {
    Sources sources;
    Load(sources, options, *rung);
    const std::vector<kiv::FeedbackRecord> records =
        ReadLog("grammar report", *Value(options, "log"), options.flags["skip-bad-lines"]);
    const kiv::FeedbackCases cases = kiv::FeedbackCases::From(records);
    kiv::VocabularyMiner::Reading reading = kiv::VocabularyMiner::Reading::Of(sources.inputs, sources.vocabulary);
    kiv::OrdinalSet customer = kiv::GrammarShape::WordsOfCatalogue(&sources.catalogue, &reading.Table());
    const kiv::OrdinalSet client = kiv::GrammarShape::WordsOfClientFile(sources.vocabulary);
    customer.insert(client.begin(), client.end());
    const std::string report = kiv::GrammarShape::Report(
        cases.Cases,
        [&](const kiv::FeedbackCase& item) -> const kiv::Selection& { return reading.Answer(item.Agent, item.Turn); },
        &reading.Table(), &sources.catalogue, std::vector<std::string>(customer.begin(), customer.end()), *k);
    Emit(Value(options, "out"), report);
    return kExitOk;
  });
}

int GrammarTriageVerb(std::span<char* const> arguments) {
  Options options =
      Knowing({"pooled", "catalogue", "vocabulary", "lexicon", "rung", "agent", "min-tenants", "out"});
  if (!Parse("grammar triage", arguments, options, 0) || !Value(options, "pooled") || !Value(options, "catalogue"))
    return Usage(kTriageUsage);
  const std::optional<kiv::Rung> rung = RungOf(options);
  const std::optional<std::int32_t> least = Value(options, "min-tenants")
                                                ? Whole(*Value(options, "min-tenants"))
                                                : std::optional<std::int32_t>(kiv::GrammarTriage::DefaultMinTenants);
  if (!rung || !least) return Usage(kTriageUsage);
  return Guarded("grammar triage", [&] {
    const std::string pooled_text = kiv::ReadRegularFile(*Value(options, "pooled"), "--pooled");
    Sources sources;
    Load(sources, options, *rung);
    const std::vector<kiv::PooledShape> pooled = kiv::GrammarTriage::ReadPooled(pooled_text);
    const auto& agent = Value(options, "agent");
    const std::optional<std::string_view> agent_view =
        agent ? std::optional<std::string_view>(*agent) : std::nullopt;
    const std::vector<kiv::TriageEntry> entries =
        kiv::GrammarTriage::Triage(pooled, &sources.inputs, agent_view, *least);
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(sources.catalogue_text);
    const kiv::JsonNode model = kiv::JsonNode::From(document.root());
    Emit(Value(options, "out"), kiv::GrammarTriage::File(entries, &model, agent_view));
    return kExitOk;
  });
}

int GrammarShipped(std::span<char* const> arguments) {
  Options options = Knowing({"triage", "release", "catalogue", "vocabulary", "lexicon", "rung", "out"});
  if (!Parse("grammar shipped", arguments, options, 0) || !Value(options, "triage") || !Value(options, "release") ||
      !Value(options, "catalogue"))
    return Usage(kShippedUsage);
  const std::optional<kiv::Rung> rung = RungOf(options);
  if (!rung) return Usage(kShippedUsage);
  return Guarded("grammar shipped", [&] {
    const std::string triage_text = kiv::ReadRegularFile(*Value(options, "triage"), "--triage");
    Sources sources;
    Load(sources, options, *rung);
    const kiv::TriageFile triage = kiv::GrammarTriage::ReadFile(triage_text);
    const std::optional<std::string_view> agent =
        triage.Agent ? std::optional<std::string_view>(*triage.Agent) : std::nullopt;
    const std::vector<kiv::TriageEntry> shipped =
        kiv::GrammarTriage::ShippedSince(triage.Entries, &sources.inputs, agent);
    const std::string& release = *Value(options, "release");
    Emit(Value(options, "out"), kiv::GrammarTriage::ShippedFile(shipped, release));
    for (const kiv::TriageEntry& entry : shipped)
      std::fprintf(stderr, "%s\n", kiv::GrammarTriage::ReleaseNote(entry, release).c_str());
    return kExitOk;
  });
}

int GrammarAlphabet(std::span<char* const> arguments) {
  Options options = Knowing({}, {"digest"});
  if (!Parse("grammar alphabet", arguments, options, 0)) return Usage(kAlphabetUsage);
  if (options.flags["digest"]) {
    std::printf("%s\n", kiv::GrammarShape::AlphabetDigest().c_str());
    return kExitOk;
  }
  for (const std::string& word : kiv::GrammarShape::Alphabet()) std::printf("%s\n", word.c_str());
  return kExitOk;
}

}  // namespace

int run_feedback(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (sub == "append") return FeedbackAppend(arguments.subspan(1));
  if (sub == "cases") return FeedbackCasesVerb(arguments.subspan(1));
  Usage(kAppendUsage);
  return Usage(kCasesUsage);
}

int run_grammar(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (sub == "report") return GrammarReport(arguments.subspan(1));
  if (sub == "triage") return GrammarTriageVerb(arguments.subspan(1));
  if (sub == "shipped") return GrammarShipped(arguments.subspan(1));
  if (sub == "alphabet") return GrammarAlphabet(arguments.subspan(1));
  for (std::string_view usage : {kReportUsage, kTriageUsage, kShippedUsage}) Usage(usage);
  return Usage(kAlphabetUsage);
}

int run_canonical(std::span<char* const> arguments) {
  Options options = Knowing({}, {"digest"});
  if (!Parse("canonical", arguments, options, 1)) return Usage("canonical [FILE|-] [--digest]");
  const std::string input = options.positional.empty() ? "-" : options.positional[0];
  return Guarded("canonical", [&] {
    const std::string text = ReadInput(input, "FILE");
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(text);
    const std::string canonical = kiv::VocabularyMiner::Canonical(kiv::JsonNode::From(document.root()));
    const std::string out = options.flags["digest"] ? kiv::VocabularyMiner::Sha256(canonical) : canonical;
    std::printf("%s\n", out.c_str());
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
