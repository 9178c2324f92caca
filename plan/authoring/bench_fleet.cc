#include "plan/authoring/bench_fleet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>

#include "plan/authoring/auto_apply.h"
#include "plan/authoring/canonical_json.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/json_node.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/progress.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv::BenchFleet {
namespace {

constexpr std::string_view kFormat = "kiv-bench-fleet/1";
// The client vocabulary the fleet starts from.
constexpr std::string_view kEmptyVocabulary = "{\"version\": 1}\n";
// How far a week's rounded accuracy may lie below the one before it without
// counting as a fall (rounding noise, not a change).
constexpr double kFallTolerance = 1e-9;

// The shortest digits that read back as `value`, in plain decimal notation
// whatever its magnitude (0.0001, never 1E-04; 1E+20 as 100000000000000000000):
// the report's figures are read by people and simple tools alike. Zero of
// either sign is "0".
std::string PlainDecimal(double value) {
  if (value == 0) return "0";
  // A double's largest magnitude has 309 digits before the point.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, written.ptr);
}

// A figure of the report: rounded, then written in plain decimal.
JsonNode Rounded(double value) { return JsonNode::NumberText(PlainDecimal(Round(value))); }

JsonNode StringOrNull(const std::optional<std::string>& text) {
  return text ? JsonNode::String(*text) : JsonNode();
}

// One competing configuration as the configurations text gives it.
struct Configuration {
  std::string Id;
  bool Learns = false;
  bool NoUserDataLeaves = false;
  std::optional<double> Accuracy;
};

// A boolean member; absent or null reads false.
bool Flag(const JsonValue& entry, std::string_view name, std::string_view pointer) {
  const JsonValue* value = entry.Find(name);
  if (value == nullptr || value->is_null()) return false;
  if (!value->is_boolean()) Ratchet::Refuse(JsonPointerChild(pointer, name), "true or false");
  return value->boolean();
}

// The configurations in ascending ordinal order of id (a missing id is ""),
// equal ids in document order. A root that is not an object, or no
// "configurations" array, gives none; entries that are not objects are
// skipped.
std::vector<Configuration> ReadConfigurations(std::string_view text) {
  const JsonDocument document = JsonDocument::Parse(text);
  std::vector<Configuration> configurations;
  const JsonValue* list = document.root().Find("configurations");
  if (list == nullptr || !list->is_array()) return configurations;
  for (std::size_t i = 0; i < list->items().size(); ++i) {
    const JsonValue& entry = list->items()[i];
    if (!entry.is_object()) continue;
    const std::string pointer = JsonPointerChild("/configurations", i);
    Configuration read;
    if (const JsonValue* id = entry.Find("id"); id != nullptr)
      Ratchet::ReadText(*id, JsonPointerChild(pointer, "id"), read.Id);
    read.Learns = Flag(entry, "learns", pointer);
    read.NoUserDataLeaves = Flag(entry, "no_user_data_leaves", pointer);
    if (const JsonValue* accuracy = entry.Find("accuracy"); accuracy != nullptr && accuracy->is_number()) {
      // A number beyond a double's range reads as infinity, which no report
      // could hold.
      if (!std::isfinite(accuracy->number()))
        Ratchet::Refuse(JsonPointerChild(pointer, "accuracy"), "a number within a double's range");
      read.Accuracy = accuracy->number();
    }
    configurations.push_back(std::move(read));
  }
  std::stable_sort(configurations.begin(), configurations.end(),
                   [](const Configuration& a, const Configuration& b) { return OrdinalLess{}(a.Id, b.Id); });
  return configurations;
}

// The members a grammar report and each of its shape entries may hold.
bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a shape entry's value carries no free text: verdicts and deciding
// rules are slugs ("other" is one), rules are rule names, turns a whole
// number from 1 written as such (a fraction or an exponent could carry
// digits of anything).
bool Shapely(std::string_view name, const JsonValue& value) {
  if (name == "verdict" || name == "decided_by") return value.is_string() && GrammarShape::IsSlug(value.string());
  if (name == "rules") {
    if (!value.is_array()) return false;
    return std::all_of(value.items().begin(), value.items().end(), [](const JsonValue& rule) {
      const auto& names = GrammarShape::RuleNames;
      return rule.is_string() && std::find(names.begin(), names.end(), rule.string()) != names.end();
    });
  }
  if (name == "turns") {
    const std::string_view digits = value.raw();
    return value.is_number() && !digits.empty() && digits.front() != '0' &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
  }
  return true;
}

// The week's gates that held without measuring anything, by name.
JsonNode NotMeasured(const std::vector<GateResult>& gates) {
  JsonNode names = JsonNode::Array();
  for (const GateResult& gate : gates)
    if (gate.NotMeasured) names.Add(JsonNode::String(gate.Name));
  return names;
}

}  // namespace

double Round(double value) {
  if (!(std::fabs(value) < 1e16)) return value;
  const double scaled = value * 10000;
  return std::trunc(scaled + std::copysign(0.49999999999999994, scaled)) / 10000;
}

RatchetReport Score(const BenchFleetOptions& options, std::string_view vocabulary, bool tuning_only) {
  if (options.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "options: the options need a catalogue");
  const std::unique_ptr<HostVocabulary> host = HostVocabulary::Parse(vocabulary);
  const TermTable table = Vocabulary::TermsAt(options.Catalogue, Rung::L3, options.Lexicon, host.get());
  std::vector<RatchetCase> tuning;
  std::span<const RatchetCase> cases = options.Evaluation;
  if (tuning_only) {
    for (const RatchetCase& labelled : options.Evaluation)
      if (!Ratchet::IsHeldOut(labelled.Query)) tuning.push_back(labelled);
    cases = tuning;
  }
  const Catalogue* catalogue = options.Catalogue;
  const VisibleToFunction visible = [catalogue](std::string_view agent) {
    return Router::VisibleTo(catalogue, agent);
  };
  return Ratchet::Score(&table, visible, cases, &options.Writes, host.get());
}

double Accuracy(const BenchFleetOptions& options, std::string_view vocabulary) {
  const RatchetReport report = Score(options, vocabulary, false);
  return report.Cases == 0 ? 0.0 : static_cast<double>(report.Correct) / report.Cases;
}

void CheckConfigurations(std::string_view text) { (void)ReadConfigurations(text); }

bool Shapes(std::string_view report, OrdinalSet& into) {
  if (TrimWhiteSpace(report).empty()) return true;
  const JsonDocument document = JsonDocument::Parse(report);
  const JsonValue& root = document.root();
  if (!root.is_object()) return false;
  const OrdinalSet alphabet = GrammarShape::Alphabet();
  bool only = true;
  for (const JsonMember& member : root.members())
    only = only && OneOf(member.name, {"alphabet_digest", "k", "schema", "shapes"});
  // Every "shapes" member is read, a repeated one too: text in any of them
  // would leave the tenant.
  for (const JsonMember& list : root.members()) {
    if (list.name != "shapes" || !list.value.is_array()) continue;
    const std::string list_pointer = JsonPointerChild("", "shapes");
    for (std::size_t i = 0; i < list.value.items().size(); ++i) {
      const JsonValue& entry = list.value.items()[i];
      if (!entry.is_object()) continue;
      for (const JsonMember& member : entry.members()) {
        only = only && OneOf(member.name, {"decided_by", "rules", "shape", "turns", "verdict"}) &&
               Shapely(member.name, member.value);
        if (member.name != "shape" || member.value.is_null()) continue;
        if (!member.value.is_string())
          Ratchet::Refuse(JsonPointerChild(JsonPointerChild(list_pointer, i), "shape"), "a string");
        const std::string& shape = member.value.string();
        // Split at every single space: two in a row give an empty word,
        // which is no word of the alphabet.
        for (std::size_t start = 0;;) {
          const std::size_t space = shape.find(' ', start);
          only = only && alphabet.contains(shape.substr(start, space - start));
          if (space == std::string::npos) break;
          start = space + 1;
        }
        into.insert(shape);
      }
    }
  }
  return only;
}

std::string Run(const BenchFleetOptions& options) {
  if (options.Catalogue == nullptr) throw Error(ErrorKind::kArgument, "options: the options need a catalogue");
  // What can be refused without scoring anything is read first.
  const std::vector<Configuration> configurations = ReadConfigurations(options.Configurations);
  OrdinalSet pooled, held_out;
  bool only_shapes = true;
  for (const std::string& report : options.PooledReports) only_shapes = Shapes(report, pooled) && only_shapes;
  only_shapes = Shapes(options.HeldOutReport, held_out) && only_shapes;

  std::string current(kEmptyVocabulary);
  // The vocabulary last scored and its figures: a week that applies nothing
  // keeps both.
  std::string scored = current;
  double accuracy = Accuracy(options, current);
  std::optional<RatchetBaseline> baseline = Ratchet::BaselineOf(Score(options, current, true));
  const double before_any_feedback = accuracy;

  std::vector<FeedbackRecord> log;
  JsonNode weeks = JsonNode::Array();
  std::vector<double> weekly;
  // Each week tells its number done before the week's own mining stages.
  ProgressMeter progress(options.Progress);
  progress.Begin("replaying weeks", options.Weeks.size());
  for (std::size_t week = 0; week < options.Weeks.size(); ++week) {
    if (week > 0) progress.Step();
    std::vector<FeedbackRecord> records = FeedbackLog::Read(options.Weeks[week]);
    log.insert(log.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));

    MinerInputs inputs;
    inputs.Catalogue = options.Catalogue;
    inputs.Lexicon = options.Lexicon;
    inputs.Writes = options.Writes;
    // The whole evaluation corpus, held-out cases included, is the miner's
    // no-break corpus.
    inputs.Corpus = options.Evaluation;
    inputs.Vocabulary = current;
    inputs.Progress = options.Progress;
    const MineResult mined = VocabularyMiner::Mine(FeedbackCases::From(log), inputs);

    // The first week has no baseline yet; later weeks hold the last one.
    GateInputs gate_inputs;
    if (week > 0) gate_inputs.RatchetBaselines = OrdinalMap<RatchetBaseline>{{"hosted", *baseline}};
    const std::vector<GateResult> gates = AutoApply::Gate(mined, inputs, &gate_inputs);
    const auto failed =
        std::find_if(gates.begin(), gates.end(), [](const GateResult& gate) { return !gate.Held; });
    const bool applied = !mined.Accepted.empty() && failed == gates.end();
    if (applied) current = mined.Vocabulary;

    if (current != scored) {
      scored = current;
      accuracy = Accuracy(options, current);
      baseline = Ratchet::BaselineOf(Score(options, current, true));
    }
    weekly.push_back(accuracy);

    JsonNode object = JsonNode::Object();
    object.Append("accuracy", Rounded(accuracy));
    object.Append("applied", JsonNode::Boolean(applied));
    object.Append("failed_gate", failed == gates.end() ? JsonNode() : JsonNode::String(failed->Name));
    object.Append("failed_because", failed == gates.end() || failed->Failures.empty()
                                        ? JsonNode()
                                        : JsonNode::String(failed->Failures.front()));
    object.Append("not_measured", NotMeasured(gates));
    object.Append("rows", JsonNode::Integer(static_cast<std::int64_t>(mined.Accepted.size())));
    object.Append("week", JsonNode::Integer(static_cast<std::int64_t>(week + 1)));
    weeks.Add(std::move(object));
  }
  progress.End();

  const double final_accuracy = weekly.empty() ? before_any_feedback : weekly.back();
  JsonNode competitors = JsonNode::Array();
  JsonNode at_or_ahead = JsonNode::Array();
  for (const Configuration& configuration : configurations) {
    JsonNode object = JsonNode::Object();
    object.Append("accuracy_every_week",
                  configuration.Accuracy ? Rounded(*configuration.Accuracy) : JsonNode());
    object.Append("id", JsonNode::String(configuration.Id));
    object.Append("learns", JsonNode::Boolean(configuration.Learns));
    object.Append("no_user_data_leaves", JsonNode::Boolean(configuration.NoUserDataLeaves));
    object.Append("measured", JsonNode::Boolean(configuration.Accuracy.has_value()));
    competitors.Add(std::move(object));
    if (!configuration.Learns && configuration.Accuracy && *configuration.Accuracy >= final_accuracy)
      at_or_ahead.Add(JsonNode::String(configuration.Id));
  }

  bool never_falls = true;
  double previous = Round(before_any_feedback);
  for (const double week_accuracy : weekly) {
    const double rounded = Round(week_accuracy);
    if (rounded < previous - kFallTolerance) never_falls = false;
    previous = rounded;
  }

  const auto fixed = std::count_if(held_out.begin(), held_out.end(),
                                   [&pooled](const std::string& shape) { return pooled.contains(shape); });
  const double share = held_out.empty() ? 0.0 : static_cast<double>(fixed) / static_cast<double>(held_out.size());

  JsonNode accuracy_object = JsonNode::Object();
  accuracy_object.Append("before_any_feedback", Rounded(before_any_feedback));
  accuracy_object.Append("competitors", std::move(competitors));
  accuracy_object.Append("never_falls", JsonNode::Boolean(never_falls));
  accuracy_object.Append("non_learning_at_or_ahead_in_the_final_week", std::move(at_or_ahead));
  accuracy_object.Append("weeks", std::move(weeks));

  JsonNode grammar = JsonNode::Object();
  grammar.Append("held_out_shapes", JsonNode::Integer(static_cast<std::int64_t>(held_out.size())));
  grammar.Append("only_shapes_pooled", JsonNode::Boolean(only_shapes));
  grammar.Append("pooled_shapes", JsonNode::Integer(static_cast<std::int64_t>(pooled.size())));
  grammar.Append("share_already_fixed", Rounded(share));

  // What this stack keeps in: only what was measured. Pooling nothing but
  // grammar shapes is measured above; that no user data leaves is not.
  JsonNode this_stack = JsonNode::Object();
  this_stack.Append("learns", JsonNode::Boolean(true));
  this_stack.Append("only_shapes_pooled", JsonNode::Boolean(only_shapes));

  JsonNode report = JsonNode::Object();
  report.Append("accuracy", std::move(accuracy_object));
  report.Append("date", StringOrNull(options.Date));
  report.Append("format", JsonNode::String(std::string(kFormat)));
  report.Append("grammar", std::move(grammar));
  report.Append("this_stack", std::move(this_stack));
  return VocabularyMiner::Canonical(report) + "\n";
}

}  // namespace kiv::BenchFleet
