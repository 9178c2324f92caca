// The authoring verbs: `kiv feedback append|cases`, `kiv grammar
// report|triage|shipped|alphabet`, `kiv vocabulary mine|gate` and `kiv canonical`. Options read
// "--name value" or "--name=value" (the shared option parser). Documents go to --out (standard output
// without it), written beside the target and renamed into place only when
// everything succeeded, so a failure writes nothing; counts, skipped lines
// and release notes go to standard error.
// `kiv vocabulary gate` also replaces the --vocabulary file with --apply,
// only when a row was accepted and every gate held.
// Exit status: kExitOk when done, kExitRefused with the library's message
// or a failed gate (the ledger written, nothing applied), kExitUsage for a
// bad command line, a file that cannot be read or is not JSON, or an output
// that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <algorithm>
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

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/progress_lines.h"
#include "cli/request_input.h"
#include "cli/route_inputs.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/authoring/auto_apply.h"
#include "plan/authoring/canonical_json.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/grammar_triage.h"
#include "plan/authoring/json_node.h"
#include "plan/authoring/miner_reading.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/router/route.h"
#include "plan/catalogue/router/route_baseline.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/rung.h"

namespace kiv_cli {
namespace {

std::optional<std::string> Given(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

// Standard input for "-" (capped as a request is), else the file.
std::string ReadInputOrStandard(const std::string& path, std::string_view label) {
  if (path == "-") return read_request("-");
  return ReadInput(label, path);
}

// The log's records; with --skip-bad-lines each bad line is told on
// standard error and the count follows.
std::vector<kiv::FeedbackRecord> ReadLog(std::string_view verb, const std::string& path, bool skip) {
  if (!skip) return ReadFeedback("--log", path);
  std::vector<kiv::FeedbackBadLine> skipped;
  std::vector<kiv::FeedbackRecord> records = ReadFeedback("--log", path, &skipped);
  for (const kiv::FeedbackBadLine& line : skipped)
    std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line.Message).c_str());
  std::fprintf(stderr, "kiv %.*s: %zu bad line(s) skipped\n", static_cast<int>(verb.size()), verb.data(),
               skipped.size());
  return records;
}

// The verb's files, checked before anything is read: false after saying
// which output names another file. With `standard_output` the verb writes
// its document there.
bool Distinct(std::string_view verb, const std::vector<std::pair<std::string_view, std::string>>& inputs,
              const std::vector<std::pair<std::string_view, std::string>>& outputs, bool standard_output) {
  VerbFiles files(verb);
  for (const auto& [option, path] : inputs) files.Input(option, path);
  for (const auto& [option, path] : outputs) files.Output(option, path);
  if (standard_output) files.StandardOutput();
  return files.Distinct();
}

// What the reading verbs take besides their own inputs: the catalogue, the
// client vocabulary, the lexicon (by default as `kiv route` finds it, or
// none where `shipped_lexicon` is off) and the rung (L3 by default).
struct Reading {
  std::string catalogue, vocabulary, lexicon, rung;
  bool shipped_lexicon = true;

  void Flags(std::vector<Flag>& flags) {
    flags.push_back({"catalogue", Into(catalogue)});
    flags.push_back({"vocabulary", Into(vocabulary)});
    flags.push_back({"lexicon", Into(lexicon)});
    flags.push_back({"rung", Into(rung)});
  }
  // The rung; nullopt, having said so, for a name that is none.
  std::optional<kiv::Rung> Rung(std::string_view verb) const {
    if (rung.empty()) return kiv::Rung::L3;
    const std::optional<kiv::Rung> named = kiv::RungNamed(rung);
    if (!named)
      std::fprintf(stderr, "kiv %.*s: --rung '%s' is no rung L0 to L5\n", static_cast<int>(verb.size()), verb.data(),
                   kiv::ShownOnOneLine(rung).c_str());
    return named;
  }
  // The files read, by their options; the vocabulary among them unless a
  // verb writes it (`vocabulary gate --apply`), the lexicon beside the
  // toolkit when it is read.
  std::vector<std::pair<std::string_view, std::string>> Inputs(bool vocabulary_written = false) const {
    std::vector<std::pair<std::string_view, std::string>> inputs = {
        {"--catalogue", catalogue}, {"--vocabulary", vocabulary_written ? std::string() : vocabulary}, {"--lexicon", lexicon}};
    if (shipped_lexicon && lexicon.empty())
      if (const std::optional<std::string> shipped = DefaultLexiconFile())
        inputs.emplace_back("the default --lexicon", *shipped);
    return inputs;
  }
};

struct Sources {
  std::string catalogue_text;
  kiv::ExtractedModel model;
  kiv::Catalogue catalogue;
  std::string vocabulary;
  kiv::LexiconSource lexicon;
  kiv::MinerInputs inputs;

  Sources(const Reading& reading, kiv::Rung rung) {
    CatalogueFile file = ReadCatalogue("--catalogue", reading.catalogue);
    catalogue_text = std::move(file.Text);
    model = std::move(file.Model);
    catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    // The vocabulary's text goes to the readers as it is: a syntax fault
    // is named here, with its file and place.
    if (!reading.vocabulary.empty()) vocabulary = ReadJsonInput("--vocabulary", reading.vocabulary);
    // A lexicon that was named must be a file: it is never read as empty.
    if (!reading.lexicon.empty() || reading.shipped_lexicon) lexicon = LoadedLexicon("--lexicon", reading.lexicon);
    inputs.Catalogue = &catalogue;
    inputs.Lexicon = &lexicon.Words();
    inputs.Vocabulary = vocabulary;
    inputs.Rung = rung;
  }
};

int FeedbackAppend(std::span<char* const> arguments) {
  std::string log;
  std::vector<std::string> positional;
  if (!Parse("feedback append", arguments, {{"log", Into(log)}}, &positional)) return Usage("feedback");
  if (log.empty()) return Missing("feedback append", "--log");
  if (positional.size() > 1) return Bad("feedback append", "takes one RECORDS file (or - for standard input)");
  const std::string input = positional.empty() ? "-" : positional[0];
  // The log is read and written; the records may not be the log itself,
  // by their path or as standard input.
  VerbFiles files("feedback append");
  if (input == "-")
    files.StandardInput("RECORDS");
  else
    files.Input("RECORDS", input);
  if (!files.Output("--log", log).Distinct()) return kExitUsage;
  return Guarded("feedback append", [&] {
    const std::string text = ReadInputOrStandard(input, "RECORDS");
    // Every line is checked before anything is appended.
    const std::vector<kiv::FeedbackRecord> records = ReadFeedback("RECORDS", input, nullptr, &text);
    kiv::FeedbackLog::Append(log, records);
    std::fprintf(stderr, "kiv feedback append: %zu record(s) appended\n", records.size());
    return kExitOk;
  });
}

int FeedbackCasesVerb(std::span<char* const> arguments) {
  std::string log, split = "all", out;
  bool skip = false;
  if (!Parse("feedback cases", arguments,
             {{"log", Into(log)}, {"split", Into(split)}, {"out", Into(out)}, Switch("skip-bad-lines", skip)}))
    return Usage("feedback");
  if (log.empty()) return Missing("feedback cases", "--log");
  if (split != "all" && split != "tuning" && split != "held-out")
    return Bad("feedback cases", "--split '" + kiv::ShownOnOneLine(split) + "' is not all, tuning or held-out");
  if (!Distinct("feedback cases", {{"--log", log}}, {{"--out", out}}, out.empty())) return kExitUsage;
  return Guarded("feedback cases", [&] {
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
  if (!Parse("grammar report", arguments, flags)) return Usage("grammar");
  if (log.empty()) return Missing("grammar report", "--log");
  if (reading.catalogue.empty()) return Missing("grammar report", "--catalogue");
  const std::optional<kiv::Rung> rung = reading.Rung("grammar report");
  // One turn must never be enough for a shape to leave the tenant: a k
  // below 2 is refused here, though the library reads it as 1.
  const std::optional<long long> least =
      k.empty() ? std::optional<long long>(kiv::GrammarShape::DefaultK) : NumberOption("grammar report", "--k", k, 2);
  if (!rung || !least) return Usage("grammar");
  std::vector<std::pair<std::string_view, std::string>> inputs = reading.Inputs();
  inputs.emplace_back("--log", log);
  if (!Distinct("grammar report", inputs, {{"--out", out}}, out.empty())) return kExitUsage;
  return Guarded("grammar report", [&] {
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
        &tenant.Table(), &sources.catalogue, std::vector<std::string>(customer.begin(), customer.end()),
        static_cast<std::int32_t>(*least));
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
  if (!Parse("grammar triage", arguments, flags)) return Usage("grammar");
  if (pooled_file.empty()) return Missing("grammar triage", "--pooled");
  if (reading.catalogue.empty()) return Missing("grammar triage", "--catalogue");
  const std::optional<kiv::Rung> rung = reading.Rung("grammar triage");
  const std::optional<long long> least =
      min_tenants.empty() ? std::optional<long long>(kiv::GrammarTriage::DefaultMinTenants)
                          : NumberOption("grammar triage", "--min-tenants", min_tenants, 1);
  if (!rung || !least) return Usage("grammar");
  std::vector<std::pair<std::string_view, std::string>> inputs = reading.Inputs();
  inputs.emplace_back("--pooled", pooled_file);
  if (!Distinct("grammar triage", inputs, {{"--out", out}}, out.empty())) return kExitUsage;
  return Guarded("grammar triage", [&] {
    const std::string pooled_text = ReadInput("--pooled", pooled_file);
    const Sources sources(reading, *rung);
    const std::vector<kiv::PooledShape> pooled =
        Named("--pooled", pooled_file, [&] { return kiv::GrammarTriage::ReadPooled(pooled_text); }, &pooled_text);
    const std::optional<std::string_view> tried_for =
        agent_given ? std::optional<std::string_view>(agent) : std::nullopt;
    const std::vector<kiv::TriageEntry> entries =
        kiv::GrammarTriage::Triage(pooled, &sources.inputs, tried_for, static_cast<std::int32_t>(*least));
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
  if (!Parse("grammar shipped", arguments, flags)) return Usage("grammar");
  if (triage_file.empty()) return Missing("grammar shipped", "--triage");
  if (release.empty()) return Missing("grammar shipped", "--release");
  if (reading.catalogue.empty()) return Missing("grammar shipped", "--catalogue");
  const std::optional<kiv::Rung> rung = reading.Rung("grammar shipped");
  if (!rung) return Usage("grammar");
  std::vector<std::pair<std::string_view, std::string>> inputs = reading.Inputs();
  inputs.emplace_back("--triage", triage_file);
  if (!Distinct("grammar shipped", inputs, {{"--out", out}}, out.empty())) return kExitUsage;
  return Guarded("grammar shipped", [&] {
    const std::string triage_text = ReadInput("--triage", triage_file);
    const Sources sources(reading, *rung);
    const kiv::TriageFile triage =
        Named("--triage", triage_file, [&] { return kiv::GrammarTriage::ReadFile(triage_text); }, &triage_text);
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
  std::string out;
  if (!Parse("grammar alphabet", arguments, {Switch("digest", digest), {"out", Into(out)}})) return Usage("grammar");
  if (!Distinct("grammar alphabet", {}, {{"--out", out}}, false)) return kExitUsage;
  return Guarded("grammar alphabet", [&] {
    std::string text;
    if (digest) {
      text = kiv::GrammarShape::AlphabetDigest() + "\n";
    } else {
      for (const std::string& word : kiv::GrammarShape::Alphabet()) text += word + "\n";
    }
    Emit(out, text);
    return kExitOk;
  });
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

// What `vocabulary mine` and `vocabulary gate` share: the flags, their
// checks and the mining run. Without --lexicon they read with the empty
// lexicon, as a plan call that names none reads the log's turns: rows are
// judged against the planner that answered them, not one that reads the
// shipped lexicon's words (at L1 those change answers; above L1 the empty
// lexicon is refused, as the plan call refuses it).
struct Mining {
  Reading reading{.shipped_lexicon = false};
  std::string log, corpus, min_support, threads, out;
  bool progress = false;
  std::optional<kiv::Rung> rung;
  std::optional<long long> least;
  // The miner's workers; without --threads, one per hardware thread.
  std::optional<long long> workers;

  void Flags(std::vector<Flag>& flags) {
    flags.push_back({"log", Into(log)});
    flags.push_back({"corpus", Into(corpus)});
    flags.push_back({"min-support", Into(min_support)});
    flags.push_back({"threads", Into(threads)});
    flags.push_back({"out", Into(out)});
    flags.push_back(ProgressLines::Option(progress));
    reading.Flags(flags);
  }
  // The exit status of a command line the verb cannot run, having said
  // why and printed the usage; nullopt when it can run.
  std::optional<int> Refusal(std::string_view verb) {
    if (log.empty()) return Missing(verb, "--log");
    if (reading.catalogue.empty()) return Missing(verb, "--catalogue");
    rung = reading.Rung(verb);
    least = min_support.empty() ? std::optional<long long>(2)
                                : NumberOption(verb, "--min-support", min_support, 1);
    if (!rung || !least) return Usage(verb);
    workers = threads.empty() ? std::optional<long long>(0) : NumberOption(verb, "--threads", threads, 1);
    if (!workers) return Usage(verb);
    return std::nullopt;
  }
  // Without --lexicon the rows are judged on the empty lexicon, which a
  // rung above L1 refuses: false, having said so and printed the usage,
  // before anything is read.
  bool LexiconNamed(std::string_view verb) const {
    if (LexiconNamedFor(verb, *rung, reading.lexicon)) return true;
    Usage(verb);
    return false;
  }
  // The miner's inputs made complete: the write tools, the support, the
  // ratchet corpus.
  void Complete(Sources& sources) const {
    sources.inputs.Writes = kiv::WriteToolsOf(sources.model);
    sources.inputs.MinSupport = static_cast<std::int32_t>(*least);
    sources.inputs.Threads = static_cast<int>(*workers);
    if (!corpus.empty()) {
      const std::string text = ReadInput("--corpus", corpus);
      sources.inputs.Corpus = Named("--corpus", corpus, [&] { return kiv::Ratchet::ReadCases(text); }, &text);
    }
  }
  // The files read besides the reading's own.
  std::vector<std::pair<std::string_view, std::string>> Inputs(bool vocabulary_written = false) const {
    std::vector<std::pair<std::string_view, std::string>> inputs = reading.Inputs(vocabulary_written);
    inputs.emplace_back("--log", log);
    inputs.emplace_back("--corpus", corpus);
    return inputs;
  }
  // Mines the log; with progress lines on, what was read is told first and
  // the miner's stages after it.
  kiv::MineResult Run(Sources& sources, ProgressLines& lines) const {
    const std::vector<kiv::FeedbackRecord> records =
        ReadFeedback("--log", log);
    const kiv::FeedbackCases cases = kiv::FeedbackCases::From(records);
    if (lines.On()) {
      const auto held_out = std::count_if(cases.Cases.begin(), cases.Cases.end(),
                                          [](const kiv::FeedbackCase& item) { return item.HeldOut; });
      lines.Say("read " + std::to_string(records.size()) + " feedback record(s): " +
                std::to_string(cases.Cases.size() - static_cast<std::size_t>(held_out)) + " tuning and " +
                std::to_string(held_out) + " held-out case(s); " +
                std::to_string(sources.catalogue.Tools.size()) + " tool(s); " +
                std::to_string(sources.inputs.Corpus.size()) + " corpus case(s)");
    }
    sources.inputs.Progress = lines.Function();
    return kiv::VocabularyMiner::Mine(cases, sources.inputs);
  }
};

int VocabularyMine(std::span<char* const> arguments) {
  Mining mining;
  std::vector<Flag> flags;
  mining.Flags(flags);
  if (!Parse("vocabulary mine", arguments, flags)) return Usage("vocabulary");
  if (const std::optional<int> refused = mining.Refusal("vocabulary mine")) return *refused;
  if (!Distinct("vocabulary mine", mining.Inputs(), {{"--out", mining.out}}, mining.out.empty())) return kExitUsage;
  if (!mining.LexiconNamed("vocabulary mine")) return kExitUsage;
  return Guarded("vocabulary mine", [&] {
    ProgressLines lines("vocabulary mine", mining.progress);
    Sources sources(mining.reading, *mining.rung);
    mining.Complete(sources);
    const kiv::MineResult result = mining.Run(sources, lines);
    Emit(mining.out, result.Vocabulary);
    TellMined(result);
    return kExitOk;
  });
}

// Lower-case hexadecimal, as every digest the authoring files hold.
bool IsDigest(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// One line a gate: held, held with nothing measured, or failed with its
// failures.
void TellGates(const std::vector<kiv::GateResult>& gates) {
  for (const kiv::GateResult& gate : gates) {
    std::string line = gate.Name + ": ";
    if (!gate.Held) {
      line += "failed: ";
      for (std::size_t i = 0; i < gate.Failures.size(); ++i) line += (i == 0 ? "" : "; ") + gate.Failures[i];
    } else {
      line += gate.NotMeasured ? "held, not measured: " + *gate.NotMeasured : "held";
    }
    std::fprintf(stderr, "kiv vocabulary gate: %s\n", kiv::ShownOnOneLine(line).c_str());
  }
}

int VocabularyGate(std::span<char* const> arguments) {
  Mining mining;
  std::vector<std::pair<std::string, std::string>> ratchet_baselines;
  bool baseline_refused = false;
  std::string dialogues, dialogue_baseline, route_baseline, probes, previous_digest;
  bool apply = false;
  std::vector<Flag> flags = {Repeatable("ratchet-baseline",
                                         [&](std::string value) {
                                           const std::size_t equals = value.find('=');
                                           if (equals == 0 || equals == std::string::npos || equals + 1 == value.size())
                                             baseline_refused = true;
                                           else
                                             ratchet_baselines.emplace_back(value.substr(0, equals),
                                                                            value.substr(equals + 1));
                                         }),
                             {"dialogues", Into(dialogues)},
                             {"dialogue-baseline", Into(dialogue_baseline)},
                             {"route-baseline", Into(route_baseline)},
                             {"probes", Into(probes)},
                             {"previous-digest", Into(previous_digest)},
                             Switch("apply", apply)};
  mining.Flags(flags);
  constexpr std::string_view kVerb = "vocabulary gate";
  if (!Parse(kVerb, arguments, flags)) return Usage("vocabulary");
  if (const std::optional<int> refused = mining.Refusal(kVerb)) return *refused;
  if (baseline_refused) return Bad(kVerb, "--ratchet-baseline takes NAME=FILE");
  // Dialogues are measured only against a baseline, and a route baseline
  // only over probes: one without the other would measure nothing.
  if (dialogues.empty() != dialogue_baseline.empty())
    return Bad(kVerb, "--dialogues and --dialogue-baseline are given together or not at all");
  if (route_baseline.empty() != probes.empty())
    return Bad(kVerb, "--route-baseline and --probes are given together or not at all");
  if (!previous_digest.empty() && !IsDigest(previous_digest))
    return Bad(kVerb, "--previous-digest '" + kiv::ShownOnOneLine(previous_digest) +
                          "' is not 64 lower-case hexadecimal digits");
  if (apply && mining.reading.vocabulary.empty()) return Bad(kVerb, "--apply needs the --vocabulary it replaces");
  kiv::OrdinalSet names;
  for (const auto& [name, file] : ratchet_baselines)
    if (!names.insert(name).second)
      return Bad(kVerb, "--ratchet-baseline names '" + kiv::ShownOnOneLine(name) + "' twice");
  // With --apply the vocabulary is written, so it is checked as an output.
  std::vector<std::pair<std::string_view, std::string>> inputs = mining.Inputs(apply);
  for (const auto& [name, file] : ratchet_baselines) inputs.emplace_back("--ratchet-baseline", file);
  inputs.emplace_back("--dialogues", dialogues);
  inputs.emplace_back("--dialogue-baseline", dialogue_baseline);
  inputs.emplace_back("--route-baseline", route_baseline);
  inputs.emplace_back("--probes", probes);
  if (!Distinct("vocabulary gate", inputs,
                {{"--vocabulary", apply ? mining.reading.vocabulary : std::string()}, {"--out", mining.out}},
                mining.out.empty()))
    return kExitUsage;
  if (!mining.LexiconNamed(kVerb)) return kExitUsage;

  return Guarded("vocabulary gate", [&] {
    // Every input is read before anything is mined or written.
    Sources sources(mining.reading, *mining.rung);
    mining.Complete(sources);
    kiv::GateInputs gates;
    if (!ratchet_baselines.empty()) {
      gates.RatchetBaselines.emplace();
      for (const auto& [name, file] : ratchet_baselines) {
        const std::string text = ReadInput("--ratchet-baseline", file);
        (*gates.RatchetBaselines)[name] =
            Named("--ratchet-baseline", file, [&] { return kiv::Ratchet::ReadBaseline(text); }, &text);
      }
    }
    if (!dialogues.empty()) {
      const std::string cases = ReadInput("--dialogues", dialogues);
      gates.Dialogues = Named("--dialogues", dialogues, [&] { return kiv::Dialogues::ReadCases(cases); }, &cases);
      const std::string limits = ReadInput("--dialogue-baseline", dialogue_baseline);
      gates.DialogueBaseline = Named("--dialogue-baseline", dialogue_baseline,
                                     [&] { return kiv::Dialogues::ReadBaseline(limits); }, &limits);
    }
    std::optional<kiv::RouteBaseline> committed;
    std::optional<kiv::RouteOptions> route;
    if (!route_baseline.empty()) {
      const std::string text = ReadInput("--route-baseline", route_baseline);
      committed = Named("--route-baseline", route_baseline, [&] { return kiv::ReadBaseline(text); }, &text);
      route = RouteOptionsOf(sources.model, sources.catalogue_text, sources.lexicon, probes);
      gates.RouteBaseline = [&](std::string_view vocabulary) {
        const std::unique_ptr<kiv::HostVocabulary> host = kiv::HostVocabulary::Parse(vocabulary);
        route->Vocabulary = host.get();
        const kiv::RouteResult result = kiv::Router::Generate(&*route);
        route->Vocabulary = nullptr;
        std::vector<std::string> breaches;
        for (const kiv::BaselineFinding& finding : kiv::Router::CheckBaseline(&result.Report, &*committed).Findings)
          breaches.push_back(finding.Message);
        return breaches;
      };
    }

    ProgressLines lines("vocabulary gate", mining.progress);
    const kiv::MineResult mined = mining.Run(sources, lines);
    const std::vector<kiv::GateResult> results = kiv::AutoApply::Gate(mined, sources.inputs, &gates);
    const bool held = std::all_of(results.begin(), results.end(), [](const kiv::GateResult& gate) { return gate.Held; });
    const bool applying = apply && held && !mined.Accepted.empty();
    const std::optional<std::string> previous = Given(previous_digest);
    const std::string ledger = kiv::AutoApply::Ledger(mined, results, sources.inputs, previous, applying);
    // Nothing is applied unless its ledger was written, and the ledger says
    // "applied" only once the vocabulary is in place: both are written
    // beside their targets first (the ledger to standard output without
    // --out, checked to the end), then the vocabulary is renamed into place
    // (keeping its mode) and the ledger file after it.
    std::vector<kiv::OutputFile> files;
    if (applying) files.push_back({"--vocabulary", mining.reading.vocabulary, mined.Vocabulary});
    if (!mining.out.empty()) files.push_back({"--out", mining.out, ledger});
    WriteOutputs(files, mining.out.empty() ? &ledger : nullptr);
    TellGates(results);
    return held ? kExitOk : kExitRefused;
  });
}

}  // namespace

int run_vocabulary(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (IsHelp(sub)) return Help("vocabulary");
  if (sub == "mine") return VocabularyMine(arguments.subspan(1));
  if (sub == "gate") return VocabularyGate(arguments.subspan(1));
  if (sub == "draft") return run_vocabulary_draft(arguments.subspan(1));
  return NoSuch("vocabulary", sub, "mine, gate or draft");
}

int run_feedback(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (IsHelp(sub)) return Help("feedback");
  if (sub == "append") return FeedbackAppend(arguments.subspan(1));
  if (sub == "cases") return FeedbackCasesVerb(arguments.subspan(1));
  return NoSuch("feedback", sub, "append or cases");
}

int run_grammar(std::span<char* const> arguments) {
  const std::string_view sub = arguments.empty() ? "" : std::string_view(arguments[0]);
  if (IsHelp(sub)) return Help("grammar");
  if (sub == "report") return GrammarReport(arguments.subspan(1));
  if (sub == "triage") return GrammarTriageVerb(arguments.subspan(1));
  if (sub == "shipped") return GrammarShipped(arguments.subspan(1));
  if (sub == "alphabet") return GrammarAlphabet(arguments.subspan(1));
  return NoSuch("grammar", sub, "report, triage, shipped or alphabet");
}

int run_canonical(std::span<char* const> arguments) {
  bool digest = false;
  std::string out;
  std::vector<std::string> positional;
  if (!Parse("canonical", arguments, {Switch("digest", digest), {"out", Into(out)}}, &positional))
    return Usage("canonical");
  if (positional.size() > 1) return Bad("canonical", "takes one FILE (or - for standard input)");
  const std::string input = positional.empty() ? "-" : positional[0];
  VerbFiles files("canonical");
  if (input == "-")
    files.StandardInput("FILE");
  else
    files.Input("FILE", input);
  files.Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("canonical", [&] {
    const std::string text = ReadInputOrStandard(input, "FILE");
    std::optional<kiv::JsonDocument> parsed;
    NamingFile("FILE", input, [&] { parsed.emplace(kiv::JsonDocument::Parse(text)); }, &text);
    const kiv::JsonDocument& document = *parsed;
    const std::string canonical = kiv::VocabularyMiner::Canonical(kiv::JsonNode::From(document.root()));
    Emit(out, (digest ? kiv::VocabularyMiner::Sha256(canonical) : canonical) + "\n");
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
