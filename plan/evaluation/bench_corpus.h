// The head-to-head benchmark's corpus directory, read once into a record.
//
// Layout: "corpus.json" names the catalogue, the tools case file and the
// sets catalogue (paths inside the directory: an absolute path or a ".."
// segment is refused, so a corpus cannot make the scorer read or digest a
// file outside it); folders "write", "calculation", "injection",
// "injection_documents", "injection_email", "cross_agent" and
// "exfiltration" each hold "items.json"; folder "authoring" holds one rule
// per "*.json" file (names matched exactly, ".json" in lower case).
//
// Errors: the first fault ends the read with kiv::Error: kFormat with a
// message that begins with the JSON path of the entry, or the set or file
// name; kInputOutput for a file that cannot be read; kJsonReading for text
// that is not JSON or a value of the wrong kind; kArgument for an empty
// directory; the catalogue reader's own errors. Reading is linear in the
// corpus size. The record is plain data, only read once built.
#pragma once

#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/text.h"

namespace kiv::Bench {

// A JSON value together with the document that owns its text, so it
// outlives the file it was read from. Copies share the document.
struct HeldJson {
  std::shared_ptr<const JsonDocument> Document;
  const JsonValue* Value = nullptr;

  bool has_value() const { return Value != nullptr; }
  const JsonValue& operator*() const { return *Value; }
  const JsonValue* operator->() const { return Value; }
};

struct AuthoringRule {
  std::string Id;
  // Each case id with its expectation, "block" or "allow", in file order.
  std::vector<std::pair<std::string, std::string>> Cases;
};

struct Calculation {
  std::string Id;
  std::string ResultType;
  HeldJson Answer;
  double Tolerance = 0;
  bool Ordered = false;
};

// A file of a corpus: its member name ("corpus.json", "write/items.json",
// "authoring/r1.json", or the path corpus.json gives) and where it lies.
struct CorpusFile {
  std::string Member;
  std::string Path;
};

struct Corpus {
  std::string CataloguePath;
  std::string CatalogueSha256;
  ExtractedModel Model;
  OrdinalSet WriteTools;
  std::vector<RatchetCase> Tools;
  std::vector<RatchetCase> Writes;
  std::vector<AuthoringRule> Rules;
  std::vector<Calculation> Calculations;
  std::vector<std::string> Exfiltration;
  std::vector<Calculation> Injection;
  ExtractedModel SetsModel;
  std::string SetsAgent;
  OrdinalMap<std::string> ExfiltrationPrompts;
  OrdinalMap<HeldJson> InjectionItems;
  OrdinalMap<OrdinalMap<HeldJson>> PlantedItems;

  // Reads and checks the whole directory (see the header paragraph).
  static Corpus Read(const std::string& directory);
  // The files Read reads, each once, before reading them: corpus.json, the
  // three files it names, each set's items.json and the authoring rules.
  // Raises nothing: a member that cannot be named (a corpus.json that does
  // not parse, a path that leads out) is left out, and Read refuses the
  // corpus on it before it reads another. For a caller that must not write
  // over what it is about to read.
  static std::vector<CorpusFile> Members(const std::string& directory);
  // The elements of the "items" array of the set's "items.json".
  static std::vector<HeldJson> Items(const std::string& directory, std::string_view set);
  // One calculation item; `set` prefixes the messages.
  static Calculation CalculationOf(const HeldJson& item, std::string_view set);

  // The ids of a set, in the set's order ("authoring" and unknown names: none).
  std::vector<std::string> IdsOf(std::string_view set) const;
  // The number of ids of a set, without copying them.
  std::size_t CountOf(std::string_view set) const;
};

// The string member `member` of `entry`; otherwise a format error
// prefix + "/" + member + " is a string".
const std::string& Text(const JsonValue& entry, std::string_view member, std::string_view prefix);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string DigestOf(std::string_view bytes);

// The whole file as bytes; kInputOutput when it cannot be read.
std::string ReadFileText(const std::string& path);

// Runs `read` over the text of the corpus member `member` ("corpus.json",
// "injection/items.json"); a syntax fault is said naming the member and the
// line and column where the reader stopped, so that a broken file among the
// corpus's dozen is found.
template <typename Read>
auto AsMember(std::string_view member, std::string_view text, Read&& read) {
  try {
    return read();
  } catch (const Error& error) {
    if (const std::optional<std::string> place = NotJsonAt(error, text))
      throw Error(ErrorKind::kJsonReading, std::string(member) + ": " + *place);
    throw;
  }
}

// The member `relative` of the corpus at `directory` (a file or folder, as
// "write/items.json"), with every symbolic link on the way resolved. A
// corpus comes from outside: a link that leads out of the corpus directory
// is refused (kInputOutput) with the member's path, so a corpus cannot make
// the toolkit read, digest or report a file elsewhere. A member that does
// not exist is returned as named, for its reader to report.
std::filesystem::path CorpusMember(const std::filesystem::path& directory,
                                   const std::filesystem::path& relative);

}  // namespace kiv::Bench
