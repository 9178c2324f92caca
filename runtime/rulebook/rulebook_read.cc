#include "runtime/rulebook/rulebook_read.h"

#include <utility>

namespace brenmoor {

bool load_rulebook(const json_value& rulebook, loaded_rulebook& out, std::string& message) {
  // The value is read as it stands rather than written out with the indenting
  // writer and parsed again: for any value the reader produced that round
  // trip is the identity (numbers are written to read back exactly, strings
  // escape every byte they need, and the value is one level shallower than the
  // request that held it), and skipping it halves the cost of a large rulebook.
  loaded_rulebook loaded;
  if (!read_artefact_value(rulebook, loaded.document, message)) return false;
  std::string code;
  if (!analyse_flows(loaded.document, loaded.flows, code, message)) {
    message = code + ": " + message;
    return false;
  }
  if (!governs_map(loaded.flows, loaded.governing, message)) return false;
  out = std::move(loaded);
  return true;
}

void run_rulebook_read(const json_value& request, json_value& result, std::string& error) {
  loaded_rulebook loaded;
  if (!load_rulebook(member_of(request, "rulebook"), loaded, error)) return;
  json_value governing = make_array();
  for (const auto& [tool, flow] : loaded.governing) {
    json_value entry = make_object();
    set_member(entry, "tool", make_string(tool));
    set_member(entry, "flow", make_string(flow));
    governing.elements.push_back(std::move(entry));
  }
  json_value answer = make_object();
  set_member(answer, "governs", std::move(governing));
  set_member(answer, "source_kind", make_string(source_kind_name(loaded.document.source_kind)));
  result = std::move(answer);
}

}  // namespace brenmoor
