// `kiv vocabulary draft --catalogue F [--client F] [--lexicon F] [--out F]`:
// drafts the client vocabulary a catalogue needs from a lexicon. Each
// tool's reading comes from its "read_only" member in the catalogue (absent
// or null: unstated). The draft goes to --out (standard output without it),
// written beside the target and renamed into place only on success; the
// review report goes to standard error, one line each.
// Exit status: kExitOk when drafted, kExitRefused with the library's message
// (nothing written), kExitUsage for a bad command line, a file that cannot
// be read (a --lexicon naming no file among them) or is not JSON, or an
// output that cannot be written.
#ifdef KIV_HAVE_PLAN
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/lexicon_option.h"
#include "cli/options.h"
#include "cli/verb_files.h"
#include "cli/verbs.h"
#include "plan/authoring/vocabulary_draft.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"

namespace kiv_cli {

int run_vocabulary_draft(std::span<char* const> arguments) {
  std::string catalogue_path, client_path, lexicon_path, out;
  bool lexicon_given = false;
  const std::vector<Flag> flags = {
      {"catalogue", Into(catalogue_path)},
      {"client", Into(client_path)},
      {"lexicon", [&](std::string value) { lexicon_path = std::move(value), lexicon_given = true; }},
      {"out", Into(out)}};
  if (!Parse("vocabulary draft", arguments, flags)) return Usage("vocabulary");
  if (catalogue_path.empty()) return Missing("vocabulary draft", "--catalogue");
  VerbFiles files("vocabulary draft");
  files.Input("--catalogue", catalogue_path)
      .Input("--client", client_path)
      .Input("--lexicon", lexicon_path)
      .DefaultLexicon(lexicon_path)
      .Output("--out", out);
  if (out.empty()) files.StandardOutput();
  if (!files.Distinct()) return kExitUsage;
  return Guarded("vocabulary draft", [&] {
    const kiv::ExtractedModel model = ReadCatalogue("--catalogue", catalogue_path).Model;
    const kiv::Catalogue catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    kiv::VocabularyDraft::ReadingFlags reading;
    if (model.Tools)
      for (const kiv::ToolRecord& tool : *model.Tools)
        if (tool.Name) reading[*tool.Name] = tool.ReadOnly;
    std::optional<std::string> client;
    if (!client_path.empty()) client = ReadJsonInput("--client", client_path);
    const kiv::LexiconSource lexicon =
        LexiconFor("--lexicon", lexicon_given ? std::optional<std::string>(lexicon_path) : std::nullopt);
    const kiv::VocabularyDraft draft = kiv::VocabularyDraft::Derive(
        &catalogue, &reading, &lexicon.Words(),
        client ? std::optional<std::string_view>(*client) : std::nullopt);
    Emit(out, draft.Json);
    for (const std::string& line : draft.Report) std::fprintf(stderr, "%s\n", kiv::ShownOnOneLine(line).c_str());
    return kExitOk;
  });
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
