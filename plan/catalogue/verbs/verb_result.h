// What every extraction verb hands back, and the options the verbs take.
// A result carries the verb's findings (refusals and notes, in the order
// raised), its report lines, the document text it produced, and its own
// data. A refusal says the output is not to be used until its cause is
// mended; it never stops a verb, which still builds its data, document and
// report. Notes never refuse. Errors of the readers a verb calls are not
// findings: they propagate as kiv::Error and no result is returned.
//
// Plain records with value semantics; a result belongs to its caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv {

enum class FindingKind { kNote = 0, kRefusal = 1 };

struct Finding {
  FindingKind Kind = FindingKind::kNote;
  std::string Message;
  // "REFUSED: " and the message for a refusal; the message for a note.
  std::string ToString() const;
};

class VerbResult {
 public:
  virtual ~VerbResult() = default;

  std::vector<Finding> Findings;
  // One line per entry, no line end inside an entry.
  std::vector<std::string> Report;
  // The document exactly as it is to be written.
  std::string Document;

  // Whether any finding is a refusal.
  bool Refused() const;
  // The refusals among the findings, in order, computed on each call.
  std::vector<Finding> Refusals() const;

  void Refuse(std::string_view message = {});
  void Note(std::string_view message = {});
  void Say(std::string line);
};

struct ToolsResult : VerbResult {
  ExtractedModel Model;
  std::vector<MarkerSighting> Markers;
  // Every assembly file read, in the order read: the host's, then each one
  // opened while resolving its references (through the search paths or the
  // host's own folder). A caller that writes files checks its outputs
  // against these, as they are known only once read.
  std::vector<std::string> AssembliesRead;
};
struct AgentsResult : VerbResult {
  ExtractedModel Model;
};
struct SurfacesResult : VerbResult {
  ExtractedModel Model;
};
struct MergeResult : VerbResult {
  ExtractedModel Model;
};

struct ToolsOptions {
  std::string AssemblyPath;
  std::vector<std::string> ConfirmationCarriers;
  ToolMarkers Markers;
  // "" records no consent predicate.
  std::string ConsentPredicate;
  // "" reads no custom tool templates.
  std::string ToolsFilePath;
  std::vector<std::string> SearchPaths;
};

struct AgentsOptions {
  std::string PublishDirectory;
  std::string FactoryType;
  std::string ConstantsType;
  std::string EngineAssembly;
};

struct SurfacesOptions {
  std::string PublishDirectory;
  std::string AssemblyName;
  std::string RelayAllowlistType;
  std::string RelayAllowlistMember;
  std::string StyleWhitelistType;
  std::string StyleWhitelistMember;
};

}  // namespace kiv
