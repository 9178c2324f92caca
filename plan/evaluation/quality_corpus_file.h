// The probe corpus file: a JSON object with the corpus's members in the
// order of ProbeCorpus ("version", "source", "provenance", "scored_by",
// "rung", "seed", "ambiguous_share", "corpus_sha256", "catalogue_sha256",
// "probes", "unprobeable", "fold", "table", "visible"), indented two spaces
// a level, lines and the file ended by a line feed. The verdict is written by
// name, "seed" with all 64 bits, the share in its shortest form that reads
// back to the same double. Write, read and write again gives the same bytes.
//
// The reader is strict: an absent member keeps its default, but a member of
// the wrong JSON kind (null included), an unknown verdict, a seed that is not
// a 64-bit integer, a share that is not a finite number and a "version" other
// than "2" are refused with kiv::Error (kFormat) whose message begins with
// the member's JSON pointer; text that is not JSON is refused (kJsonReading)
// as the JSON reader reports it. Unknown members are ignored. Pure functions;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "plan/evaluation/quality.h"

namespace kiv::Quality {

// The corpus file's text.
std::string WriteCorpus(const ProbeCorpus& corpus);

// The corpus of a corpus file's text.
ProbeCorpus ReadCorpus(std::string_view json);

}  // namespace kiv::Quality
