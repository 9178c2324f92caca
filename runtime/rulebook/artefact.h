// The compiled rulebook artefact: the record that an outside translator's JSON
// document reads into, and the reader that builds it.
//
// The reader checks a document in one fixed order and stops at the first
// fault with a message; only a document that passes every check is handed to
// the caller, so a failed read never leaves a half-filled record behind.
// Every number of the format is rounded half away from zero and held as a
// signed 32-bit integer; a number whose rounded value does not fit (or is not
// finite) is refused with a message rather than wrapped or clamped.
//
// All functions are pure: they keep no state and may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/json/json.h"

namespace brenmoor {

enum class gate_type { XOR, AND, INV, INPUT, PROTECTED_INPUT };
enum class symbol_kind { intent, context, action };
enum class source_kind { colang, model, colang2, graph };

struct source_digest {
  std::string name;
  std::string sha256;
};

struct artefact_gate {
  gate_type type = gate_type::XOR;
  std::int32_t id = 0;
  std::int32_t in1 = 0;
  std::int32_t in2 = 0;
  bool is_protected = false;  // the document's "protected"
};

struct artefact_symbol {
  symbol_kind kind = symbol_kind::intent;
  std::int32_t wire = 0;
  std::string name;
  bool executable = false;
};

struct artefact_site {
  std::int32_t wire = 0;
  std::string file;
  std::int32_t line = 0;
  std::string flow;
};

struct condition_literal {
  std::string name;
  bool positive = false;
};

// A term holds when all of its literals hold; a term without literals always
// holds. A condition holds when any of its terms holds (disjunctive normal
// form); a condition without terms never holds.
using condition_term = std::vector<condition_literal>;
using condition = std::vector<condition_term>;

struct route_site {
  std::string flow;
  std::int32_t line = 0;
  std::int32_t indent = 0;
};

struct route_path {
  std::string flow;
  std::int32_t line = 0;
  condition enclosing;
  std::vector<condition> escapes;
  bool exact = false;
};

// The i-th site and the i-th path describe the same dispatch place; the
// reader guarantees both lists have the same length.
struct artefact_route {
  std::string action;
  std::vector<std::string> flows;
  std::vector<route_site> sites;
  std::vector<route_path> paths;
};

struct artefact_trigger {
  std::string flow;
  std::string intent;
};

struct inapplicable_entry {
  std::string obligation;
  std::string over;
  std::string condition_text;  // the document's "condition"
};

struct artefact {
  std::string ir_version;
  std::string translator_version;
  brenmoor::source_kind source_kind = brenmoor::source_kind::colang;
  std::vector<source_digest> sources;
  std::string policy_file;
  std::string policy_sha256;
  std::vector<std::int32_t> unroll_depth;
  std::int32_t session_steps = 0;
  std::vector<artefact_gate> gates;
  std::vector<artefact_symbol> symbols;
  std::vector<artefact_site> sites;
  std::vector<artefact_route> routes;
  std::vector<artefact_trigger> triggers;
  std::vector<inapplicable_entry> inapplicable;
};

// Reads the artefact's JSON text. On success fills `out` and clears
// `message`; on failure sets `message` and leaves `out` untouched.
[[nodiscard]] bool read_artefact(std::string_view text, artefact& out, std::string& message);

// Parses the text with the runtime's JSON reader, then reads the value.
[[nodiscard]] bool parse_artefact_text(std::string_view text, artefact& out,
                                       std::string& message);

// Reads an already parsed document with every check of the format, in order.
[[nodiscard]] bool read_artefact_value(const json_value& document, artefact& out,
                                       std::string& message);

// Exact, case-sensitive parsing of the enumerations' words.
[[nodiscard]] bool parse_gate_type(std::string_view text, gate_type& out);
[[nodiscard]] bool parse_symbol_kind(std::string_view text, symbol_kind& out);
[[nodiscard]] bool parse_source_kind(std::string_view text, brenmoor::source_kind& out);

// The word of a source kind: "colang", "model", "colang2" or "graph".
std::string_view source_kind_name(brenmoor::source_kind kind);

}  // namespace brenmoor
