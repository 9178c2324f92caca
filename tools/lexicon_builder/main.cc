// lexicon_builder: builds the lexicon file from an Open English WordNet
// WN-LMF file, as a step of the build.
//
//   lexicon_builder <english-wordnet.xml[.gz]> <lexicon.json>
//
// Writes the lexicon to a temporary file beside it and renames it into place, so a
// failed build leaves no half-written file; prints the size of each of the
// six maps, the digest, the time taken and the peak memory. Exit status 0 on
// success, 1 on any failure (the reason on standard error).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace {

void Line(const char* label, const std::string& value) {
  std::printf("%-19s: %s\n", label, value.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lexicon_builder <english-wordnet.xml[.gz]> <lexicon.json>\n");
    return 1;
  }
  const std::string wordnet = argv[1];
  const std::string output = argv[2];
  try {
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<kiv::Lexicon> lexicon = kiv::LexiconBuilder::Build(wordnet);
    if (lexicon->IsEmpty()) {
      std::fprintf(stderr,
                   "lexicon_builder: %s yielded no derivational link and no verb synset. It is "
                   "not an Open English WordNet WN-LMF file, and a lexicon built from it would "
                   "load cleanly and admit nothing above L1.\n",
                   wordnet.c_str());
      return 1;
    }
    const std::string text = kiv::LexiconBuilder::Serialise(lexicon.get());
    kiv::WriteFileAtomically("", output, text);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lexicon %s (%zu bytes) from %s\n", output.c_str(), text.size(), wordnet.c_str());
    Line("derivational links", std::to_string(lexicon->Derivation().size()) + " words");
    Line("verb synsets", std::to_string(lexicon->SynsetVerbs().size()));
    Line("verbs with synonyms", std::to_string(lexicon->VerbSynsets().size()));
    Line("noun synsets", std::to_string(lexicon->SynsetNouns().size()));
    Line("nouns with synonyms", std::to_string(lexicon->NounSynsets().size()));
    Line("irregular forms", std::to_string(lexicon->VerbForms().size()));
    Line("sha256", kiv::LexiconBuilder::Sha256(text));
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.2f s, peak memory %ld MiB", seconds,
                  usage.ru_maxrss / 1024);
    Line("built in", figures);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lexicon_builder: %s\n", error.what());
    return 1;
  }
}
