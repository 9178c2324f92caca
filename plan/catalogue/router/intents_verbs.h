// The intents and lexicon verbs of the `kiv` tool. Intents chooses the rung
// of the vocabulary ladder at which a catalogue's tools can be told apart
// (or takes the rung it is given), derives the intent library there and
// reports how well the catalogue separates its tools. Lexicon builds the
// lexicon file from an Open English WordNet WN-LMF file and reports its
// size and digest. LexiconSource is the lexicon as the intents verb takes
// it, with the digest of the file it came from.
//
// Refusals and notes are findings of the result (verb_result.h); errors of
// the readers, the catalogue builder, the ladder search, the term table
// and the lexicon builder pass unchanged as kiv::Error, and no result is
// returned. Stateless; calls may run at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/intent_library.h"
#include "plan/catalogue/verbs/verb_result.h"
#include "plan/support/progress.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/ladder_reports.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"

namespace kiv {

struct LexiconSource {
  // The description of a source without a lexicon file.
  static constexpr std::string_view kNone = "(none; L0 and L1 need one no more than they need a network)";

  // Null means the shared empty lexicon.
  std::shared_ptr<const ::kiv::Lexicon> Lexicon;
  // Lower-case hex SHA-256 of the file's bytes; empty when none was read.
  std::string Sha256;
  std::string Description;

  const ::kiv::Lexicon& Words() const { return Lexicon ? *Lexicon : ::kiv::Lexicon::Empty(); }

  // The lexicon at `path`; with no path, "lexicon/lexicon.json" beside the
  // planning library when it exists. A path that names no file gives the
  // empty lexicon with the description kNone; a file that cannot be read
  // or is not a lexicon raises the reader's error.
  static LexiconSource Load(std::optional<std::string> path);
  // The folder the default lexicon is looked for in: "lexicon" beside the
  // planning library's shared library. When the library is linked into the
  // program, that is the installed one (from the program's folder,
  // "../lib/lexicon" as installed), or, where that holds no lexicon.json
  // and the build tree's does, the build's plan/lexicon. The current
  // directory's "lexicon" when the platform names no file.
  static std::string DefaultFolder();
};

struct IntentsOptions {
  ExtractedModel Model;
  // Null means a fresh source: the empty lexicon, no digest, no description.
  std::shared_ptr<const LexiconSource> Lexicon = std::make_shared<LexiconSource>();
  std::vector<Probe> Probes;
  // Absent means the rung the ladder search chooses.
  std::optional<::kiv::Rung> Rung;
  // Null means the shared English default.
  const HostVocabulary* Vocabulary = nullptr;
  int Threads = 1;
};

struct LexiconOptions {
  std::string WordNetPath;
  // Told the reading of WordNet (LexiconBuilder::Build); empty: nothing.
  ProgressFunction Progress;
};

struct IntentsResult : VerbResult {
  IntentLibrary Library;
  LadderReport Ladder;
};

struct LexiconResult : VerbResult {
  std::shared_ptr<const ::kiv::Lexicon> Lexicon = std::make_shared<const ::kiv::Lexicon>();
  std::string Sha256;
  std::string Notice;
};

namespace Verbs {

IntentsResult Intents(const IntentsOptions* options);
LexiconResult Lexicon(const LexiconOptions* options);

}  // namespace Verbs
}  // namespace kiv
