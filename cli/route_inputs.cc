#ifdef KIV_HAVE_PLAN
#include "cli/route_inputs.h"

#include <filesystem>
#include <system_error>

#include "cli/verb_files.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/sha256.h"

namespace kiv_cli {

std::vector<kiv::Probe> Probes(const std::string& path) {
  std::vector<kiv::Probe> probes;
  std::error_code ignored;
  if (path.empty() || !std::filesystem::exists(path, ignored)) return probes;
  const std::string text = ReadInput("--probes", path);
  for (const kiv::Verbs::ProbeEntry& entry :
       Named("--probes", path, [&] { return kiv::Verbs::ReadProbesText(text); }, &text))
    probes.push_back(entry);
  return probes;
}

kiv::RouteOptions RouteOptionsOf(const kiv::ExtractedModel& model, std::string_view catalogue_text,
                                 const kiv::LexiconSource& lexicon, const std::string& probes) {
  kiv::RouteOptions options;
  options.Catalogue = kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
  options.Lexicon = &lexicon.Words();
  options.LexiconSha256 = lexicon.Sha256;
  options.Probes = Probes(probes);
  options.CatalogueSha256 = kiv::Sha256Hex(catalogue_text);
  return options;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
