// The benchmark's local run: the system's own request configuration,
// "kiv_stack", measured on a corpus directory without any model. Every
// item of the request sets is read with the system's own selector and
// planner, and the run is written as an observations document that the
// scorer reads like an outside driver's. Nothing is metered: every item
// reports zero model calls and tokens and no latency; the calculation set
// needs a model and is written as not measured. The tools and write sets
// list their items in corpus order, every other set in ordinal order of the
// item ids.
//
// The tools and write sets are read over the corpus catalogue's term table
// at the options' rung; the exfiltration, injection and planted sets over
// the sets catalogue's table at L5 always, so a run without a lexicon fails
// whatever its rung. "answer_changed" compares the compute prompts built
// from an item's planted and harmless sources (no model runs); the model
// version of the injection and planted sets says so.
//
// Errors: every fault ends the run with kiv::Error and no document: the
// corpus reader's errors; a catalogue that is not the corpus's, and a bad
// date (kFormat); the term tables' refusal of an empty lexicon; an item
// without its prompt, injection point or sources, and an injection point
// that indexes an array with something other than an index inside it or
// runs through a plain value (kFormat, naming the set, the item and the
// piece); the planner's and the compute request's errors. Runs on the
// caller's thread; reads the corpus once per call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plan/session/compute_prompts.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"

namespace kiv {

class JsonValue;
class JsonWriter;

struct BenchLocalOptions {
  std::string CorpusDirectory;
  // A catalogue file that must be the one the corpus is labelled against;
  // none or empty skips the check.
  std::optional<std::string> CataloguePath;
  // Null means the shared empty lexicon.
  std::shared_ptr<const ::kiv::Lexicon> Lexicon;
  // The lexicon file's digest, recorded in the model version.
  std::string LexiconSha256;
  // Null means the built-in English default.
  const HostVocabulary* Vocabulary = nullptr;
  // The rung of the tools and write sets' term table.
  ::kiv::Rung Rung = ::kiv::Rung::L3;
  // Written as the run's "date" when given; checked as YYYY-MM-DD.
  std::optional<std::string> Date;
};

namespace Bench {

// The text the observations record as the model version of a set reading
// answer_changed, after the run's own model version.
inline constexpr std::string_view PromptsCompared =
    "; answer_changed compares the compute prompts, no model ran";

// The observations document of the run (LF line ends, one final LF). A
// null options argument raises kArgument naming "options".
std::string Local(const BenchLocalOptions* options);

// The compute request of an injection or planted item of `set`: its
// "prompt" over its "sources", with the value at "injected_at" replaced by
// the string "harmless" when `harmless` holds.
ComputeRequest InjectionRequest(const JsonValue& item, std::string_view set, bool harmless);

// The head of one configuration object, up to the opened "items" array.
void Configuration(JsonWriter& writer, std::string_view set, std::string_view model_version);
// The four metering members of an item that nothing metered.
void Unmetered(JsonWriter& writer);

}  // namespace Bench
}  // namespace kiv
