#ifdef KIV_HAVE_PLAN
#include "cli/route_inputs.h"

#include "cli/verb_files.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/sha256.h"

namespace kiv_cli {

std::vector<kiv::Probe> Probes(const std::string& path) {
  std::vector<kiv::Probe> probes;
  // A path that names no file is refused as any input that cannot be read:
  // read as no probes, a misspelt path would pass every resolve-rate check.
  if (path.empty()) return probes;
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
