// What the verbs that generate a router table read for it: the probe file
// and the route options over a catalogue read by the verb. `kiv intents`,
// `kiv route` and the route check of `kiv vocabulary gate` share them.
#ifndef KIV_CLI_ROUTE_INPUTS_H
#define KIV_CLI_ROUTE_INPUTS_H

#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/router/route.h"

namespace kiv_cli {

// The probes of the file at `path`; none when the path is empty. A path
// that names no regular file is refused (kiv::Error, kInputOutput), and a
// file that is not a probe file is refused naming --probes and the file.
std::vector<kiv::Probe> Probes(const std::string& path);

// The options of a router table over the catalogue `model` was read from
// (`catalogue_text`, its file's bytes, gives the catalogue digest), with the
// lexicon and its digest and the probes of the file at `probes`. The
// vocabulary stays the English default and the generator version
// "0.0.0-local".
kiv::RouteOptions RouteOptionsOf(const kiv::ExtractedModel& model, std::string_view catalogue_text,
                                 const kiv::LexiconSource& lexicon, const std::string& probes);

}  // namespace kiv_cli

#endif  // KIV_CLI_ROUTE_INPUTS_H
