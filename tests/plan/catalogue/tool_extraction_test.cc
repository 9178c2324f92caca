#include "plan/catalogue/tool_extraction.h"

#include <gtest/gtest.h>

#include "plan/catalogue/catalogue_document.h"
#include "tests/plan/catalogue/extract_fixtures.h"

namespace kiv {
namespace {

using testing::Fixture;
using testing::HostSearchPaths;

TEST(ToolExtraction, Dump) {
  KIV_NEED_EXTRACT_FIXTURES();
  ExtractedModel model;
  std::vector<MarkerSighting> sightings;
  ToolMarkers markers;
  markers.Sandboxed = "SandboxedAttribute";
  markers.Custom = "HelperMarkAttribute";
  markers.ResourceUri = "NoSuchAttribute";
  model.Tools = Extractor::ReadTools(Fixture("host/Host.dll"), std::nullopt, markers, HostSearchPaths(), sightings);
  std::cout << Extractor::Serialise(model) << "\n";
}

}  // namespace
}  // namespace kiv
