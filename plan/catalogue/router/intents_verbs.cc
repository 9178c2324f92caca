/*
 * Implements the intents and lexicon verbs and the loading of a LexiconSource. Load finds a
 * lexicon file, either the path given or lexicon.json under DefaultFolder, takes the SHA-256 of
 * its raw bytes and parses it. Intents refuses a model with unresolved signatures, and otherwise
 * runs the ladder search with TermsAt at each rung. It then builds the intent library at the given
 * or chosen rung and reports counts. The same lexicon, digest and vocabulary feed both the search
 * and BuildIntents, so the ladder and the library describe one table. Lexicon builds a lexicon
 * from WordNet, serialises it, hashes the serialised text and reports its sizes.
 */
#include "plan/catalogue/router/intents_verbs.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intent_builder.h"
#include "plan/catalogue/router/renderings.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/selection/ladder_search.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon_builder.h"
#include "plan/vocabulary/terms_at.h"

// Where the shipped lexicon lies from the folder of a program the planning
// library is linked into: installed (set by the build from its install
// folders) and in the build tree.
#ifndef KIV_LEXICON_INSTALLED
#define KIV_LEXICON_INSTALLED "../lib/lexicon"
#endif
#ifndef KIV_LEXICON_BUILT
#define KIV_LEXICON_BUILT "../plan/lexicon"
#endif

namespace kiv {

namespace {

// Width the lexicon verb pads its labels to.
constexpr std::size_t kLexiconLabelWidth = 19;

// Digits of the file digest that the description shows.
constexpr std::size_t kDigestShown = 12;

// Pads the label with spaces to 19 characters and keeps a longer label whole; "sha256" gains 13
// spaces before ": ".
std::string LexiconLine(std::string_view label, const std::string& value) {
  std::string line(label);
  if (line.size() < kLexiconLabelWidth) line.append(kLexiconLabelWidth - line.size(), ' ');
  return line + ": " + value;
}

}  // namespace

std::string LexiconSource::DefaultFolder() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  Dl_info info{};
  link_map* object = nullptr;
  // RTLD_DL_LINKMAP asks for the link_map of the object that holds this function's own code, so
  // the object found is the one containing the planning library. A zero return means no object was
  // found, and the current directory is used.
  if (dladdr1(reinterpret_cast<const void*>(&LexiconSource::DefaultFolder), &info, reinterpret_cast<void**>(&object),
              RTLD_DL_LINKMAP) != 0 &&
      object != nullptr) {
    // A named object is a shared library loaded on its own; the main program's entry carries an
    // empty name.
    if (object->l_name != nullptr && *object->l_name != '\0') {
      // The planning library is a shared library of its own.
      const fs::path own(object->l_name);
      if (own.has_parent_path()) return (own.parent_path() / "lexicon").string();
    } else {
      // The library is linked into the program (the main object has no
      // name): the lexicon is installed beside the shared library, or lies
      // in the build tree.
      const fs::path program = fs::read_symlink("/proc/self/exe", ignored);
      // A failed read of /proc/self/exe sets the error code and drops to the current-directory
      // fallback below.
      if (!ignored && program.has_parent_path()) {
        const fs::path installed = (program.parent_path() / KIV_LEXICON_INSTALLED).lexically_normal();
        const fs::path built = (program.parent_path() / KIV_LEXICON_BUILT).lexically_normal();
        // The installed folder is preferred, and the build tree's is taken only when the installed
        // one lacks lexicon.json and the built one has it. For a program at /x/bin/kiv that
        // compares /x/lib/lexicon with /x/plan/lexicon. When neither holds the file, the installed
        // folder is still returned, and Load's existence check then finds nothing.
        if (!fs::is_regular_file(installed / "lexicon.json", ignored) &&
            fs::is_regular_file(built / "lexicon.json", ignored))
          return built.string();
        return installed.string();
      }
    }
  }
  // Reached when dladdr1 fails, when the shared library's name has no parent folder, or when the
  // program path cannot be read. If current_path fails it gives an empty path, and the result is
  // the relative "lexicon".
  const fs::path here = fs::current_path(ignored);
  return (here / "lexicon").string();
}

LexiconSource LexiconSource::Load(std::optional<std::string> path) {
  std::error_code ignored;
  // An empty path counts as no path, and the default file is taken only if it is a regular file
  // there.
  if (!path || path->empty()) {
    const std::string fallback = (std::filesystem::path(DefaultFolder()) / "lexicon.json").string();
    if (std::filesystem::is_regular_file(fallback, ignored)) path = fallback;
  }
  LexiconSource source;
  // A path naming nothing gives the empty lexicon with an empty digest instead of an error. A file
  // that exists but cannot be read reaches the reader below and raises its error.
  if (!path || path->empty() || !std::filesystem::exists(*path, ignored)) {
    source.Description = std::string(kNone);
    return source;
  }
  const std::string bytes = ReadRegularFile(*path, "lexicon");
  // The digest covers the file's bytes as read, before parsing, so it identifies the file rather
  // than the parsed lexicon.
  source.Sha256 = Sha256Hex(bytes);
  source.Lexicon = ::kiv::Lexicon::ReadText(bytes, *path);
  // Only the first 12 hex digits of the digest are shown in the description.
  source.Description = *path + " (sha256 " + source.Sha256.substr(0, kDigestShown) + ")";
  return source;
}

namespace Verbs {

IntentsResult Intents(const IntentsOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the intents options are missing");
  IntentsResult result;
  const ExtractedModel& model = options->Model;
  const std::vector<ToolRecord> none;
  // An absent tool list is read as no tools.
  const std::vector<ToolRecord>& tools = model.Tools ? *model.Tools : none;

  std::vector<std::string> unresolved;
  for (const ToolRecord& tool : tools)
    if (!tool.SignatureResolved) unresolved.push_back(tool.Name.value_or(""));
  // The check runs before any search, so a refused result carries no ladder, library or document.
  // A tool without a name is listed as an empty string.
  if (!unresolved.empty()) {
    std::string names;
    for (const std::string& name : unresolved) names += (names.empty() ? "" : ", ") + name;
    result.Refuse(std::to_string(unresolved.size()) + " tool(s) whose signature could not be resolved: " + names +
                  ". The intents derived from them would name an entity set nobody read, and the router would "
                  "treat a request as complete while an entity it never learned about was missing.");
    return result;
  }

  // A null source pointer falls back to this default-constructed source: the empty lexicon, an
  // empty digest and an empty description.
  const LexiconSource fresh;
  const LexiconSource& source = options->Lexicon ? *options->Lexicon : fresh;
  const ::kiv::Lexicon& lexicon = source.Words();
  const Catalogue catalogue = Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
  const HostVocabulary& vocabulary = options->Vocabulary != nullptr ? *options->Vocabulary : HostVocabulary::Shared();
  // The search builds each rung's table with the same catalogue, lexicon and vocabulary as the
  // library below. Passing lexicon.IsEmpty() lets the ladder report that the lexicon was absent.
  result.Ladder = Vocabulary::SearchWith(catalogue, options->Probes, lexicon.IsEmpty(), source.Sha256,
                                         options->Threads, &vocabulary, [&](Rung rung) {
                                           return Vocabulary::TermsAt(&catalogue, rung, &lexicon, &vocabulary);
                                         });
  // A given rung overrides the search. Otherwise the chosen rung's name is parsed, and a name that
  // does not parse gives L0.
  const Rung rung = options->Rung ? *options->Rung : RungNamed(result.Ladder.Chosen).value_or(Rung::L0);
  result.Library = Extractor::BuildIntents(model.Tools, model.Agents, model.CommonTools, rung, &lexicon,
                                           source.Sha256, &vocabulary);
  result.Document = Extractor::Serialise(result.Library);

  const std::vector<IntentRecord>& intents = *result.Library.Intents;
  const std::size_t derived = catalogue.AxesDerivedFor.size();
  // Declared is clamped at zero, so more derived axes than tools cannot wrap around; 5 tools with
  // 2 derived reads "3/2".
  const std::size_t declared = catalogue.Tools.size() - std::min(derived, catalogue.Tools.size());
  std::string axes = std::to_string(declared) + "/" + std::to_string(derived);
  if (!catalogue.Tools.empty() && declared == 0) {
    axes += "   (every tool: the model carries no axes and wants regenerating)";
  }
  result.Say(Labelled("axes declared / derived", axes));
  std::size_t ambiguous = 0;
  std::size_t needless = 0;
  // An intent counts as ambiguous only with a non-empty AmbiguousWith, and as needless when
  // RequiredEntities is absent or empty.
  for (const IntentRecord& intent : intents) {
    if (intent.AmbiguousWith && !intent.AmbiguousWith->empty()) ++ambiguous;
    if (!intent.RequiredEntities || intent.RequiredEntities->empty()) ++needless;
  }
  result.Say(Labelled("intents", std::to_string(intents.size())));
  result.Say(Labelled("with an ambiguity set", std::to_string(ambiguous)));
  result.Say(Labelled("requiring no entity", std::to_string(needless)));
  result.Say(Labelled("lexicon", source.Description));
  for (std::string& line : RenderLadder(&result.Ladder)) result.Say(std::move(line));

  // The counts and ladder lines have already been said, so the refusal comes after the full
  // report.
  if (intents.empty()) {
    result.Refuse(
        "the model carries no tools, so the intent library is empty and a router generated from it can reach "
        "nothing.");
  }
  // A single tool needing no entity is not noted, because only two or more can fail to be
  // separated by the needs axis.
  if (needless >= 2) {
    result.Note(std::to_string(needless) +
                " tools require no entity, so the needs axis separates none of them and their action and object "
                "carry the whole relation");
  }
  return result;
}

LexiconResult Lexicon(const LexiconOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the lexicon options are missing");
  LexiconResult result;
  // Errors from reading WordNet pass out of Build unchanged.
  std::shared_ptr<const ::kiv::Lexicon> built = LexiconBuilder::Build(options->WordNetPath, options->Progress);
  result.Document = LexiconBuilder::Serialise(built.get());
  // The digest is taken over the serialised document, not over the WordNet input, so it matches
  // the file that the document becomes.
  result.Sha256 = LexiconBuilder::Sha256(result.Document);
  result.Notice = LexiconBuilder::Notice();
  result.Say(LexiconLine("derivational links", std::to_string(built->Derivation().size()) + " words"));
  result.Say(LexiconLine("verb synsets", std::to_string(built->SynsetVerbs().size())));
  result.Say(LexiconLine("verbs with synonyms", std::to_string(built->VerbSynsets().size())));
  result.Say(LexiconLine("noun synsets", std::to_string(built->SynsetNouns().size())));
  result.Say(LexiconLine("nouns with synonyms", std::to_string(built->NounSynsets().size())));
  result.Say(LexiconLine("irregular forms", std::to_string(built->VerbForms().size())));
  result.Say(LexiconLine("sha256", result.Sha256));
  // The refusal is added, but the result still carries the built lexicon, its document and its
  // digest.
  if (built->IsEmpty()) {
    result.Refuse(options->WordNetPath +
                  " yielded no derivational link and no verb synset. It is not an Open English WordNet WN-LMF file, "
                  "and a lexicon built from it would load cleanly and admit nothing above L1.");
  }
  result.Lexicon = std::move(built);
  return result;
}

}  // namespace Verbs
}  // namespace kiv
