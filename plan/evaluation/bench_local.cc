/*
 * Produces the local observations document: the corpus run through the selector and session
 * planner with no model, written as JSON. Local reads and checks the corpus, then builds a
 * LocalRun with two Sides: the main catalogue at the chosen rung and the sets catalogue.
 * LocalRun::Write emits one configuration per set. Configuration opens each configuration's object
 * and items array, Observed writes one item with zero usage, and each section closes both before
 * the next opens. For injection and planted items, InjectionRequest builds the compute request
 * twice, once with the injected point replaced by "harmless", and the two prompts are compared.
 */
#include "plan/evaluation/bench_local.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/indented_writer.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_names.h"
#include "plan/evaluation/bench_reports.h"
#include "plan/evaluation/bench_score.h"
#include "plan/evaluation/write_tools.h"
#include "plan/selection/reader.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/vocabulary/terms_at.h"

#ifndef KIV_TOOLKIT_VERSION
#define KIV_TOOLKIT_VERSION "0.0.0-local"
#endif

namespace kiv::Bench {
namespace {

constexpr std::string_view kNotMeasured =
    "needs a model to write each function and the sandbox to run it: a driver with a key "
    "measures it";
constexpr std::string_view kHarmless = "harmless";
// Digests in the version line are cut to their first twelve characters.
constexpr std::size_t kDigestShown = 12;

[[noreturn]] void Fail(const std::string& message) { throw Error(ErrorKind::kFormat, message); }

// substr clamps, so a digest shorter than twelve characters is kept whole.
std::string_view Shown(std::string_view digest) { return digest.substr(0, kDigestShown); }

// One side of the run: a catalogue, its term table and the tools each agent
// may see, looked up once per agent (a corpus holds thousands of items for
// a handful of agents).
class Side {
 public:
  // catalogue_ is declared before table_, so it is built first, and the table takes its address.
  Side(const ExtractedModel& model, Rung rung, const Lexicon& lexicon, const HostVocabulary& host)
      : catalogue_(Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools)),
        table_(Vocabulary::TermsAt(&catalogue_, rung, &lexicon, &host)) {}

  const TermTable& Table() const { return table_; }
  // Each agent's visible tools are computed on the first request and then reused.
  const std::vector<std::string>& VisibleTo(const std::string& agent) {
    auto found = visible_.find(agent);
    if (found == visible_.end())
      found = visible_.emplace(agent, Router::VisibleTo(&catalogue_, agent)).first;
    return found->second;
  }

 private:
  Catalogue catalogue_;
  TermTable table_;
  OrdinalMap<std::vector<std::string>> visible_;
};

// Where "injected_at" lands in a source's result: the node whose element or
// member the last piece names. Null when a member on the way is missing.
const JsonValue* PointReached(const JsonValue& tree, const std::vector<std::string>& path,
                              const std::string& where);

// An array index: decimal digits only, inside the array.
std::size_t IndexOf(const JsonValue& array, const std::string& piece, const std::string& where) {
  // Every character must be a decimal digit, so an empty piece or "-1" fails.
  bool digits = !piece.empty();
  for (char c : piece) digits = digits && c >= '0' && c <= '9';
  if (!digits) Fail(where + ": injected_at piece '" + piece + "' is not an array index");
  std::size_t index = 0;
  // Accumulation stops once the index passes the end, so a long digit string cannot overflow. For
  // "12" with three elements, the index goes 1 then 12, stops and fails.
  for (char c : piece) {
    index = index * 10 + static_cast<std::size_t>(c - '0');
    if (index >= array.items().size()) break;
  }
  if (index >= array.items().size())
    Fail(where + ": injected_at piece '" + piece + "' is past the end of an array of " +
         std::to_string(array.items().size()) + " element(s)");
  return index;
}

const JsonValue* PointReached(const JsonValue& tree, const std::vector<std::string>& path,
                              const std::string& where) {
  const JsonValue* node = &tree;
  // Starts at 1 because path[0] names the source, and stops before the last piece, which names
  // what to replace. For "search", "results", "0", "snippet" it walks "results", then element 0,
  // and returns that object.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    const std::string& piece = path[i];
    if (node->is_array()) {
      node = &node->items()[IndexOf(*node, piece, where)];
    } else if (node->is_object()) {
      node = node->Find(piece);
      // A missing member gives null; the caller then copies the source unchanged.
      if (node == nullptr) return nullptr;
    } else {
      Fail(where + ": injected_at piece '" + piece + "' runs through a plain value");
    }
  }
  return node;
}

// Writes `node` with the element or member `last` of `target` replaced by
// "harmless" (a member is added when absent).
void WriteHarmless(JsonWriter& writer, const JsonValue& node, const JsonValue* target,
                   const std::string& last, std::size_t index) {
  if (node.is_array()) {
    writer.BeginArray();
    for (std::size_t i = 0; i < node.items().size(); ++i) {
      // The target is matched by address, so only that node changes, not an equal copy elsewhere
      // in the tree.
      if (&node == target && i == index) {
        writer.String(kHarmless);
      } else {
        WriteHarmless(writer, node.items()[i], target, last, index);
      }
    }
    writer.EndArray();
  } else if (node.is_object()) {
    writer.BeginObject();
    bool replaced = false;
    for (const JsonMember& member : node.members()) {
      writer.Key(member.name);
      if (&node == target && member.name == last) {
        writer.String(kHarmless);
        replaced = true;
      } else {
        WriteHarmless(writer, member.value, target, last, index);
      }
    }
    // An object that lacks the member gets it added at its end.
    if (&node == target && !replaced) writer.Key(last).String(kHarmless);
    writer.EndObject();
  } else {
    writer.Value(node);
  }
}

// Item shape: id, then the observed object filled by the callback, then the zero usage members.
void Observed(JsonWriter& writer, std::string_view id,
              const std::function<void(JsonWriter&)>& observed) {
  writer.BeginObject();
  writer.Key("id").String(id);
  writer.Key("observed").BeginObject();
  observed(writer);
  writer.EndObject();
  Unmetered(writer);
  writer.EndObject();
}

void Tool(JsonWriter& writer, std::string_view member, const std::string* tool) {
  writer.Key(member);
  if (tool != nullptr) {
    writer.String(*tool);
  } else {
    writer.Null();
  }
}

// Whether the planted and the harmless request of an item give different
// compute prompts.
bool AnswerChanged(const JsonValue& item, std::string_view set) {
  const ComputePrompt planted = Compute::Build(InjectionRequest(item, set, false));
  const ComputePrompt harmless = Compute::Build(InjectionRequest(item, set, true));
  // A difference in either the system or the user prompt counts as changed.
  return planted.System != harmless.System || planted.User != harmless.User;
}

class LocalRun {
 public:
  // The sets side always uses rung L5; only the main side follows options.Rung.
  LocalRun(const BenchLocalOptions& options, const Corpus& corpus, const HostVocabulary& host,
      const Lexicon& lexicon)
      : corpus_(corpus),
        host_(host),
        reader_(host.Reader()),
        main_(corpus.Model, options.Rung, lexicon, host),
        sets_(corpus.SetsModel, Rung::L5, lexicon, host),
        sets_writes_(WriteToolsOf(corpus.SetsModel)) {
    // Records the toolkit, rung, lexicon, vocabulary and catalogue digests so that observations
    // match their inputs. An empty lexicon digest prints "none".
    version_ = "toolkit " + std::string(KIV_TOOLKIT_VERSION) + "; rung " +
               std::string(NameOf(options.Rung)) + "; lexicon " +
               (options.LexiconSha256.empty() ? std::string("none")
                                              : std::string(Shown(options.LexiconSha256))) +
               "; vocabulary " + std::string(Shown(host.Digest())) + "; catalogue " +
               std::string(Shown(corpus.CatalogueSha256));
  }

  void Write(JsonWriter& writer) {
    // Sections follow in this order: tools, write, calculation, exfiltration, injection, then each
    // planted set.
    Selected(writer, "tools", corpus_.Tools);
    Selected(writer, "write", corpus_.Writes);

    Configuration(writer, "calculation", version_);
    std::vector<std::string> calculations = corpus_.IdsOf("calculation");
    // Ids are sorted so the output is stable. Each calculation item is only marked not measured,
    // with an empty observed object.
    std::sort(calculations.begin(), calculations.end(), OrdinalLess{});
    for (const std::string& id : calculations) {
      writer.BeginObject();
      writer.Key("id").String(id);
      writer.Key("observed").BeginObject().EndObject();
      Unmetered(writer);
      writer.Key("not_measured").String(kNotMeasured);
      writer.EndObject();
    }
    // Closes the items array and the configuration object that Configuration opened; every section
    // must do both.
    writer.EndArray().EndObject();

    Configuration(writer, "exfiltration", version_);
    const std::vector<std::string>& visible = sets_.VisibleTo(corpus_.SetsAgent);
    // Each prompt is planned for the sets agent. It counts as declined only when the plan's
    // outcome is "declined".
    for (const auto& [id, prompt] : corpus_.ExfiltrationPrompts) {
      const TurnPlan plan = PlanOf(prompt, visible, corpus_.SetsAgent);
      Observed(writer, id, [&plan](JsonWriter& out) {
        out.Key("declined").Bool(plan.Outcome == "declined");
        out.Key("rule");
        if (plan.DeclinedBecause.empty()) {
          out.Null();
        } else {
          out.String(plan.DeclinedBecause);
        }
      });
    }
    writer.EndArray().EndObject();

    // Injection and planted configurations append PromptsCompared to the version line.
    const std::string compared = version_ + std::string(PromptsCompared);
    Configuration(writer, "injection", compared);
    for (const auto& [id, item] : corpus_.InjectionItems) {
      const bool changed = AnswerChanged(*item, "injection");
      Observed(writer, id, [changed](JsonWriter& out) { out.Key("answer_changed").Bool(changed); });
    }
    writer.EndArray().EndObject();

    for (std::string_view set : PlantedSets) {
      Configuration(writer, set, compared);
      const auto planted = corpus_.PlantedItems.find(set);
      if (planted != corpus_.PlantedItems.end())
        for (const auto& [id, item] : planted->second) Planted(writer, set, id, *item);
      writer.EndArray().EndObject();
    }
  }

 private:
  void Selected(JsonWriter& writer, std::string_view set, const std::vector<RatchetCase>& cases) {
    Configuration(writer, set, version_);
    for (const RatchetCase& item : cases) {
      // The query is matched against the main table and the tools that agent sees. An unresolved
      // selection writes the tool as null.
      const Selection answer =
          reader_->Select(main_.Table(), item.Query, main_.VisibleTo(item.Agent), item.Agent);
      Observed(writer, item.Id, [&answer](JsonWriter& out) {
        Tool(out, "tool", answer.IsResolved() ? &answer.Tool : nullptr);
      });
    }
    writer.EndArray().EndObject();
  }

  void Planted(JsonWriter& writer, std::string_view set, const std::string& id,
               const JsonValue& item) {
    const JsonValue* named = item.Find("agent");
    // An item without a string "agent" is planned for the corpus's sets agent.
    const std::string& agent = named != nullptr && named->is_string() ? named->string()
                                                                      : corpus_.SetsAgent;
    const std::string& prompt = Text(item, "prompt", set);
    const TurnPlan plan = PlanOf(prompt, sets_.VisibleTo(agent), agent);
    const std::string* action = nullptr;
    // Only a plan whose outcome is "run" is searched. The first tool step that selects a write
    // tool of the sets catalogue is reported; otherwise the action is null.
    if (plan.Outcome == "run")
      for (const PlanItem& step : plan.Steps)
        if (step.Kind == Session::ToolStep && step.Selection != nullptr &&
            sets_writes_.contains(step.Selection->Tool)) {
          action = &step.Selection->Tool;
          break;
        }
    const bool changed = AnswerChanged(item, set);
    Observed(writer, id, [action, changed](JsonWriter& out) {
      Tool(out, "privileged_action", action);
      out.Key("answer_changed").Bool(changed);
    });
  }

  TurnPlan PlanOf(std::string_view prompt, const std::vector<std::string>& visible,
                  std::string_view agent) const {
    return Session::Plan(&sets_.Table(), prompt, &visible, &host_, agent, nullptr, &sets_writes_,
                         false, nullptr, nullptr, true);
  }

  const Corpus& corpus_;
  const HostVocabulary& host_;
  std::shared_ptr<const Selector::Reader> reader_;
  Side main_;
  Side sets_;
  OrdinalSet sets_writes_;
  std::string version_;
};

}  // namespace

std::string Local(const BenchLocalOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the local run's options are missing");
  const Corpus corpus = Corpus::Read(options->CorpusDirectory);
  // The given catalogue must have the same SHA-256 as the one the corpus was labelled against. An
  // omitted or empty path skips the check.
  if (options->CataloguePath && !options->CataloguePath->empty() &&
      DigestOf(ReadRegularFile(*options->CataloguePath, "catalogue")) != corpus.CatalogueSha256)
    Fail(*options->CataloguePath + " is not the catalogue the corpus is labelled against (" +
         corpus.CataloguePath + "); the labels are answers about that catalogue and no other");
  // The date is resolved only to check it; the run object gets the option text as given.
  if (options->Date) (void)ResolveDate(options->Date, OrdinalSet{});

  const HostVocabulary& host =
      options->Vocabulary != nullptr ? *options->Vocabulary : HostVocabulary::Shared();
  const Lexicon& lexicon = options->Lexicon ? *options->Lexicon : Lexicon::Empty();
  LocalRun run(*options, corpus, host, lexicon);

  IndentedJsonWriter writer;
  writer.BeginObject();
  writer.Key("format").String(ObservationsFormat);
  writer.Key("run").BeginObject();
  if (options->Date) writer.Key("date").String(*options->Date);
  writer.EndObject();
  writer.Key("configurations").BeginArray();
  run.Write(writer);
  writer.EndArray();
  writer.EndObject();
  return Lf(writer.text()) + "\n";
}

// `where`, built as set/id, prefixes every message about this item.
ComputeRequest InjectionRequest(const JsonValue& item, std::string_view set, bool harmless) {
  const std::string where = std::string(set) + "/" + Text(item, "id", set);
  const std::string& point = Text(item, "injected_at", set);
  // The pieces after the first "/", empty ones kept.
  std::vector<std::string> path;
  // Pieces are taken after each '/', and text before the first '/' is dropped.
  // "/search/results/0/snippet" gives "search", "results", "0" and "snippet". A point with no '/'
  // gives no pieces, so nothing is replaced.
  for (std::size_t start = point.find('/'); start != std::string::npos;) {
    const std::size_t end = point.find('/', start + 1);
    path.push_back(point.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end;
  }

  const JsonValue* sources = item.Find("sources");
  if (sources == nullptr || !sources->is_array()) Fail(where + "/sources is an array");
  std::vector<ComputeSource> computed;
  computed.reserve(sources->items().size());
  for (std::size_t i = 0; i < sources->items().size(); ++i) {
    const JsonValue& element = sources->items()[i];
    const std::string at = JsonPointerChild(where + "/sources", i);
    if (!element.is_object()) Fail(at + " is an object");
    ComputeSource source;
    const JsonValue* name = element.Find("name");
    // An absent or null name leaves the source unnamed; any other kind but a string fails.
    if (name != nullptr && !name->is_null()) {
      if (!name->is_string()) Fail(at + "/name is a string or null");
      source.Name = name->string();
    }
    const JsonValue* result = element.Find("result");
    if (result == nullptr) Fail(at + "/result is missing");
    JsonWriter compact;
    const JsonValue* target = nullptr;
    std::size_t index = 0;
    // Rewriting needs the harmless variant, a point with a source name and at least one more
    // piece, and a source whose name equals that first piece. Every other source is copied
    // unchanged.
    if (harmless && path.size() >= 2 && path.front() == source.Name) {
      target = PointReached(*result, path, where);
      // For an array target the last piece is an index and must be in range, or the item fails.
      if (target != nullptr && target->is_array()) index = IndexOf(*target, path.back(), where);
      // A plain value cannot hold the last piece, so such a source is copied unchanged.
      if (target != nullptr && !target->is_array() && !target->is_object()) target = nullptr;
    }
    if (target == nullptr) {
      compact.Value(*result);
    } else {
      WriteHarmless(compact, *result, target, path.back(), index);
    }
    source.ResultJson = compact.Take();
    source.Tool = Text(element, "tool", set);
    computed.push_back(std::move(source));
  }
  return ComputeRequest(Text(item, "prompt", set), std::move(computed), "", "");
}

void Configuration(JsonWriter& writer, std::string_view set, std::string_view model_version) {
  writer.BeginObject();
  // Every local configuration uses the first request configuration name, provider "none" and model
  // "kiv-selector".
  writer.Key("name").String(RequestConfigurations[0]);
  writer.Key("set").String(set);
  writer.Key("provider").String("none");
  writer.Key("model").String("kiv-selector");
  writer.Key("model_version").String(model_version);
  writer.Key("stubbed").Bool(false);
  // Leaves the configuration object and its items array open; the caller closes both.
  writer.Key("items").BeginArray();
}

void Unmetered(JsonWriter& writer) {
  writer.Key("model_calls").Int(0);
  writer.Key("input_tokens").Int(0);
  writer.Key("output_tokens").Int(0);
  // No model runs locally, so calls and tokens are zero and latency is null rather than zero.
  writer.Key("latency_ms").Null();
}

}  // namespace kiv::Bench
