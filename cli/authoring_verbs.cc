// The authoring verbs: `kiv feedback append|cases`, `kiv grammar
// report|triage|shipped|alphabet`, `kiv vocabulary mine` and `kiv canonical`. Options read
// "--name value" or "--name=value" (the shared option parser). Documents go to --out (standard output
// without it), written beside the target and renamed into place only when
// everything succeeded, so a failure writes nothing; counts, skipped lines
// and release notes go to standard error.
// Exit status: kExitOk when done, kExitRefused with the library's message,
// kExitUsage for a bad command line or a file that cannot be read.
#ifdef KIV_HAVE_PLAN
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/verbs.h"
#include "plan/authoring/canonical_json.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/grammar_triage.h"
#include "plan/authoring/json_node.h"
#include "plan/authoring/miner_reading.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/rung.h"

namespace kiv_cli {
namespace {

// A whole decimal number in 32 bits, nothing before or after it.
std::optional<std::int32_t> Whole(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> Given(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

std::string ReadInput(const std::string& path, std::string_view label) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return kiv::ReadRegularFile(path, label);
}

// Writes the document to --out, or to standard output without it.
void Emit(const std::string& out, const std::string& text, mode_t new_mode = 0644) {
  if (!out.empty()) {
    kiv::WriteFileAtomically("--out", out, text, new_mode);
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
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line.Message).c_str());
  std::fprintf(stderr, "kiv %.*s: %zu bad line(s) skipped\n", static_cast<int>(verb.size()), verb.data(),
               skipped.size());
  return records;
}

// What the reading verbs take besides their own inputs: the catalogue, the
// client vocabulary, the lexicon (by default as `kiv route` finds it) and
// the rung (L3 by default).
struct Reading {
  std::string catalogue, vocabulary, lexicon, rung;

  void Flags(std::vector<Flag>& flags) {
    flags.push_back({"catalogue", Into(catalogue)});
    flags.push_back({"vocabulary", Into(vocabulary)});
    flags.push_back({"lexicon", Into(lexicon)});
    flags.push_back({"rung", Into(rung)});
  }
  std::optional<kiv::Rung> Rung() const { return rung.empty() ? kiv::Rung::L3 : kiv::RungNamed(rung); }
};

struct Sources {
  std::string catalogue_text;
  kiv::ExtractedModel model;
  kiv::Catalogue catalogue;
  std::string vocabulary;
  kiv::LexiconSource lexicon;
  kiv::MinerInputs inputs;

  Sources(const Reading& reading, kiv::Rung rung) {
    catalogue_text = kiv::ReadRegularFile(reading.catalogue, "--catalogue");
    model = kiv::Verbs::ReadModelAt(reading.catalogue);
    catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    if (!reading.vocabulary.empty()) vocabulary = kiv::ReadRegularFile(reading.vocabulary, "--vocabulary");
    // A lexicon that was named must be there: it is never read as empty.
    std::error_code ignored;
    if (!reading.lexicon.empty() && !std::filesystem::exists(reading.lexicon, ignored))
      throw kiv::Error(kiv::ErrorKind::kInputOutput,
                       "--lexicon: " + kiv::ShownOnOneLine(reading.lexicon) + ": no such file");
    lexicon = kiv::LexiconSource::Load(Given(reading.lexicon));
    inputs.Catalogue = &catalogue;
    inputs.Lexicon = &lexicon.Words();
    inputs.Vocabulary = vocabulary;
    inputs.Rung = rung;
  }
};

int FeedbackAppend(std::span<char* const> arguments) {
  std::string log;
  std::vector<std::string> positional;
  if (!Parse("feedback", arguments, {{"log", Into(log)}}, &positional) || log.empty() || positional.size() > 1)
    return Usage("feedback");
  const std::string input = positional.empty() ? "-" : positional[0];
  return GuardedRefusing("feedback append", [&] {
    const std::string text = ReadInput(input, "RECORDS");
    // Every line is checked before anything is appended.
    const std::vector<kiv::FeedbackRecord> records = kiv::FeedbackLog::Read(text);
    kiv::FeedbackLog::Append(log, records);
    std::fprintf(stderr, "kiv feedback append: %zu record(s) appended\n", records.size());
    return kExitOk;
  });
}

int FeedbackCasesVerb(std::span<char* const> arguments) {
  std::string log, split = "all", out;
  bool skip = false;
  if (!Parse("feedback", arguments,
             {{"log", Into(log)}, {"split", Into(split)}, {"out", Into(out)}, Switch("skip-bad-lines", skip)}) ||
      log.empty() || (split != "all" && split != "tuning" && split != "held-out"))
    return Usage("feedback");
  return GuardedRefusing("feedback cases", [&] {
    const kiv::FeedbackCases cases = kiv::FeedbackCases::From(ReadLog("feedback cases", log, skip));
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
    Emit(out, writer.Take() + "\n", 0600);
    std::fprintf(stderr, "kiv feedback cases: %zu case(s) of %zu; %d duplicate(s), %d conflicting pair(s)\n", kept,
                 cases.Cases.size(), cases.Duplicates, cases.Conflicting);
    return kExitOk;
  });
}

int GrammarReport(std::span<char* const> arguments) {
  Reading reading;
  std::string log, k, out;
  bool skip = false;
  std::vector<Flag> flags = {{"log", Into(log)}, {"k", Into(k)}, {"out", Into(out)}, Switch("skip-bad-lines", skip)};
  reading.Flags(flags);
  if (!Parse("grammar", arguments, flags) || log.empty() || reading.catalogue.empty()) return Usage("grammar");
  const std::optional<kiv::Rung> rung = reading.Rung();
  // One turn must never be enough for a shape to leave the tenant: a k
  // below 2 is refused here, though the library reads it as 1.
  const std::optional<std::int32_t> least = k.empty() ? kiv::GrammarShape::DefaultK : Whole(k);
  if (!rung || !least || *least < 2) return Usage("grammar");
  return GuardedRefusing("grammar report", [&] {
    const Sources sources(reading, *rung);
    const kiv::FeedbackCases cases = kiv::FeedbackCases::From(ReadLog("grammar report", log, skip));
    // Without a client file the tenant reads with the English default.
    const std::string_view client_text =
        sources.vocabulary.empty() ? kiv::GrammarTriage::EmptyVocabulary : std::string_view(sources.vocabulary);
    kiv::VocabularyMiner::Reading tenant = kiv::VocabularyMiner::Reading::Of(sources.inputs, client_text);
    kiv::OrdinalSet customer = kiv::GrammarShape::WordsOfCatalogue(&sources.catalogue, &tenant.Table());
    const kiv::OrdinalSet client = kiv::GrammarShape::WordsOfClientFile(sources.vocabulary);
    customer.insert(client.begin(), client.end());
    const std::string report = kiv::GrammarShape::Report(
        cases.Cases,
        [&](const kiv::FeedbackCase& item) -> const kiv::Selection& { return tenant.Answer(item.Agent, item.Turn); },
        &tenant.Table(), &sources.catalogue, std::vector<std::string>(customer.begin(), customer.end()), *least);
    Emit(out, report);
    return kExitOk;
  });
}

int GrammarTriageVerb(std::span<char* const> arguments) {
  Reading reading;
  std::string pooled_file, agent, min_tenants, out;
  bool agent_given = false;
  std::vector<Flag> flags = {{"pooled", Into(pooled_file)},
                             {"agent", [&](std::string value) { agent = std::move(value), agent_given = true; }},
                             {"min-tenants", Into(min_tenants)},
                             {"out", Into(out)}};
  reading.Flags(flags);
  if (!Parse("grammar", arguments, flags) || pooled_file.empty() || reading.catalogue.empty())
    return Usage("grammar");
  const std::optional<kiv::Rung> rung = reading.Rung();
  const std::optional<std::int32_t> least =
      min_tenants.empty() ? kiv::GrammarTriage::DefaultMinTenants : Whole(min_tenants);
  if (!rung || !least) return Usage("grammar");
  return GuardedRefusing("grammar triage", [&] {
    const std::string pooled_text = kiv::ReadRegularFile(pooled_file, "--pooled");
    const Sources sources(reading, *rung);
    const std::vector<kiv::PooledShape> pooled = kiv::GrammarTriage::ReadPooled(pooled_text);
    const std::optional<std::string_view> tried_for =
        agent_given ? std::optional<std::string_view>(agent) : std::nullopt;
    const std::vector<kiv::TriageEntry> entries =
        kiv::GrammarTriage::Triage(pooled, &sources.inputs, tried_for, *least);
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(sources.catalogue_text);
    const kiv::JsonNode model = kiv::JsonNode::From(document.root());
    Emit(out, kiv::GrammarTriage::File(entries, &model, tried_for));
    return kExitOk;
  });
}

int GrammarShipped(std::span<char* const> arguments) {
  Reading reading;
  std::string triage_file, release, out;
  std::vector<Flag> flags = {{"triage", Into(triage_file)}, {"release", Into(release)}, {"out", Into(out)}};
  reading.Flags(flags);
  if (!Parse("grammar", arguments, flags) || triage_file.empty() || release.empty() || reading.catalogue.empty())
    return Usage("grammar");
  const std::optional<kiv::Rung> rung = reading.Rung();
  if (!rung) return Usage("grammar");
  return GuardedRefusing("grammar shipped", [&] {
    const std::string triage_text = kiv::ReadRegularFile(triage_file, "--triage");
    const Sources sources(reading, *rung);
    const kiv::TriageFile triage = kiv::GrammarTriage::ReadFile(triage_text);
    const std::optional<std::string_view> agent =
        triage.Agent ? std::optional<std::string_view>(*triage.Agent) : std::nullopt;
    const std::vector<kiv::TriageEntry> shipped =
        kiv::GrammarTriage::ShippedSince(triage.Entries, &sources.inputs, agent);
    Emit(out, kiv::GrammarTriage::ShippedFile(shipped, release));
    for (const kiv::TriageEntry& entry : shipped)
      std::fprintf(stderr, "%s\n", kiv::GrammarTriage::ReleaseNote(entry, release).c_str());
    return kExitOk;
  });
}

int GrammarAlphabet(std::span<char* const> arguments) {
  bool digest = false;
  if (!Parse("grammar", arguments, {Switch("digest", digest)})) return Usage("grammar");
  if (digest) {
    std::printf("%s\n", kiv::GrammarShape::AlphabetDigest().c_str());
    return kExitOk;
  }
  for (const std::string& word : kiv::GrammarShape::Alphabet()) std::printf("%s\n", word.c_str());
  return kExitOk;
}

// Rows and figures told on standard error; user words shown on one line.
void TellMined(const kiv::MineResult& result) {
  const auto row = [](const kiv::MinedRow& mined) { return kiv::ShownOnOneLine(mined.Class + " " + mined.Row); };
  for (const kiv::MinedRow& mined : result.Accepted)
    std::fprintf(stderr, "kiv vocabulary mine: accepted %s (support %d)\n", row(mined).c_str(), mined.Support);
  for (const kiv::MinedRow& mined : result.Refused)
    std::fprintf(stderr, "kiv vocabulary mine: refused by the vocabulary reader: %s\n", row(mined).c_str());
  std::fprintf(stderr,
               "kiv vocabulary mine: %d candidate(s), %zu accepted; tuning wrong %d of %d before, %d after; "
               "held-out wrong %d of %d before, %d after\n",
               result.Candidates, result.Accepted.size(), result.TuningBefore.Wrong, result.TuningBefore.Cases,
               result.TuningAfter.Wrong, result.HeldOutBefore.Wrong, result.HeldOutBefore.Cases,
               result.HeldOutAfter.Wrong);
}

int VocabularyMine(std::span<char* const> arguments) {
  Reading reading;
  std::string log, corpus, min_support, out;
  std::vector<Flag> flags = {
      {"log", Into(log)}, {"corpus", Into(corpus)}, {"min-support", Into(min_support)}, {"out", Into(out)}};
  reading.Flags(flags);
  if (!Parse("vocabulary", arguments, flags) || log.empty() || reading.catalogue.empty())
    return Usage("vocabulary");
  const std::optional<kiv::Rung> rung = reading.Rung();
  const std::optional<std::int32_t> least = min_support.empty() ? 2 : Whole(min_support);
  if (!rung || !least) return Usage("vocabulary");
  return GuardedRefusing("vocabulary mine", [&] {
    Sources sources(reading, *rung);
    sources.inputs.Writes = kiv::WriteToolsOf(sources.model);
    sources.inputs.MinSupport = *least;
    if (!corpus.empty()) sources.inputs.Corpus = kiv::Ratchet::ReadCases(kiv::ReadRegularFile(corpus, "--corpus"));
    const kiv::FeedbackCases cases = kiv::FeedbackCases::From(kiv::FeedbackLog::Read(kiv::FeedbackLog::ReadFile(log)));
    const kiv::MineResult result = kiv::VocabularyMiner::Mine(cases, sources.inputs);
    Emit(out, result.Vocabulary);
    TellMined(result);
    return kExitOk;
  });
}

}  // namespace

int run_vocabulary(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (sub == "mine") return VocabularyMine(arguments.subspan(1));
  if (sub == "draft") return run_vocabulary_draft(arguments.subspan(1));
  return Usage("vocabulary");
}

int run_feedback(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (sub == "append") return FeedbackAppend(arguments.subspan(1));
  if (sub == "cases") return FeedbackCasesVerb(arguments.subspan(1));
  return Usage("feedback");
}

int run_grammar(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (sub == "report") return GrammarReport(arguments.subspan(1));
  if (sub == "triage") return GrammarTriageVerb(arguments.subspan(1));
  if (sub == "shipped") return GrammarShipped(arguments.subspan(1));
  if (sub == "alphabet") return GrammarAlphabet(arguments.subspan(1));
  return Usage("grammar");
}

int run_canonical(std::span<char* const> arguments) {
  bool digest = false;
  std::vector<std::string> positional;
  if (!Parse("canonical", arguments, {Switch("digest", digest)}, &positional) || positional.size() > 1)
    return Usage("canonical");
  const std::string input = positional.empty() ? "-" : positional[0];
  return GuardedRefusing("canonical", [&] {
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(ReadInput(input, "FILE"));
    const std::string canonical = kiv::VocabularyMiner::Canonical(kiv::JsonNode::From(document.root()));
    std::printf("%s\n", digest ? kiv::VocabularyMiner::Sha256(canonical).c_str() : canonical.c_str());
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
