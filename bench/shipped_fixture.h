// What the benchmarks read: the lexicon the build ships and the
// 50-tool fixture catalogue, each made once per process.
#pragma once

#include <memory>
#include <string>

#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/lexicon.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv::bench_fixture {

// Where the build writes the lexicon it ships.
inline std::string ShippedPath() { return std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json"; }

inline const Lexicon& Shipped() {
  static const std::unique_ptr<Lexicon> lexicon = Lexicon::Read(ShippedPath());
  return *lexicon;
}

inline const Catalogue& FiftyTools() {
  static const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  return catalogue;
}

}  // namespace kiv::bench_fixture
