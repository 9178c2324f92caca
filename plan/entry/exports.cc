#include "plan/entry/exports.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/router.h"
#include "plan/entry/kept_lexicons.h"
#include "plan/entry/kept_planners.h"
#include "plan/entry/planner.h"
#include "plan/selection/forms_memo.h"
#include "plan/session/session_wire_roads.h"
#include "plan/support/cache_limits.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/text.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace Exports {
namespace {

[[noreturn]] void Refuse(std::string message) { throw Error(ErrorKind::kArgument, message); }

// Tool names held by more than one tool, each once, in ordinal order. Tools
// without a name are left to the catalogue's own refusal.
std::vector<std::string> RepeatedNames(const std::vector<ToolRecord>& tools) {
  OrdinalMap<int> counts;
  for (const ToolRecord& tool : tools)
    if (tool.Name) ++counts[*tool.Name];
  std::vector<std::string> repeated;
  for (const auto& [name, count] : counts)
    if (count > 1) repeated.push_back(name);
  return repeated;
}

std::unique_ptr<HostVocabulary> VocabularyOf(const std::string& text) {
  if (text.empty()) return HostVocabulary::Default();
  return HostVocabulary::Parse(std::string_view(text));
}

std::vector<std::string> CompensableOf(const JsonValue& request) {
  std::vector<std::string> names;
  if (const JsonValue* given = request.Find("compensable"); given && given->is_array())
    for (const JsonValue& item : given->items())
      if (item.is_string()) names.push_back(item.string());
  return names;
}

std::string OrDefault(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// The request's "context", "answered" and "confirm", copied as they stand
// (null included) into one object, in that order; empty when none is there.
JsonDocument SessionOf(const JsonValue& request) {
  JsonWriter out;
  out.BeginObject();
  for (std::string_view name : {"context", "answered", "confirm"})
    if (const JsonValue* value = request.Find(name)) out.Key(name).Raw(value->raw());
  out.EndObject();
  return JsonDocument::Parse(out.text());
}

// The most a planner's rows may hold: the budget of all planners, or more
// for large texts. Past it (held / per-byte > text, that is held >
// per-byte * text + per-byte - 1) the planner is refused.
std::size_t MostRowBytes(std::size_t text_bytes) {
  constexpr std::size_t kPerByte = KeptLimits::kPlannerBytesPerTextByte;
  return std::max(KeptLimits::kPlannerBytes, kPerByte * text_bytes + kPerByte - 1);
}

// A planner whose rows outgrow every planner the budget allows and what its
// texts could make is refused before its first reading gathers words near
// each of its terms (minutes for a million terms); the ladder stops as soon
// as its rows pass the bound (a 10 MB lexicon giving one word a million
// relatives was refused after 70 s of filling that row, now once the
// family is sized).
void RefuseOversized(std::size_t held_bytes, std::size_t text_bytes, std::string_view rung) {
  constexpr std::size_t kMegabyte = 1024 * 1024;
  if (held_bytes <= MostRowBytes(text_bytes)) return;
  throw Error(ErrorKind::kInvalidOperation,
              Concat({"the catalogue's terms at ", rung, " would hold about ", std::to_string(held_bytes / kMegabyte),
                      " MB, more than the ", std::to_string(KeptLimits::kPlannerBytes / kMegabyte),
                      " MB a planner may hold: the lexicon gives its words more relatives than a WordNet lexicon "
                      "does; name another lexicon, or ask for L1, which reads none"}));
}

}  // namespace

std::string Text(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  return value != nullptr && value->is_string() ? value->string() : std::string();
}

void ForgetKept() {
  KeptPlanners::Forget();
  KeptLexicons::Forget();
}

std::string Answer(std::string_view request_text) {
  // The catalogue is read member by member only when no planner is kept
  // for it; its text is all a kept planner's key needs.
  const JsonDocument document = JsonDocument::Parse(request_text, "catalogue");
  const JsonValue& request = document.root();
  if (!request.is_object()) Refuse("the request is a JSON object");

  const JsonValue* catalogue = request.Find("catalogue");
  if (catalogue == nullptr || !catalogue->is_object()) Refuse("catalogue: the extracted model");
  const std::string vocabulary = Text(request, "vocabulary");
  const std::string lexicon_path = Text(request, "lexicon");
  const std::vector<std::string> compensable = CompensableOf(request);
  const std::string rung = OrDefault(Text(request, "rung"), "L5");
  const std::string unread = OrDefault(Text(request, "unread"), "refuse");
  const std::string compute = OrDefault(Text(request, "compute"), "run");
  const auto key_with = [&](std::uint64_t lexicon_serial) {
    return KeptPlanners::KeyOf(catalogue->raw(), vocabulary, compensable, rung, unread, compute,
                               lexicon_serial);
  };

  // A planner kept from an earlier call with the same inputs passed every
  // check below when it was built, so it answers as a new one would.
  std::shared_ptr<const KeptPlanners::Built> built;
  std::optional<KeptLexicons::Held> kept_lexicon;
  if (!lexicon_path.empty()) kept_lexicon = KeptLexicons::Find(lexicon_path);
  if (lexicon_path.empty() || kept_lexicon)
    built = KeptPlanners::Find(key_with(kept_lexicon ? kept_lexicon->serial : 0));

  if (built == nullptr) {
    const JsonDocument catalogue_document = JsonDocument::Parse(catalogue->raw());
    const ExtractedModel model = Extractor::ReadModelFrom(catalogue_document.root(), "/catalogue");
    if (!model.Tools) Refuse("catalogue: `tools` lists the catalogue's tools");
    if (const std::vector<std::string> repeated = RepeatedNames(*model.Tools); !repeated.empty()) {
      std::string list;
      for (const std::string& name : repeated) list += (list.empty() ? "" : ", ") + name;
      Refuse("catalogue: duplicate tool name(s): " + list);
    }
    auto made = std::make_shared<KeptPlanners::Built>();
    made->host = VocabularyOf(vocabulary);
    if (!lexicon_path.empty()) {
      KeptLexicons::Held held = KeptLexicons::Get(lexicon_path);
      made->lexicon = std::move(held.lexicon);
      made->lexicon_serial = held.serial;
    }
    made->text_bytes = catalogue->raw().size() + vocabulary.size();
    try {
      made->planner = std::make_unique<Planner>(model, *made->host,
                                                made->lexicon ? *made->lexicon : Lexicon::Empty(), rung, unread,
                                                compute, compensable, MostRowBytes(made->text_bytes));
    } catch (const Vocabulary::TermsTooLarge& large) {
      RefuseOversized(large.Bytes(), made->text_bytes, rung);
      throw;
    }
    made->held_bytes = made->planner->Table.RowBytes();
    RefuseOversized(made->held_bytes, made->text_bytes, rung);
    const KeptPlanners::Key key = key_with(made->lexicon_serial);
    built = KeptPlanners::Keep(key, std::move(made));
  }
  const Planner& planner = *built->planner;
  const HostVocabulary& host = *built->host;

  const std::string agent = Text(request, "agent");
  if (agent.empty()) Refuse("agent: the agent the prompt is from");
  const JsonDocument session = SessionOf(request);
  const std::string prompt = Text(request, "prompt");
  const std::vector<std::string> visible = Router::VisibleTo(&planner.Catalogue, agent);

  // The reader is kept with the planner: what this turn's readings learn
  // about its words stays with this call.
  const std::shared_ptr<const Selector::Reader> reader = host.Reader();
  const reading::CallForms call_forms(*reader);

  SessionWire::PlanCall call;
  call.Table = &planner.Table;
  call.Prompt = prompt;
  call.Visible = &visible;
  call.Host = &host;
  call.Agent = agent;
  call.Session = &session.root();
  call.Writes = &planner.Writes;
  call.UnreadToModel = planner.UnreadToModel;
  call.Irreversible = &planner.Irreversible;
  call.Compensable = &planner.Compensable;
  call.Compute = planner.Compute;
  return SessionWire::Plan(call);
}

}  // namespace Exports
}  // namespace kiv
