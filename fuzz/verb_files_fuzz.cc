// Arbitrary bytes as each file the toolkit verbs read: written to a file
// through the shared writer, read back through the shared reader (the same
// bytes, or an abort), then read as a catalogue, a probe file, a lexicon, a
// custom tool templates file, a route baseline, a route report, a price
// table, ratchet cases and a ratchet baseline. Each reader either answers
// or fails with kiv::Error; any other exception escapes and is reported.
// A second write over the first must replace it whole and leave no
// temporary file beside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "plan/catalogue/custom_tool_templates.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/router/route.h"
#include "plan/catalogue/router/route_baseline.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/bench_observations.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"

namespace {

namespace fs = std::filesystem;

void Check(bool holds) {
  if (!holds) std::abort();
}

// One folder for the process, removed by nobody: libFuzzer ends with _exit.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("kiv_verb_files_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

void Reads(const std::function<void()>& read) {
  try {
    read();
  } catch (const kiv::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = (Folder() / "input.json").string();

  kiv::WriteFileAtomically("--out", path, "an earlier, longer file that the next write replaces whole");
  kiv::WriteFileAtomically("--out", path, bytes);
  Check(kiv::ReadRegularFile(path, "--in") == bytes);
  Check(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()) == 1);

  Reads([&] { (void)kiv::Verbs::ReadModelAt(path); });
  Reads([&] { (void)kiv::Verbs::ReadProbes(path); });
  Reads([&] { (void)kiv::LexiconSource::Load(path); });
  Reads([&] { (void)kiv::Extractor::ReadCustomToolTemplates(path); });
  const std::string text = kiv::ReadRegularFile(path, "--in");
  Reads([&] { (void)kiv::ReadBaseline(text); });
  Reads([&] { (void)kiv::ReadRouteReport(text); });
  Reads([&] { (void)kiv::Bench::Prices::Read(text); });
  Reads([&] { (void)kiv::Ratchet::ReadCases(text); });
  Reads([&] { (void)kiv::Ratchet::ReadBaseline(text); });
  return 0;
}
