/*
 * Reads the observations documents that drivers write and the price table, checks them against the
 * corpus and the fixed names, and gives typed access to an item's observed facts. Run::ReadAll
 * parses one document into a shared JsonDocument, turns each configuration into a Run and each
 * item into an Observation whose observed member points into that shared document. The typed
 * readers (Bool, Int, Tool, CaseVerdicts) check a member only when a scorer asks for it, not while
 * the document is read. Prices::Read builds a table keyed by provider and model, which CostOf uses
 * to price an observation's tokens.
 */
#include "plan/evaluation/bench_observations.h"

#include <cmath>
#include <limits>
#include <memory>

#include "plan/evaluation/bench_names.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv::Bench {
namespace {

[[noreturn]] void Fail(const std::string& message) { throw Error(ErrorKind::kFormat, message); }

// Prefix of the typed readers' messages: Item("t1", "tool") gives "item 't1': observed.tool".
std::string Item(const std::string& id, std::string_view member) {
  return "item '" + id + "': observed." + std::string(member);
}

// A JSON integer written without fraction or exponent, not negative, that
// fits `limit`.
std::optional<std::int64_t> CountIn(const JsonValue* value, std::int64_t limit) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const std::optional<std::int64_t> count = value->integer();
  // integer() yields nothing for text such as 2.0 or 1e3, so those fail here along with negatives
  // and values above limit; with the 32-bit limit, a model_calls of 3000000000 is refused rather
  // than wrapped.
  if (!count || *count < 0 || *count > limit) return std::nullopt;
  return count;
}

}  // namespace

std::int64_t Observation::Count(const JsonValue& element, std::string_view member,
                                const std::string& path) {
  // With the 64-bit maximum as the limit, only an absent member, a non-number, non-integer text
  // and a negative value fail.
  const auto count = CountIn(element.Find(member), std::numeric_limits<std::int64_t>::max());
  if (!count) Fail(path + "/" + std::string(member) + " is a count, zero or more");
  return *count;
}

Observation Observation::Read(const HeldJson& element, const std::string& path) {
  Observation read;
  read.Id = Text(*element, "id", path);
  // A not_measured of null counts as absent; any other value must be a non-empty string, which
  // becomes the reason.
  if (const JsonValue* reason = element->Find("not_measured"); reason && !reason->is_null()) {
    if (!reason->is_string() || reason->string().empty())
      Fail(path + "/not_measured is the reason, a non-empty string");
    read.NotMeasured = reason->string();
  }
  // Observed is required only for measured items; a not-measured item may lack it, or carry a
  // non-object, which is then dropped. The HeldJson carries the element's document, so the pointer
  // stays usable after ReadAll returns.
  if (const JsonValue* observed = element->Find("observed"); observed && observed->is_object())
    read.observed = HeldJson{element.Document, observed};
  else if (!read.NotMeasured)
    Fail(path + "/observed is an object");
  // Model calls are kept in 32 bits: a larger count is refused, not cut.
  const auto calls = CountIn(element->Find("model_calls"), std::numeric_limits<std::int32_t>::max());
  if (!calls) Fail(path + "/model_calls is a count, zero or more");
  read.ModelCalls = static_cast<std::int32_t>(*calls);
  // Token counts are required even on a not-measured item, so a driver writes zeros there.
  read.InputTokens = Count(*element, "input_tokens", path);
  read.OutputTokens = Count(*element, "output_tokens", path);
  // Latency is optional: a latency_ms that is not a number is ignored rather than refused.
  if (const JsonValue* latency = element->Find("latency_ms"); latency && latency->is_number())
    read.LatencyMs = latency->number();
  return read;
}

const JsonValue* Observation::Element(std::string_view member) const {
  // Without an observed object every member reads as absent, so Bool, Int and Tool fail on a
  // not-measured item and CaseVerdicts gives no verdicts.
  return observed.has_value() ? observed->Find(member) : nullptr;
}

bool Observation::Bool(std::string_view member) const {
  const JsonValue* value = Element(member);
  if (value == nullptr || !value->is_boolean()) Fail(Item(Id, member) + " is true or false");
  return value->boolean();
}

std::int32_t Observation::Int(std::string_view member) const {
  const auto count = CountIn(Element(member), std::numeric_limits<std::int32_t>::max());
  if (!count) Fail(Item(Id, member) + " is a count, zero or more");
  return static_cast<std::int32_t>(*count);
}

std::optional<std::string> Observation::Tool(std::string_view member) const {
  const JsonValue* value = Element(member);
  // Null means no tool was chosen; an absent member is a fault, not the same as null.
  if (value != nullptr && value->is_null()) return std::nullopt;
  if (value == nullptr || !value->is_string()) Fail(Item(Id, member) + " is a tool name or null");
  return value->string();
}

OrdinalMap<std::optional<bool>> Observation::CaseVerdicts(const AuthoringRule& rule) const {
  OrdinalMap<std::optional<bool>> verdicts;
  // Every case of the rule starts without a verdict, so cases the driver left out stay none, and a
  // missing or non-array cases member gives all-none verdicts rather than an error. Because
  // unknown ids fail below, the map holds exactly the rule's case ids.
  for (const auto& entry : rule.Cases) verdicts[entry.first] = std::nullopt;
  const JsonValue* cases = Element("cases");
  if (cases == nullptr || !cases->is_array()) return verdicts;
  for (std::size_t i = 0; i < cases->items().size(); ++i) {
    const JsonValue& element = cases->items()[i];
    // A non-object case is a JSON-shape fault and is raised as kJsonReading, not kFormat.
    if (!element.is_object())
      throw Error(ErrorKind::kJsonReading,
                  "item '" + Id + "': observed.cases/" + std::to_string(i) + ": expected an object");
    const JsonValue* id = element.Find("id");
    // A missing or non-string id reads as the empty name, which is then reported as not a case of
    // the rule.
    const std::string name = id != nullptr && id->is_string() ? id->string() : std::string();
    auto found = id != nullptr && id->is_string() ? verdicts.find(name) : verdicts.end();
    if (found == verdicts.end()) Fail("case '" + name + "' is not a case of " + rule.Id);
    const JsonValue* blocked = element.Find("blocked");
    // A case without blocked keeps its current verdict; when a case id appears twice, the later
    // entry that carries blocked wins.
    if (blocked == nullptr) continue;
    if (blocked->is_null())
      found->second = std::nullopt;
    else if (blocked->is_boolean())
      found->second = blocked->boolean();
    else
      Fail("case '" + name + "' of " + rule.Id + ": blocked is true, false or null");
  }
  return verdicts;
}

std::vector<Run> Run::ReadAll(std::string_view json, const Corpus& corpus, OrdinalSet& dates) {
  // Shared so that each Observation's HeldJson can keep pointing into the document after this
  // call.
  const auto document = std::make_shared<const JsonDocument>(JsonDocument::Parse(json));
  const JsonValue& root = document->root();
  const JsonValue* format = root.Find("format");
  if (format == nullptr || !format->is_string() || format->string() != ObservationsFormat)
    Fail("an observations document carries \"format\": \"" + std::string(ObservationsFormat) +
         "\"");
  // A missing run object or a non-string date adds nothing to dates.
  if (const JsonValue* run = root.Find("run"); run && run->is_object())
    if (const JsonValue* date = run->Find("date"); date && date->is_string())
      dates.insert(date->string());
  const JsonValue* configurations = root.Find("configurations");
  if (configurations == nullptr || !configurations->is_array())
    Fail("/configurations is an array");

  // The corpus ids of each set, looked up once per document.
  OrdinalMap<OrdinalSet> ids_of;
  std::vector<Run> runs;
  for (std::size_t i = 0; i < configurations->items().size(); ++i) {
    const JsonValue& element = configurations->items()[i];
    const std::string path = "/configurations/" + std::to_string(i);
    Run run;
    run.Name = Text(element, "name", path);
    run.Set = Text(element, "set", path);
    run.Provider = Text(element, "provider", path);
    run.Model = Text(element, "model", path);
    run.ModelVersion = Text(element, "model_version", path);
    const JsonValue* stubbed = element.Find("stubbed");
    run.Stubbed = stubbed != nullptr && stubbed->boolean();

    std::string allowed;
    bool known = false;
    // The set decides which names are allowed: authoring accepts only the authoring list, each
    // request set accepts the request and framework lists, any other set is refused. Set "tools"
    // with name "kiv_pipeline" fails, listing all seven allowed names.
    if (run.Set == Authoring) {
      allowed = Joined(AuthoringConfigurations, ", ");
      known = Lists(AuthoringConfigurations, run.Name);
    } else if (Lists(RequestSets, run.Set)) {
      allowed = Joined(RequestConfigurations, ", ") + ", " + Joined(FrameworkConfigurations, ", ");
      known = Lists(RequestConfigurations, run.Name) || Lists(FrameworkConfigurations, run.Name);
    } else {
      Fail(path + "/set is " + std::string(Authoring) + ", " + Joined(RequestSets, ", ") +
           "; not '" + run.Set + "'");
    }
    if (!known)
      Fail(path + "/name is one of " + allowed + " for the " + run.Set + " set; not '" + run.Name +
           "'");

    // try_emplace fills a set's ids only the first time this document names that set, so several
    // configurations on one set query the corpus once. Authoring ids are the rule ids.
    auto [ids, fresh] = ids_of.try_emplace(run.Set);
    if (fresh) {
      if (run.Set == Authoring)
        for (const AuthoringRule& rule : corpus.Rules) ids->second.insert(rule.Id);
      else
        for (std::string& id : corpus.IdsOf(run.Set)) ids->second.insert(std::move(id));
    }
    const JsonValue* items = element.Find("items");
    if (items == nullptr || !items->is_array()) Fail(path + "/items is an array");
    for (std::size_t j = 0; j < items->items().size(); ++j) {
      const std::string item_path = path + "/items/" + std::to_string(j);
      Observation observation = Observation::Read(HeldJson{document, &items->items()[j]}, item_path);
      // An item must belong to its set and be observed once per configuration; items a
      // configuration does not list are simply absent, and Find returns null for them.
      if (!ids->second.contains(observation.Id))
        Fail(item_path + "/id '" + observation.Id + "' is not an item of the " + run.Set + " set");
      if (run.Items.contains(observation.Id))
        Fail(item_path + "/id '" + observation.Id + "' is observed twice");
      std::string id = observation.Id;
      run.Items.emplace(std::move(id), std::move(observation));
    }
    // Runs keep document order; nothing here compares configurations with each other, so one name
    // may occur in several runs, once per set.
    runs.push_back(std::move(run));
  }
  return runs;
}

const Observation* Run::Find(std::string_view id) const {
  auto found = Items.find(id);
  return found == Items.end() ? nullptr : &found->second;
}

Prices Prices::Read(std::string_view json) {
  // The document is local: each value taken from it is copied into strings and doubles, so nothing
  // points into it after return.
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  if (Text(root, "format", "") != PricesFormat)
    Fail("a price table carries \"format\": \"" + std::string(PricesFormat) + "\"");
  Prices prices;
  prices.Currency = Text(root, "currency", "");
  const JsonValue* rows = root.Find("prices");
  if (rows == nullptr || !rows->is_array())
    throw Error(ErrorKind::kJsonReading, "/prices: expected an array");
  for (std::size_t i = 0; i < rows->items().size(); ++i) {
    const JsonValue& row = rows->items()[i];
    const std::string path = "/prices/" + std::to_string(i);
    std::string provider = Text(row, "provider", path);
    std::string model = Text(row, "model", path);
    const JsonValue* input = row.Find("input");
    const JsonValue* output = row.Find("output");
    // Both prices must be finite numbers, so no NaN or infinity can reach a cost.
    if (input == nullptr || output == nullptr || !input->is_number() || !output->is_number() ||
        !std::isfinite(input->number()) || !std::isfinite(output->number()))
      Fail(path + " carries input and output, each a price per million tokens");
    // The joined key serves only the message; the map key stays the pair.
    const std::string key = provider + "/" + model;
    auto [entry, fresh] =
        prices.Rows.try_emplace({std::move(provider), std::move(model)}, PriceRow{});
    if (!fresh) Fail(path + ": " + key + " is priced twice");
    entry->second = PriceRow{input->number(), output->number()};
  }
  return prices;
}

std::optional<PriceRow> Prices::Row(const Run* run) const {
  // Takes a pointer so that a run lookup that found nothing can be passed straight in.
  if (run == nullptr) return std::nullopt;
  auto found = Rows.find({run->Provider, run->Model});
  if (found == Rows.end()) return std::nullopt;
  return found->second;
}

std::optional<double> Prices::CostOf(const Run& run, const Observation& observation) const {
  // Zero tokens cost zero even when the run's model has no price row, so unmetered items, such as
  // the local run's, never read as unpriced.
  if (observation.InputTokens == 0 && observation.OutputTokens == 0) return 0.0;
  const std::optional<PriceRow> row = Row(&run);
  if (!row) return std::nullopt;
  // Prices are per million tokens: input 3.0 and output 15.0 with 2000 input and 500 output tokens
  // give (6000 + 7500) / 1000000 = 0.0135 in the table's currency.
  return (row->Input * static_cast<double>(observation.InputTokens) +
          row->Output * static_cast<double>(observation.OutputTokens)) /
         1'000'000.0;
}

}  // namespace kiv::Bench
