// Builders of compiled rulebook documents as JSON text, for tests, the fuzz
// seeds and the benchmark. A condition is written in a small notation:
// literals joined by "&" form a term, terms are joined by "|", a literal with
// "!" in front is negative, "T" is a term without literals and the empty
// text is a condition without terms.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brenmoor::testing {

// Wraps the text in double quotes and puts a backslash before each quote or backslash. Every other
// byte, including newlines and control bytes, is copied unchanged, so the result is valid JSON
// only for text without control bytes. Example: a"b becomes "a\"b".
inline std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Always returns at least one part. Empty text gives one empty part, and a separator at either end
// or two in a row leave empty parts. Example: "a&&b" on '&' gives "a", "", "b".
inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Empty notation means a condition without terms, written as []. Otherwise each "|" part becomes
// one term object. Example: "a&!b|T" gives
// [{"literals":[{"name":"a","positive":true},{"name":"b","positive":false}]},{"literals":[]}].
inline std::string condition_json(const std::string& notation) {
  if (notation.empty()) return "[]";
  std::string out = "[";
  const auto terms = split(notation, '|');
  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (t > 0) out += ",";
    out += "{\"literals\":[";
    // Only a term that is exactly "T" has no literals. "T&x" is read as the two literals "T" and
    // "x".
    if (terms[t] != "T") {
      const auto literals = split(terms[t], '&');
      for (std::size_t k = 0; k < literals.size(); ++k) {
        // A lone "!" gives a negative literal with an empty name. An empty piece, as from "a&&b",
        // gives a positive literal with an empty name.
        const bool negative = !literals[k].empty() && literals[k][0] == '!';
        if (k > 0) out += ",";
        out += "{\"name\":" + json_string(negative ? literals[k].substr(1) : literals[k]) +
               ",\"positive\":" + (negative ? "false" : "true") + "}";
      }
    }
    out += "]}";
  }
  return out + "]";
}

// One dispatch place of a route.
struct place {
  std::string flow;
  int line = 0;
  // In the notation of condition_json, the default "T" is one term without literals. An empty text
  // means no terms at all.
  std::string enclosing = "T";
  // Each entry is one escape condition in the same notation.
  std::vector<std::string> escapes;
  // Written as the path's "exact" flag.
  bool exact = true;
};

// Each place yields one site (flow, line, fixed indent 4) and one path (flow, line, exact,
// enclosing, escapes), so sites and paths come out in the same order. The flows list is written
// separately and need not name the places' flows.
inline std::string route_json(const std::string& action, const std::vector<std::string>& flows,
                              const std::vector<place>& places) {
  std::string sites, paths, flow_list;
  for (std::size_t i = 0; i < flows.size(); ++i) {
    flow_list += (i ? "," : "") + json_string(flows[i]);
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    const place& p = places[i];
    // std::to_string keeps the sign, so a negative line is written as, for example, -3.
    const std::string line = std::to_string(p.line);
    sites += std::string(i ? "," : "") + "{\"flow\":" + json_string(p.flow) + ",\"line\":" +
             line + ",\"indent\":4}";
    std::string escapes;
    for (std::size_t q = 0; q < p.escapes.size(); ++q) {
      escapes += (q ? "," : "") + condition_json(p.escapes[q]);
    }
    paths += std::string(i ? "," : "") + "{\"flow\":" + json_string(p.flow) + ",\"line\":" +
             line + ",\"exact\":" + (p.exact ? "true" : "false") +
             ",\"enclosing\":" + condition_json(p.enclosing) + ",\"escapes\":[" + escapes + "]}";
  }
  return "{\"action\":" + json_string(action) + ",\"flows\":[" + flow_list + "],\"sites\":[" +
         sites + "],\"paths\":[" + paths + "]}";
}

// A route of one place registered by the place's own flow.
inline std::string route_json(const std::string& action, const place& p) {
  return route_json(action, {p.flow}, {p});
}

// Every symbol built here has wire 0 and kind "action". Only the executable flag varies.
inline std::string action_symbol(const std::string& name, bool executable) {
  return "{\"wire\":0,\"kind\":\"action\",\"name\":" + json_string(name) +
         ",\"executable\":" + (executable ? "true" : "false") + "}";
}

inline std::string trigger_json(const std::string& flow, const std::string& intent) {
  return "{\"flow\":" + json_string(flow) + ",\"intent\":" + json_string(intent) + "}";
}

// Joins with commas but adds no brackets. An empty list gives empty text, so callers wrap the
// result in [].
inline std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// The members of an artefact, in document order; a member whose text is
// empty is left out.
struct artefact_members {
  // Values are raw JSON text inserted without escaping. The members with empty text here
  // (source_kind, source_digests, session_steps, inapplicable) stay out of the document until set.
  std::vector<std::pair<std::string, std::string>> members{
      {"ir_version", "\"1.0.0\""},
      {"translator_version", "\"1.0.3\""},
      {"policy_file", "\"bank_flows\""},
      {"policy_sha256", "\"0f3a\""},
      {"source_kind", ""},
      {"source_digests", ""},
      {"parse_diagnostics", "0"},
      {"unroll_depth", "[2,3]"},
      {"session_steps", ""},
      {"netlist",
       "{\"gates\":[{\"id\":0,\"type\":\"INPUT\",\"in1\":0,\"in2\":0,\"protected\":false},"
       "{\"id\":1,\"type\":\"PROTECTED_INPUT\",\"in1\":0,\"in2\":0,\"protected\":true}]}"},
      {"symbols", "[]"},
      {"sites", "[{\"wire\":0,\"file\":\"bank.co\",\"line\":3,\"flow\":\"greet\"}]"},
      {"triggers", "[]"},
      {"inapplicable", ""},
      {"routes", "[]"},
  };

  // An existing name keeps its position and only its value changes. A new name is appended at the
  // end. Setting empty text drops the member from text(). Returns *this so calls can be chained.
  artefact_members& set(const std::string& name, std::string value) {
    for (auto& member : members) {
      if (member.first == name) {
        member.second = std::move(value);
        return *this;
      }
    }
    members.emplace_back(name, std::move(value));
    return *this;
  }

  // Names go through json_string and values are copied verbatim. `first` places the commas only
  // between members that are actually written.
  std::string text() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : members) {
      if (value.empty()) continue;
      out += (first ? "" : ",") + json_string(name) + ":" + value;
      first = false;
    }
    return out + "}";
  }
};

}  // namespace brenmoor::testing
