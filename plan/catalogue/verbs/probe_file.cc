// The probe file and catalogue file readers of the extraction verbs.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"

namespace kiv {
namespace Verbs {
namespace {

// Always throws a JSON reading error naming the pointer, the expected kind and the kind found.
[[noreturn]] void WrongType(const std::string& pointer, std::string_view expected,
                            const JsonValue& value) {
  throw Error(ErrorKind::kJsonReading, pointer + ": expected " + std::string(expected) +
                                           ", found " + std::string(NameOf(value.kind())));
}

// Fills `field` from member `name`: absent leaves it empty, null flags it.
void ReadField(const JsonValue& probe, const std::string& pointer, std::string_view name,
               std::string& field, bool& is_null) {
  // A member that is neither absent, null nor a string throws, with the pointer extended by the
  // member name.
  const JsonValue* value = probe.Find(name);
  if (value == nullptr) return;
  if (value->is_null()) {
    is_null = true;
    return;
  }
  if (!value->is_string()) WrongType(JsonPointerChild(pointer, name), "a string or null", *value);
  field = value->string();
}

}  // namespace

std::vector<ProbeEntry> ReadProbes(const std::string& path) {
  // A path that names nothing means no probes; one that names a directory,
  // a device or a FIFO is the reader's error.
  std::error_code error;
  // The error_code overload does not throw, so a path whose existence cannot be checked is treated
  // as naming nothing.
  if (path.empty() || !std::filesystem::exists(path, error)) return {};
  return ReadProbesText(ReadRegularFile(path, ""));
}

std::vector<ProbeEntry> ReadProbesText(std::string_view text) {
  const JsonDocument document = JsonDocument::Parse(text);
  if (!document.root().is_object()) WrongType("", "an object", document.root());
  const JsonValue* probes = document.root().Find("probes");
  // A root object with no "probes" member gives an empty list; members other than "probes" are
  // ignored.
  if (probes == nullptr) return {};
  if (!probes->is_array()) WrongType("/probes", "an array", *probes);
  std::vector<ProbeEntry> out;
  for (std::size_t i = 0; i < probes->items().size(); ++i) {
    const JsonValue& element = probes->items()[i];
    // The pointer names element i, so errors say which probe was wrong.
    const std::string pointer = JsonPointerChild("/probes", i);
    if (!element.is_object()) WrongType(pointer, "an object", element);
    ProbeEntry probe;
    // Each of the four fields is read independently; other members of the probe are ignored.
    ReadField(element, pointer, "id", probe.Id, probe.IdNull);
    ReadField(element, pointer, "agent", probe.Agent, probe.AgentNull);
    ReadField(element, pointer, "query", probe.Query, probe.QueryNull);
    ReadField(element, pointer, "expected_tool", probe.ExpectedTool, probe.ExpectedToolNull);
    out.push_back(std::move(probe));
  }
  return out;
}

ExtractedModel ReadModelAt(const std::string& path) { return ReadModelText(ReadRegularFile(path, ""), path); }

ExtractedModel ReadModelText(std::string_view text, const std::string& path) {
  ExtractedModel model = Extractor::ReadModelText(text, path);
  // An ordinal map, so duplicates are listed in ordinal order; nameless tools count under "", so
  // two of them are a duplicate.
  std::map<std::string, int, OrdinalLess> counts;
  if (model.Tools)
    for (const ToolRecord& tool : *model.Tools) ++counts[tool.Name.value_or("")];
  std::string duplicates;
  for (const auto& [name, count] : counts) {
    if (count < 2) continue;
    if (!duplicates.empty()) duplicates += ", ";
    duplicates += name;
  }
  if (!duplicates.empty())
    throw Error(ErrorKind::kInvalidOperation,
                path + ": duplicate tool name(s): " + duplicates +
                    ". The catalogue would not be a key, so the gate's tool key would not be one "
                    "either.");
  return model;
}

}  // namespace Verbs
}  // namespace kiv
