/*
 * Turns pooled grammar shapes into triage entries and reads them back. Triage keeps shapes
 * reported by enough tenants, gives each a digest, and calls Reproduce to fill the shape's
 * placeholders with sample words and tool vocabulary; only turns that reduce back to that exact
 * shape are kept. Each kept turn is read, and the first turn's answer supplies the verdict. File
 * and ParitySuite write entries as canonical JSON, and ReadFile and ReadPooled parse them back
 * strictly, reporting JSON pointers. ShippedSince re-reads an earlier file's turns under new
 * inputs, and ShippedFile records the result.
 */
#include "plan/authoring/grammar_triage.h"

#include <algorithm>
#include <set>

#include "plan/authoring/canonical_json.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/catalogue/router.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv::GrammarTriage {
namespace {

using VocabularyMiner::Reading;

// An entry's digest is the first 12 lower-case hexadecimal digits of its
// shape's SHA-256 (48 bits: two of 10,000 triaged shapes share one with a
// chance of about 1 in 5,600,000).
constexpr std::size_t kDigestDigits = 12;

std::string_view AgentOr(std::optional<std::string_view> agent) { return agent.value_or(std::string_view()); }

JsonNode AgentNode(std::optional<std::string_view> agent) {
  // An absent agent is written as JSON null rather than an empty string, so ReadFile can tell
  // "none" from "empty" and restore an empty optional.
  return agent ? JsonNode::String(std::string(*agent)) : JsonNode();
}

// Triage and ShippedSince call this before ReaderOf, which dereferences `inputs`, and before the
// Reading, which needs the catalogue.
void RequireInputs(const MinerInputs* inputs) {
  if (inputs == nullptr || inputs->Catalogue == nullptr)
    throw Error(ErrorKind::kArgument, "inputs: the triage needs inputs with a catalogue");
}

Reading ReaderOf(const MinerInputs& inputs) {
  // A vocabulary of only white space is swapped for EmptyVocabulary, so the Reading is never
  // handed blank text.
  const bool blank = TrimWhiteSpace(inputs.Vocabulary).empty();
  return Reading::Of(inputs, blank ? EmptyVocabulary : std::string_view(inputs.Vocabulary));
}

// Tokens are separated by one space, with nothing leading or trailing: {"ACTION","OBJECT"} gives
// "ACTION OBJECT", and an empty vector gives "".
std::string Joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& token : tokens) {
    if (!text.empty()) text.push_back(' ');
    text += token;
  }
  return text;
}

// The reduction is joined in the same space-separated form as pooled shapes, so Reproduce and
// ShippedSince can compare shapes as plain strings.
std::string ShapeOf(std::string_view turn, Reading& reading, std::string_view agent) {
  const Selection& answer = reading.Answer(agent, turn);
  return Joined(GrammarShape::Reduce(turn, &answer, &reading.Table(), &reading.Catalogue(), OrdinalSet()));
}

// The three fields are the lowered outcome, the deciding rule or "-", and the tool or "-" when
// unresolved. ShippedSince compares this string exactly, so changing its format makes every
// earlier entry look changed.
std::string ReadingOf(std::string_view turn, Reading& reading, std::string_view agent) {
  const Selection& answer = reading.Answer(agent, turn);
  std::string line = ToLowerInvariant(answer.Outcome());
  line += ' ';
  line += answer.DecidedBy.empty() ? "-" : answer.DecidedBy;
  line += ' ';
  line += answer.IsResolved() ? answer.Tool : "-";
  return line;
}

// The variant wraps around the three words: variant 5 picks index 2.
std::string_view Pick(const std::array<std::string_view, 3>& words, std::size_t variant) {
  return words[variant % words.size()];
}

bool AllLetters(std::string_view text) { return AllUnits(text, &IsLetter); }

// Cycles through the visible tools in name order and builds one candidate turn per variant. Runs
// at most 4·tools+8 variants, stopping once TurnsPerShape turns reduce back to `shape`. Returns
// nothing when no tool is visible or the catalogue is empty.
std::vector<std::string> Reproduce(std::string_view shape, Reading& reading, std::string_view agent) {
  std::vector<std::string> tokens;
  for (std::string& token : CutAtSpaces(shape))
    if (!token.empty()) tokens.push_back(std::move(token));

  const Catalogue& catalogue = reading.Catalogue();
  // An empty visibility list means every catalogue tool is used (see the condition below).
  const std::vector<std::string> visible = Router::VisibleTo(&catalogue, agent);
  const OrdinalSet seen(visible.begin(), visible.end());
  std::vector<const ToolDeclaration*> tools;
  for (const ToolDeclaration& tool : catalogue.Tools)
    if (visible.empty() || seen.count(tool.Name)) tools.push_back(&tool);
  // Sorting by name makes the tool order, and so the generated turns, independent of the
  // catalogue's order.
  std::stable_sort(tools.begin(), tools.end(),
                   [](const ToolDeclaration* a, const ToolDeclaration* b) { return OrdinalLess{}(a->Name, b->Name); });
  // Returning here also keeps `v % tools.size()` below from dividing by zero.
  if (tools.empty()) return {};

  OrdinalSet parameter_set;
  for (const ToolDeclaration* tool : tools)
    for (const std::string& parameter : tool->RequiredParams) {
      std::string lowered = ToLowerInvariant(parameter);
      // Only required parameter names made wholly of letters are used, lowered, deduplicated and
      // in ordinal order.
      if (AllLetters(lowered)) parameter_set.insert(std::move(lowered));
    }
  const std::vector<std::string> parameters(parameter_set.begin(), parameter_set.end());

  std::vector<std::string> found;
  std::set<std::string> tried;
  // With 2 tools there are 16 variants, so each tool is tried 8 times while `v` also rotates the
  // sample words. With 3 tools, `v % 3` picks the same tool and word index, so a tool always meets
  // the same sample words; the `tried` set drops the repeats.
  const std::size_t variants = 4 * tools.size() + 8;
  for (std::size_t v = 0; v < variants && found.size() < TurnsPerShape; ++v) {
    const ToolDeclaration& tool = *tools[v % tools.size()];
    std::vector<std::string> objects;
    // ObjectSegments wins over the single Object; empty words are dropped, and "item" stands in
    // when none remain.
    const std::vector<std::string> named =
        tool.ObjectSegments.empty() ? std::vector<std::string>{tool.Object} : tool.ObjectSegments;
    for (const std::string& word : named)
      if (!word.empty()) objects.push_back(ToLowerInvariant(word));
    // Reset for each variant and advanced per OBJECT token, so "OBJECT OBJECT" with segments
    // {"purchase","order"} yields "purchase order".
    std::size_t object_counter = 0;

    std::vector<std::string> words;
    words.reserve(tokens.size());
    for (const std::string& token : tokens) {
      // Each placeholder becomes a sample word, the tool's action, an object word or a parameter;
      // any other token is copied unchanged.
      if (token == "DATE") words.emplace_back(Pick(Dates, v));
      else if (token == "VALUE") words.emplace_back(Pick(Values, v));
      else if (token == "NUMBER") words.emplace_back(Pick(Numbers, v));
      else if (token == "UNKNOWN") words.emplace_back(Pick(Unknown, v));
      else if (token == "IDENTIFIER") words.emplace_back(Pick(Identifiers, v));
      else if (token == "ACTION") words.push_back(ToLowerInvariant(tool.Action));
      else if (token == "OBJECT") words.push_back(objects.empty() ? "item" : objects[object_counter++ % objects.size()]);
      else if (token == "PARAMETER") words.push_back(parameters.empty() ? "code" : parameters[v % parameters.size()]);
      else words.push_back(token);
    }
    std::string turn = Joined(words);
    // Every candidate is recorded whether kept or not, so a turn that a later variant rebuilds is
    // not reduced again.
    if (!tried.insert(turn).second) continue;
    // A turn that the reader reduces to any other shape is discarded, so the entry's turns always
    // exercise the triaged shape.
    if (ShapeOf(turn, reading, agent) == shape) found.push_back(std::move(turn));
  }
  return found;
}

// ---- Reading outside documents ----

[[noreturn]] void Refuse(const std::string& pointer, std::string_view what) {
  // The message is the pointer, ": " and the complaint; for the document root the pointer is "",
  // so the text begins with ": ".
  throw Error(ErrorKind::kFormat, pointer + ": " + std::string(what));
}

const JsonValue& Member(const JsonValue& object, std::string_view name, const std::string& pointer) {
  const JsonValue* value = object.Find(name);
  // The pointer names the missing member itself, e.g. "/entries/0/tenants: missing".
  if (value == nullptr) Refuse(JsonPointerChild(pointer, name), "missing");
  return *value;
}

std::int32_t Count(const JsonValue& object, std::string_view name, const std::string& pointer) {
  const std::string at = JsonPointerChild(pointer, name);
  const JsonValue& value = Member(object, name, pointer);
  // A number without an integer value, such as 1.5, is refused like a non-number. The bounds match
  // the int32 range, so the cast cannot overflow.
  const std::optional<std::int64_t> integer = value.is_number() ? value.integer() : std::nullopt;
  if (!integer || *integer < 0 || *integer > 2147483647)
    Refuse(at, "is not a whole number from 0 to 2147483647");
  return static_cast<std::int32_t>(*integer);
}

std::string Text(const JsonValue& object, std::string_view name, const std::string& pointer) {
  const JsonValue& value = Member(object, name, pointer);
  if (!value.is_string()) Refuse(JsonPointerChild(pointer, name), "is not a string");
  return value.string();
}

std::vector<std::string> Texts(const JsonValue& object, std::string_view name, const std::string& pointer) {
  const std::string at = JsonPointerChild(pointer, name);
  const JsonValue& value = Member(object, name, pointer);
  if (!value.is_array()) Refuse(at, "is not an array of strings");
  std::vector<std::string> texts;
  // Each non-string item is reported at its own index, e.g. "/entries/0/synthetic/2: is not a
  // string".
  for (std::size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& item = value.items()[i];
    if (!item.is_string()) Refuse(JsonPointerChild(at, i), "is not a string");
    texts.push_back(item.string());
  }
  return texts;
}

// A digest from outside, only as Triage writes it: it is copied into the
// shipped file and the release notes, where no other text may reach.
std::string CheckedDigest(const JsonValue& object, const std::string& pointer) {
  std::string digest = Text(object, "digest", pointer);
  // Upper-case digits are refused as well: "ABCDEF012345" fails where "abcdef012345" passes.
  const bool written = digest.size() == kDigestDigits && std::all_of(digest.begin(), digest.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
  if (!written) Refuse(JsonPointerChild(pointer, "digest"), "is not 12 lower-case hexadecimal digits");
  return digest;
}

// A shape from outside: every token in the grammar alphabet.
std::string CheckedShape(const JsonValue& object, const std::string& pointer, const OrdinalSet& alphabet) {
  std::string shape = Text(object, "shape", pointer);
  // Runs of spaces yield empty tokens, which are skipped. The shape text is returned as written,
  // not normalised.
  for (const std::string& token : CutAtSpaces(shape))
    if (!token.empty() && !alphabet.count(token))
      Refuse(JsonPointerChild(pointer, "shape"), "holds a token outside the grammar alphabet");
  return shape;
}

}  // namespace

std::vector<TriageEntry> Triage(const std::vector<PooledShape>& pooled, const MinerInputs* inputs,
                                std::optional<std::string_view> agent, std::int32_t min_tenants) {
  RequireInputs(inputs);
  Reading reading = ReaderOf(*inputs);
  // A zero or negative `min_tenants` acts as 1, so a shape with 0 tenants is never triaged.
  const std::int32_t least = std::max<std::int32_t>(1, min_tenants);
  std::vector<TriageEntry> entries;
  for (const PooledShape& shape : pooled) {
    if (shape.Tenants < least) continue;
    TriageEntry entry;
    entry.Shape = shape.Shape;
    // This is the prefix that ParitySuite puts in names and ReadFile checks with CheckedDigest.
    entry.Digest = VocabularyMiner::Sha256(shape.Shape).substr(0, kDigestDigits);
    entry.Tenants = shape.Tenants;
    entry.Reports = shape.Reports;
    entry.Turns = shape.Turns;
    // When no variant reproduces the shape, Synthetic and Readings stay empty and so do Verdict,
    // DecidedBy and Tool.
    entry.Synthetic = Reproduce(shape.Shape, reading, AgentOr(agent));
    for (const std::string& turn : entry.Synthetic)
      entry.Readings.push_back(ReadingOf(turn, reading, AgentOr(agent)));
    if (!entry.Synthetic.empty()) {
      // The verdict comes from the first synthetic turn alone; the other turns appear only in
      // Readings.
      const Selection& answer = reading.Answer(AgentOr(agent), entry.Synthetic.front());
      entry.Verdict = ToLowerInvariant(answer.Outcome());
      entry.DecidedBy = answer.DecidedBy;
      if (answer.IsResolved()) entry.Tool = answer.Tool;
    }
    entries.push_back(std::move(entry));
  }
  // Ties on tenants, reports and turns fall to ordinal shape order. Because the sort is stable,
  // duplicate pooled shapes keep their input order.
  std::stable_sort(entries.begin(), entries.end(), [](const TriageEntry& a, const TriageEntry& b) {
    if (a.Tenants != b.Tenants) return a.Tenants > b.Tenants;
    if (a.Reports != b.Reports) return a.Reports > b.Reports;
    if (a.Turns != b.Turns) return a.Turns > b.Turns;
    return OrdinalLess{}(a.Shape, b.Shape);
  });
  return entries;
}

JsonNode ParitySuite(const TriageEntry& entry, const JsonNode* model, std::optional<std::string_view> agent) {
  JsonNode suite = JsonNode::Object();
  // A null `model` is written as JSON null, so the suite always has a "model" member.
  suite.Set("model", model != nullptr ? *model : JsonNode());
  suite.Set("name", JsonNode::String("grammar " + entry.Digest));
  JsonNode probes = JsonNode::Array();
  for (std::size_t i = 0; i < entry.Synthetic.size(); ++i) {
    JsonNode probe = JsonNode::Object();
    probe.Set("agent", AgentNode(agent));
    // Probe ids count from 1, e.g. "grammar-<digest>-1", "grammar-<digest>-2".
    probe.Set("id", JsonNode::String("grammar-" + entry.Digest + "-" + std::to_string(i + 1)));
    probe.Set("query", JsonNode::String(entry.Synthetic[i]));
    probes.Add(std::move(probe));
  }
  suite.Set("probes", std::move(probes));
  JsonNode rungs = JsonNode::Array();
  rungs.Add(JsonNode::String("L3"));
  suite.Set("rungs", std::move(rungs));
  return suite;
}

std::string File(const std::vector<TriageEntry>& entries, const JsonNode* model,
                 std::optional<std::string_view> agent) {
  JsonNode list = JsonNode::Array();
  for (const TriageEntry& entry : entries) {
    JsonNode object = JsonNode::Object();
    object.Set("decided_by", JsonNode::String(entry.DecidedBy));
    object.Set("digest", JsonNode::String(entry.Digest));
    // ReadFile does not read "parity_suite", so it is written only for entries with turns and is
    // lost on a round trip.
    if (!entry.Synthetic.empty()) object.Set("parity_suite", ParitySuite(entry, model, agent));
    JsonNode readings = JsonNode::Array();
    for (const std::string& reading : entry.Readings) readings.Add(JsonNode::String(reading));
    object.Set("readings", std::move(readings));
    object.Set("reports", JsonNode::Integer(entry.Reports));
    object.Set("shape", JsonNode::String(entry.Shape));
    JsonNode synthetic = JsonNode::Array();
    for (const std::string& turn : entry.Synthetic) synthetic.Add(JsonNode::String(turn));
    object.Set("synthetic", std::move(synthetic));
    object.Set("tenants", JsonNode::Integer(entry.Tenants));
    object.Set("tool", JsonNode::String(entry.Tool));
    object.Set("turns", JsonNode::Integer(entry.Turns));
    object.Set("verdict", JsonNode::String(entry.Verdict));
    list.Add(std::move(object));
  }
  JsonNode file = JsonNode::Object();
  file.Set("agent", AgentNode(agent));
  file.Set("alphabet_digest", JsonNode::String(GrammarShape::AlphabetDigest()));
  file.Set("entries", std::move(list));
  file.Set("schema", JsonNode::String(std::string(Schema)));
  // The trailing line feed is part of the document's format.
  return VocabularyMiner::Canonical(file) + "\n";
}

std::vector<TriageEntry> ShippedSince(const std::vector<TriageEntry>& previous, const MinerInputs* inputs,
                                      std::optional<std::string_view> agent) {
  RequireInputs(inputs);
  Reading reading = ReaderOf(*inputs);
  std::vector<TriageEntry> shipped;
  for (const TriageEntry& entry : previous) {
    // Entries without turns, or whose readings do not pair one-to-one with the turns, cannot be
    // compared and are never reported shipped.
    if (entry.Synthetic.empty() || entry.Readings.size() != entry.Synthetic.size()) continue;
    bool all_changed = true;
    // The loop stops at the first turn that still reduces to the same shape with the same reading.
    // One unchanged turn keeps the whole entry out.
    for (std::size_t i = 0; i < entry.Synthetic.size() && all_changed; ++i) {
      const std::string& turn = entry.Synthetic[i];
      all_changed = ShapeOf(turn, reading, AgentOr(agent)) != entry.Shape ||
                    ReadingOf(turn, reading, AgentOr(agent)) != entry.Readings[i];
    }
    if (all_changed) shipped.push_back(entry);
  }
  return shipped;
}

std::string ReleaseNote(const TriageEntry& entry, std::string_view release) {
  // A count of 1 gives "1 customer"; 3 gives "3 customers".
  return "Reader " + std::string(release) + ": turns of the shape `" + entry.Shape + "` are now read (reported by " +
         std::to_string(entry.Tenants) + " customer" + (entry.Tenants == 1 ? "" : "s") + "; triage " +
         entry.Digest + ").";
}

std::string ShippedFile(const std::vector<TriageEntry>& shipped, std::optional<std::string_view> release) {
  JsonNode list = JsonNode::Array();
  for (const TriageEntry& entry : shipped) {
    JsonNode object = JsonNode::Object();
    object.Set("digest", JsonNode::String(entry.Digest));
    // With no release, each note reads "Reader : ..." while the file's "release" member is null.
    object.Set("note", JsonNode::String(ReleaseNote(entry, AgentOr(release))));
    object.Set("shape", JsonNode::String(entry.Shape));
    list.Add(std::move(object));
  }
  JsonNode file = JsonNode::Object();
  file.Set("release", release ? JsonNode::String(std::string(*release)) : JsonNode());
  file.Set("shipped", std::move(list));
  return VocabularyMiner::Canonical(file) + "\n";
}

std::vector<PooledShape> ReadPooled(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  // A root that is not an array is reported at the empty pointer.
  if (!root.is_array()) Refuse("", "the pooled shapes are not a JSON array");
  const OrdinalSet alphabet = GrammarShape::Alphabet();
  std::vector<PooledShape> pooled;
  for (std::size_t i = 0; i < root.items().size(); ++i) {
    // Each element's pointer is "/<index>", so errors read like "/3/tenants: ...".
    const std::string pointer = JsonPointerChild("", i);
    const JsonValue& item = root.items()[i];
    if (!item.is_object()) Refuse(pointer, "is not an object");
    PooledShape shape;
    shape.Shape = CheckedShape(item, pointer, alphabet);
    shape.Tenants = Count(item, "tenants", pointer);
    shape.Reports = Count(item, "reports", pointer);
    // Counts of 0 are accepted here; Triage drops zero-tenant shapes later.
    shape.Turns = Count(item, "turns", pointer);
    pooled.push_back(std::move(shape));
  }
  return pooled;
}

TriageFile ReadFile(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  if (!root.is_object()) Refuse("", "the triage file is not a JSON object");
  // The schema must match exactly; any other version string is refused.
  if (Text(root, "schema", "") != Schema) Refuse("/schema", "is not \"" + std::string(Schema) + "\"");
  (void)Text(root, "alphabet_digest", "");
  TriageFile file;
  const JsonValue& agent = Member(root, "agent", "");
  // "agent" must be present; a string fills Agent, null leaves it empty, and anything else is
  // refused.
  if (agent.is_string())
    file.Agent = agent.string();
  else if (!agent.is_null())
    Refuse("/agent", "is neither a string nor null");
  const JsonValue& entries = Member(root, "entries", "");
  if (!entries.is_array()) Refuse("/entries", "is not an array");
  const OrdinalSet alphabet = GrammarShape::Alphabet();
  for (std::size_t i = 0; i < entries.items().size(); ++i) {
    const std::string pointer = JsonPointerChild("/entries", i);
    const JsonValue& item = entries.items()[i];
    if (!item.is_object()) Refuse(pointer, "is not an object");
    TriageEntry entry;
    entry.Shape = CheckedShape(item, pointer, alphabet);
    entry.Digest = CheckedDigest(item, pointer);
    entry.Tenants = Count(item, "tenants", pointer);
    entry.Reports = Count(item, "reports", pointer);
    entry.Turns = Count(item, "turns", pointer);
    entry.Synthetic = Texts(item, "synthetic", pointer);
    // Readings are not checked against Synthetic here; ShippedSince skips entries whose counts
    // differ.
    entry.Readings = Texts(item, "readings", pointer);
    entry.Verdict = Text(item, "verdict", pointer);
    entry.DecidedBy = Text(item, "decided_by", pointer);
    entry.Tool = Text(item, "tool", pointer);
    file.Entries.push_back(std::move(entry));
  }
  return file;
}

}  // namespace kiv::GrammarTriage
