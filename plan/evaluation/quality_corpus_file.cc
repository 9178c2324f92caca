/*
 * Converts a ProbeCorpus to and from its JSON file text. WriteCorpus emits every member through a
 * JsonWriter laid out two spaces a level. ReadCorpus parses the text and walks the root object's
 * members by name. The helpers Expect, Text, Texts and Each check each value's JSON kind and build
 * the child JSON pointer for every nested value, so a refusal names the exact place that failed.
 * Probes and table entries are read by ReadProbe and ReadEntry. At every level a repeated member
 * replaces the earlier one, because lists are cleared or reassigned before they are filled.
 */
#include "plan/evaluation/quality_corpus_file.h"

#include <cmath>

#include "plan/evaluation/harness_text.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv::Quality {
namespace {

// Writes the strings as one JSON array in their stored order. An empty list becomes an empty array
// rather than being left out, so the reader sees the member.
void WriteList(JsonWriter& json, const std::vector<std::string>& list) {
  json.BeginArray();
  for (const std::string& item : list) json.String(item);
  json.EndArray();
}

// Every refusal in the reader goes through here, so each message has the form "pointer: reason".
// The root has the empty pointer, and for it the message names "the corpus" instead.
[[noreturn]] void Refuse(std::string_view pointer, std::string_view reason) {
  throw Error(ErrorKind::kFormat, Concat({pointer.empty() ? std::string_view("the corpus") : pointer, ": ", reason}));
}

// Returns the value unchanged so that callers can chain the typed accessor. The kind must match
// exactly, so a null in place of a string is refused like any other wrong kind.
const JsonValue& Expect(const JsonValue& value, JsonKind kind, std::string_view pointer, std::string_view what) {
  if (value.kind() != kind) Refuse(pointer, Concat({"expected ", what, ", not ", NameOf(value.kind())}));
  return value;
}

std::string Text(const JsonValue& value, std::string_view pointer) {
  return Expect(value, JsonKind::kString, pointer, "a string").string();
}

// Each element gets its own child pointer built from its index, so a non-string element is
// reported at its own position and not at the array's.
std::vector<std::string> Texts(const JsonValue& value, std::string_view pointer) {
  std::vector<std::string> texts;
  const auto& items = Expect(value, JsonKind::kArray, pointer, "an array of strings").items();
  for (std::size_t i = 0; i < items.size(); ++i) texts.push_back(Text(items[i], JsonPointerChild(pointer, i)));
  return texts;
}

// Calls read(value, pointer) for each element of an array.
template <typename Read>
void Each(const JsonValue& value, std::string_view pointer, std::string_view what, Read read) {
  // Checks that the value is an array, then hands each element and its indexed pointer to read.
  // The what text appears only in the refusal.
  const auto& items = Expect(value, JsonKind::kArray, pointer, what).items();
  for (std::size_t i = 0; i < items.size(); ++i) read(items[i], JsonPointerChild(pointer, i));
}

// Starts from a default QualityProbe, so members that are absent keep their defaults and members
// with other names are skipped without error.
QualityProbe ReadProbe(const JsonValue& value, std::string_view pointer) {
  QualityProbe probe;
  for (const JsonMember& member : Expect(value, JsonKind::kObject, pointer, "a probe object").members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    const JsonValue& v = member.value;
    if (member.name == "id") {
      probe.Id = Text(v, at);
    } else if (member.name == "agent") {
      probe.Agent = Text(v, at);
    } else if (member.name == "query") {
      probe.Query = Text(v, at);
    } else if (member.name == "expected_tool") {
      probe.ExpectedTool = Text(v, at);
    } else if (member.name == "verdict") {
      const std::string name = Text(v, at);
      // Compares against NameOf, which is the same function the writer uses to spell the verdict,
      // so a written verdict always reads back.
      if (name == NameOf(ProbeVerdict::Resolves)) {
        probe.Verdict = ProbeVerdict::Resolves;
      } else if (name == NameOf(ProbeVerdict::Clarifies)) {
        probe.Verdict = ProbeVerdict::Clarifies;
      } else {
        Refuse(at, "unknown verdict '" + name + "'; a verdict is \"Resolves\" or \"Clarifies\"");
      }
    } else if (member.name == "consistent_with") {
      probe.ConsistentWith = Texts(v, at);
    } else if (member.name == "supplies_inputs") {
      // A boolean is required here; the number 0 or the string "true" is refused.
      probe.SuppliesInputs = Expect(v, JsonKind::kBoolean, at, "true or false").boolean();
    }
  }
  return probe;
}

TableEntry ReadEntry(const JsonValue& value, std::string_view pointer) {
  TableEntry entry;
  // Follows the same pattern as ReadProbe: fields start at their defaults and unknown names are
  // ignored.
  for (const JsonMember& member : Expect(value, JsonKind::kObject, pointer, "a table entry object").members()) {
    const std::string at = JsonPointerChild(pointer, member.name);
    const JsonValue& v = member.value;
    if (member.name == "name") {
      entry.Name = Text(v, at);
    } else if (member.name == "does") {
      entry.Does = Texts(v, at);
    } else if (member.name == "to") {
      entry.To = Texts(v, at);
    } else if (member.name == "needs") {
      entry.Needs = Texts(v, at);
    } else if (member.name == "does_at") {
      entry.DoesAt = Texts(v, at);
    } else if (member.name == "to_at") {
      entry.ToAt = Texts(v, at);
    } else if (member.name == "to_parts") {
      // Clearing first makes a repeated "to_parts" member replace the earlier one instead of
      // appending to it.
      entry.ToParts.clear();
      Each(v, at, "an array of arrays of strings",
           [&](const JsonValue& part, const std::string& where) { entry.ToParts.push_back(Texts(part, where)); });
    }
  }
  return entry;
}

}  // namespace

// Writes every member, including empty strings and empty lists, in the fixed order set here.
// Because nothing is omitted, ReadCorpus followed by WriteCorpus reproduces the same layout.
std::string WriteCorpus(const ProbeCorpus& corpus) {
  // Strings are escaped with EscapeForReply; the layout is an indent of 2 with "\n" as the line
  // break.
  JsonWriter json(&EscapeForReply, JsonLayout{2, "\n"});
  json.BeginObject();
  json.Key("version").String(corpus.Version);
  json.Key("source").String(corpus.Source);
  json.Key("provenance").String(corpus.Provenance);
  json.Key("scored_by").String(corpus.ScoredBy);
  json.Key("rung").String(corpus.Rung);
  json.Key("seed").Int(corpus.Seed);
  // Raw inserts the number text unquoted, so the share is written as a JSON number and not as a
  // string.
  json.Key("ambiguous_share").Raw(Harness::Shortest(corpus.AmbiguousShare));
  json.Key("corpus_sha256").String(corpus.CorpusSha256);
  json.Key("catalogue_sha256").String(corpus.CatalogueSha256);
  json.Key("probes").BeginArray();
  for (const QualityProbe& probe : corpus.Probes) {
    json.BeginObject();
    json.Key("id").String(probe.Id);
    json.Key("agent").String(probe.Agent);
    json.Key("query").String(probe.Query);
    json.Key("expected_tool").String(probe.ExpectedTool);
    // The verdict is written by its name, which is the spelling ReadProbe accepts.
    json.Key("verdict").String(NameOf(probe.Verdict));
    json.Key("consistent_with");
    WriteList(json, probe.ConsistentWith);
    json.Key("supplies_inputs").Bool(probe.SuppliesInputs);
    json.EndObject();
  }
  json.EndArray();
  json.Key("unprobeable");
  WriteList(json, corpus.Unprobeable);
  json.Key("fold").BeginObject();
  // Writes words in the order the Fold container iterates them, each word as a key with its stem
  // as the value.
  for (const auto& [word, stem] : corpus.Fold) json.Key(word).String(stem);
  json.EndObject();
  json.Key("table").BeginArray();
  for (const TableEntry& entry : corpus.Table) {
    json.BeginObject();
    json.Key("name").String(entry.Name);
    json.Key("does");
    WriteList(json, entry.Does);
    json.Key("to");
    WriteList(json, entry.To);
    json.Key("needs");
    WriteList(json, entry.Needs);
    json.Key("does_at");
    WriteList(json, entry.DoesAt);
    json.Key("to_at");
    WriteList(json, entry.ToAt);
    json.Key("to_parts").BeginArray();
    for (const std::vector<std::string>& part : entry.ToParts) WriteList(json, part);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("visible").BeginObject();
  for (const auto& [agent, names] : corpus.Visible) {
    json.Key(agent);
    WriteList(json, names);
  }
  json.EndObject();
  json.EndObject();
  // Take returns the text built so far; the appended "\n" ends the last line of the file.
  return json.Take() + "\n";
}

ProbeCorpus ReadCorpus(std::string_view text) {
  const JsonDocument document = JsonDocument::Parse(text);
  ProbeCorpus corpus;
  // The root is checked with the empty pointer, so a non-object document is refused as "the
  // corpus: expected an object, ...".
  for (const JsonMember& member : Expect(document.root(), JsonKind::kObject, "", "an object").members()) {
    const std::string at = JsonPointerChild("", member.name);
    const JsonValue& v = member.value;
    if (member.name == "version") {
      corpus.Version = Text(v, at);
      // Checked as soon as the member is read. The refusal is thrown mid-read, so no partly read
      // corpus is returned.
      if (corpus.Version != "2")
        Refuse(at, "this reader reads corpus version \"2\", and the file is version \"" + corpus.Version + "\"");
    } else if (member.name == "source") {
      corpus.Source = Text(v, at);
    } else if (member.name == "provenance") {
      corpus.Provenance = Text(v, at);
    } else if (member.name == "scored_by") {
      corpus.ScoredBy = Text(v, at);
    } else if (member.name == "rung") {
      corpus.Rung = Text(v, at);
    } else if (member.name == "seed") {
      // An empty optional from integer() means the number is not a 64-bit integer; the refusal
      // quotes the raw number text back.
      const std::optional<std::int64_t> seed = Expect(v, JsonKind::kNumber, at, "an integer").integer();
      if (!seed) Refuse(at, "expected a 64-bit integer, not " + std::string(v.raw()));
      corpus.Seed = *seed;
    } else if (member.name == "ambiguous_share") {
      const double share = Expect(v, JsonKind::kNumber, at, "a number").number();
      // Infinities and NaN are refused here even though their JSON kind was a number.
      if (!std::isfinite(share)) Refuse(at, "expected a finite number, not " + std::string(v.raw()));
      corpus.AmbiguousShare = share;
    } else if (member.name == "corpus_sha256") {
      corpus.CorpusSha256 = Text(v, at);
    } else if (member.name == "catalogue_sha256") {
      corpus.CatalogueSha256 = Text(v, at);
    } else if (member.name == "probes") {
      corpus.Probes.clear();
      Each(v, at, "an array of probes",
           [&](const JsonValue& item, const std::string& where) { corpus.Probes.push_back(ReadProbe(item, where)); });
    } else if (member.name == "unprobeable") {
      corpus.Unprobeable = Texts(v, at);
    } else if (member.name == "fold") {
      corpus.Fold.clear();
      // Each word's value must be a string, checked at its own pointer. A word repeated in the
      // object keeps the last value assigned to it.
      for (const JsonMember& word : Expect(v, JsonKind::kObject, at, "an object of strings").members())
        corpus.Fold[word.name] = Text(word.value, JsonPointerChild(at, word.name));
    } else if (member.name == "table") {
      corpus.Table.clear();
      Each(v, at, "an array of table entries",
           [&](const JsonValue& item, const std::string& where) { corpus.Table.push_back(ReadEntry(item, where)); });
    } else if (member.name == "visible") {
      corpus.Visible.clear();
      // Each agent maps to its list of names. The list is read with Texts, so every entry must be
      // a string.
      for (const JsonMember& agent : Expect(v, JsonKind::kObject, at, "an object of arrays").members())
        corpus.Visible[agent.name] = Texts(agent.value, JsonPointerChild(at, agent.name));
    }
  }
  return corpus;
}

}  // namespace kiv::Quality
