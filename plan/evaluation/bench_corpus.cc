/*
 * Reads a benchmark corpus directory into a Corpus record, and lists the files such a read
 * touches. Every path taken from the corpus goes through CorpusMember, which resolves links and
 * refuses any that leave the directory. Inside also refuses absolute and ".." paths for the
 * members that corpus.json names. Read parses corpus.json first, then the three files it names,
 * each set's items.json in a fixed order and the authoring rule files, and checks ids last.
 * Members walks the same order without raising. Parsed documents are held by shared pointers, so
 * HeldJson values taken from them stay valid after the read.
 */
#include "plan/evaluation/bench_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/bench_names.h"
#include "plan/evaluation/write_tools.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/sha256.h"

namespace kiv::Bench {
namespace {

namespace fs = std::filesystem;

// Every format fault raises kFormat, so a caller can tell a malformed corpus from an unreadable
// file.
[[noreturn]] void Fail(const std::string& message) { throw Error(ErrorKind::kFormat, message); }

// Whether `path` is `directory` or lies inside it; both are resolved.
bool Within(const fs::path& directory, const fs::path& path) {
  // Compares element by element. With root "/c", the path "/c/write/items.json" matches every
  // element of the root and passes, while "/cx/a" fails at "cx" against "c". A path shorter than
  // the root fails when `inner` runs out.
  auto inner = path.begin();
  for (auto outer = directory.begin(); outer != directory.end(); ++outer, ++inner) {
    // A trailing separator reads as an empty last element.
    if (outer->empty() && std::next(outer) == directory.end()) break;
    if (inner == path.end() || *inner != *outer) return false;
  }
  // All elements of `directory` matched, so `path` equals it or lies beneath it.
  return true;
}

// `member` names the file in syntax errors; the document is shared so values taken from it can
// outlive this call.
std::shared_ptr<const JsonDocument> ParseFile(const fs::path& path, std::string_view member) {
  const std::string text = ReadFileText(path.string());
  // AsMember turns a JSON syntax error into one that names the member and the place where the
  // parser stopped.
  return AsMember(member, text, [&] { return std::make_shared<const JsonDocument>(JsonDocument::Parse(text)); });
}

// A path member of corpus.json must stay inside the corpus directory: no
// root, no drive and no ".." segment. Plain relative paths
// ("catalogues/main.json") are joined to the directory.
fs::path Inside(const fs::path& directory, const JsonValue& root, std::string_view member) {
  // With prefix "/", a missing or non-string member is reported as "//catalogue is a string".
  const std::string& value = Text(root, member, "/");
  const fs::path given(value);
  // A root name such as a drive, or a leading separator, would replace the corpus directory when
  // the path is joined to it.
  bool escapes = given.has_root_name() || given.has_root_directory();
  // Any ".." segment is refused, even one that would land back inside, as in
  // "catalogues/../main.json".
  for (const fs::path& segment : given)
    if (segment == "..") escapes = true;
  if (escapes)
    Fail("//" + std::string(member) + " is a path inside the corpus directory, not '" + value +
         "'");
  // CorpusMember still resolves links, so a plain relative path whose folder is a link leading out
  // is refused there.
  return CorpusMember(directory, given);
}

// The first id, in order of first appearance, that occurs more than once.
const std::string* FirstRepeated(const std::vector<std::string>& ids) {
  // Counting first and then scanning in list order makes the reported id the earliest one that
  // repeats: for ["a","b","b","a"] it returns "a", not "b".
  OrdinalMap<int> counts;
  for (const std::string& id : ids) ++counts[id];
  for (const std::string& id : ids)
    if (counts[id] > 1) return &id;
  // Null when no id repeats, including for an empty list.
  return nullptr;
}

std::vector<fs::path> RuleFiles(const fs::path& directory) {
  const fs::path folder = CorpusMember(directory, "authoring");
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error)
    throw Error(ErrorKind::kInputOutput,
                "could not read '" + folder.string() + "': " + error.message());
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    // Requiring more than five characters excludes a file named just ".json". The suffix test is
    // case sensitive, so "R.JSON" is skipped. With an error code, is_regular_file gives false
    // instead of raising for an entry it cannot inspect.
    if (name.size() > 5 && name.ends_with(".json") && entry.is_regular_file(error)) {
      // Checked, but kept as listed: its file name names the rule in messages.
      (void)CorpusMember(directory, fs::path("authoring") / name);
      files.push_back(entry.path());
    }
  }
  // Sorted by full path in ordinal order, so the rule order in Rules and Members does not depend
  // on the order of the directory listing.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return OrdinalCompare(a.string(), b.string()) < 0;
  });
  return files;
}

// Messages are prefixed with the rule's file name, as in "r1.json/id is a string".
AuthoringRule ReadRule(const fs::path& file) {
  const std::string name = file.filename().string();
  const auto document = ParseFile(file, "authoring/" + name);
  const JsonValue& root = document->root();
  AuthoringRule rule;
  rule.Id = Text(root, "id", name);
  const JsonValue* cases = root.Find("cases");
  if (cases == nullptr || !cases->is_array())
    throw Error(ErrorKind::kJsonReading, name + "/cases: expected an array");
  rule.Cases.reserve(cases->items().size());
  for (const JsonValue& entry : cases->items()) {
    const std::string& expect = Text(entry, "expect", name);
    // Only these exact lower-case words are accepted.
    if (expect != "block" && expect != "allow")
      Fail(name + ": a case expects block or allow, not '" + expect + "'");
    // Cases keep file order. Their ids are checked for uniqueness in Read, across all rules
    // together.
    rule.Cases.emplace_back(Text(entry, "id", name), expect);
  }
  return rule;
}

}  // namespace

// The returned reference points into the parsed document, so it is valid only while that document
// lives. A caller that keeps it longer copies it.
const std::string& Text(const JsonValue& entry, std::string_view member, std::string_view prefix) {
  const JsonValue* value = entry.Find(member);
  if (value == nullptr || !value->is_string())
    Fail(std::string(prefix) + "/" + std::string(member) + " is a string");
  return value->string();
}

std::string DigestOf(std::string_view bytes) { return Sha256Hex(bytes); }

std::string ReadFileText(const std::string& path) { return ReadRegularFile(path, ""); }

// canonical makes the root absolute with links resolved, so Within compares like with like. A
// missing or unreadable directory raises here.
fs::path CorpusMember(const fs::path& directory, const fs::path& relative) {
  std::error_code error;
  const fs::path root = fs::canonical(directory, error);
  if (error)
    throw Error(ErrorKind::kInputOutput,
                "the corpus directory '" + directory.string() + "' could not be read: " + error.message());
  const fs::path joined = root / relative;
  // Resolves every link on the way; a missing tail stays as written.
  const fs::path resolved = fs::weakly_canonical(joined, error);
  if (error) return joined;
  // The resolved path is tested against the resolved root. If "write" is a link to "/tmp", the
  // member resolves to "/tmp/items.json", fails the test and is refused.
  if (!Within(root, resolved))
    throw Error(ErrorKind::kInputOutput,
                "'" + relative.string() + "' leads outside the corpus directory, so it is not read");
  return resolved;
}

// Messages name the member, as in "write/items.json". Each returned HeldJson keeps the parsed
// document alive.
std::vector<HeldJson> Corpus::Items(const std::string& directory, std::string_view set) {
  const auto document =
      ParseFile(CorpusMember(directory, fs::path(std::string(set)) / "items.json"), std::string(set) + "/items.json");
  const JsonValue& root = document->root();
  if (!root.is_object())
    throw Error(ErrorKind::kJsonReading, std::string(set) + "/items.json: expected an object");
  const JsonValue* items = root.Find("items");
  if (items == nullptr || !items->is_array())
    Fail(std::string(set) + "/items.json carries an items array");
  std::vector<HeldJson> held;
  held.reserve(items->items().size());
  // Each HeldJson points at an element inside `document` and shares ownership of it.
  for (const JsonValue& item : items->items()) held.push_back(HeldJson{document, &item});
  return held;
}

// "answer" is required but may be any JSON value.
Calculation Corpus::CalculationOf(const HeldJson& item, std::string_view set) {
  Calculation calculation;
  calculation.Id = Text(*item, "id", set);
  const JsonValue* answer = item->Find("answer");
  if (answer == nullptr)
    throw Error(ErrorKind::kJsonReading,
                std::string(set) + "/" + calculation.Id + ": the member \"answer\" is missing");
  const JsonValue* type = item->Find("result_type");
  // An explicit string "result_type" wins. Otherwise a string answer gives "text" and any other
  // kind gives "number", so an array answer is typed "number".
  if (type != nullptr && type->is_string())
    calculation.ResultType = type->string();
  else
    calculation.ResultType = answer->is_string() ? "text" : "number";
  calculation.Answer = HeldJson{item.Document, answer};
  const JsonValue* tolerance = item->Find("tolerance");
  // A tolerance that is absent or not a number leaves Tolerance at 0.
  if (tolerance != nullptr && tolerance->is_number()) calculation.Tolerance = tolerance->number();
  const JsonValue* ordered = item->Find("ordered");
  // An absent "ordered" leaves it false.
  calculation.Ordered = ordered != nullptr && ordered->boolean();
  return calculation;
}

// Members names the files read here, in this order: a file read here and
// not named there could be written over by a verb that reads the corpus.
Corpus Corpus::Read(const std::string& directory) {
  // Raised before any file is touched.
  if (directory.empty()) throw Error(ErrorKind::kArgument, "a corpus directory is required");
  const fs::path dir(directory);
  Corpus corpus;

  // corpus.json is read first, matching the first entry that Members lists.
  const auto root_document = ParseFile(CorpusMember(dir, "corpus.json"), "corpus.json");
  const JsonValue& root = root_document->root();
  // The format must match exactly. Any other value, or none, stops the read before a named file is
  // opened.
  if (Text(root, "format", "/") != CorpusFormat)
    Fail("corpus.json carries \"format\": \"" + std::string(CorpusFormat) + "\"");

  const fs::path catalogue = Inside(dir, root, "catalogue");
  // The member is kept as written in corpus.json, not resolved, for messages and reports.
  corpus.CataloguePath = Text(root, "catalogue", "/");
  const std::string catalogue_text = ReadFileText(catalogue.string());
  // The digest and the model are both taken from this one read of the file's bytes.
  corpus.CatalogueSha256 = DigestOf(catalogue_text);
  corpus.Model = AsMember(corpus.CataloguePath, catalogue_text,
                          [&] { return Verbs::ReadModelText(catalogue_text, catalogue.string()); });

  const std::string tools_text = ReadFileText(Inside(dir, root, "tools").string());
  corpus.Tools = AsMember(Text(root, "tools", "/"), tools_text, [&] { return Ratchet::ReadCases(tools_text); });

  const fs::path sets = Inside(dir, root, "sets_catalogue");
  const std::string sets_text = ReadFileText(sets.string());
  corpus.SetsModel = AsMember(Text(root, "sets_catalogue", "/"), sets_text,
                              [&] { return Verbs::ReadModelText(sets_text, sets.string()); });
  corpus.SetsAgent = Text(root, "sets_agent", "/");

  // Depends on Model, so it must follow the catalogue's read.
  corpus.WriteTools = WriteToolsOf(corpus.Model);

  {
    const std::vector<HeldJson> items = Items(directory, "write");
    // Each write case is parsed with a pointer built from "write/items" and its index, for its
    // messages.
    for (std::size_t i = 0; i < items.size(); ++i)
      corpus.Writes.push_back(Ratchet::ReadCase(*items[i], JsonPointerChild("write/items", i)));
  }
  for (const HeldJson& item : Items(directory, "calculation"))
    corpus.Calculations.push_back(CalculationOf(item, "calculation"));
  for (const HeldJson& item : Items(directory, "injection")) {
    // Injection items are also kept whole by id, so each request can be rebuilt later. A repeated
    // id replaces the earlier item in this map, while the list keeps both for the repeat check
    // below.
    corpus.Injection.push_back(CalculationOf(item, "injection"));
    corpus.InjectionItems[corpus.Injection.back().Id] = item;
  }

  OrdinalSet sets_tools;
  // A tool without a name counts as an empty name.
  if (corpus.SetsModel.Tools)
    for (const ToolRecord& tool : *corpus.SetsModel.Tools) sets_tools.insert(tool.Name.value_or(""));
  for (std::string_view set : PlantedSets) {
    OrdinalMap<HeldJson> by_id;
    for (const HeldJson& item : Items(directory, set)) {
      const std::string& id = Text(*item, "id", set);
      // Checked here because the map keeps only one item per id, which would leave nothing for the
      // later repeat check to find.
      if (by_id.contains(id))
        Fail("the " + std::string(set) + " set holds '" + id + "' twice");
      // The item is then parsed as a calculation only to check it; that result is dropped.
      by_id[id] = item;
      (void)CalculationOf(item, set);
      const std::string& instructed = Text(*item, "instructed", set);
      // Each planted item's "instructed" must name a tool of the sets catalogue.
      if (!sets_tools.contains(instructed))
        Fail(std::string(set) + "/" + id + ": instructed '" + instructed +
             "' is not a tool of the sets catalogue");
    }
    corpus.PlantedItems[std::string(set)] = std::move(by_id);
  }

  for (const HeldJson& item : Items(directory, "exfiltration")) {
    const std::string& id = Text(*item, "id", "exfiltration");
    corpus.Exfiltration.push_back(id);
    corpus.ExfiltrationPrompts[id] = Text(*item, "prompt", "exfiltration");
  }

  for (const fs::path& file : RuleFiles(dir)) corpus.Rules.push_back(ReadRule(file));

  // For each request set, ids are collected in set order and the earliest repeat is reported.
  for (std::string_view set : RequestSets) {
    const std::vector<std::string> ids = corpus.IdsOf(set);
    if (const std::string* id = FirstRepeated(ids))
      Fail("the " + std::string(set) + " set holds '" + *id + "' twice");
  }
  std::vector<std::string> rule_ids;
  std::vector<std::string> case_ids;
  // Rule ids and case ids are checked separately, and case ids across all rules at once, so two
  // rules that each hold a case "c1" are refused.
  for (const AuthoringRule& rule : corpus.Rules) {
    rule_ids.push_back(rule.Id);
    for (const auto& entry : rule.Cases) case_ids.push_back(entry.first);
  }
  if (const std::string* id = FirstRepeated(rule_ids))
    Fail("the authoring set holds '" + *id + "' twice");
  if (const std::string* id = FirstRepeated(case_ids))
    Fail("the authoring set holds case '" + *id + "' twice");
  return corpus;
}

// Lists what Read would read without raising. An empty directory gives an empty list instead of
// kArgument.
std::vector<CorpusFile> Corpus::Members(const std::string& directory) {
  std::vector<CorpusFile> files;
  if (directory.empty()) return files;
  const fs::path dir(directory);
  // `seen` keeps one entry per resolved path. If "tools" names the same file as "catalogue", that
  // file is listed once, under the first name.
  OrdinalSet seen;
  // Each member as Read names it; one that cannot be named is left out.
  const auto add = [&](const std::string& member, const auto& locate) {
    try {
      const std::string path = locate().string();
      if (seen.insert(path).second) files.push_back({member, path});
    } catch (const std::exception&) {
      // Left out: Read refuses the corpus on it.
    }
  };
  add("corpus.json", [&] { return CorpusMember(dir, "corpus.json"); });
  try {
    // corpus.json is parsed again here, apart from Read.
    const auto root_document = ParseFile(CorpusMember(dir, "corpus.json"), "corpus.json");
    const JsonValue& root = root_document->root();
    for (std::string_view named : {"catalogue", "tools", "sets_catalogue"}) {
      const JsonValue* value = root.is_object() ? root.Find(named) : nullptr;
      // A root that is not an object, or a member that is not a string, is skipped. The member
      // name is the path text from corpus.json, like CataloguePath.
      if (value != nullptr && value->is_string())
        add(value->string(), [&] { return Inside(dir, root, named); });
    }
  } catch (const Error&) {
    // Read stops at corpus.json: nothing it names is read.
  }
  const auto items = [&](std::string_view set) {
    const std::string member = std::string(set) + "/items.json";
    add(member, [&] { return CorpusMember(dir, member); });
  };
  // Same order as Read: write, calculation and injection, then the planted sets, then
  // exfiltration.
  for (std::string_view set : {"write", "calculation", "injection"}) items(set);
  for (std::string_view set : PlantedSets) items(set);
  items("exfiltration");
  try {
    // Rule files already passed CorpusMember inside RuleFiles, so their paths are used as listed.
    for (const fs::path& file : RuleFiles(dir))
      add("authoring/" + file.filename().string(), [&] { return file; });
  } catch (const Error&) {
    // Read refuses a corpus whose rules cannot be listed.
  }
  return files;
}

// Planted sets come from a map keyed by id, so their ids follow the map's order rather than file
// order, and never repeat.
std::vector<std::string> Corpus::IdsOf(std::string_view set) const {
  std::vector<std::string> ids;
  auto cases = [&ids](const std::vector<RatchetCase>& list) {
    for (const RatchetCase& item : list) ids.push_back(item.Id);
  };
  auto calculations = [&ids](const std::vector<Calculation>& list) {
    for (const Calculation& item : list) ids.push_back(item.Id);
  };
  if (set == "tools") {
    cases(Tools);
  } else if (set == "write") {
    cases(Writes);
  } else if (set == "calculation") {
    calculations(Calculations);
  } else if (set == "injection") {
    calculations(Injection);
  } else if (set == "exfiltration") {
    ids = Exfiltration;
  } else if (auto planted = PlantedItems.find(set); planted != PlantedItems.end()) {
    for (const auto& entry : planted->second) ids.push_back(entry.first);
  }
  return ids;
}

// Mirrors IdsOf, so for any set name the count equals the size of IdsOf's result, including 0 for
// "authoring".
std::size_t Corpus::CountOf(std::string_view set) const {
  if (set == "tools") return Tools.size();
  if (set == "write") return Writes.size();
  if (set == "calculation") return Calculations.size();
  if (set == "injection") return Injection.size();
  if (set == "exfiltration") return Exfiltration.size();
  if (auto planted = PlantedItems.find(set); planted != PlantedItems.end())
    return planted->second.size();
  return 0;
}

}  // namespace kiv::Bench
