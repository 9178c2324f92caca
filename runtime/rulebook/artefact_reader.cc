// Reads a compiled rulebook document into an `artefact`, checking the members
// in the format's fixed order and stopping at the first fault.
#include <cmath>
#include <string>
#include <utility>

#include "runtime/json/call_arena.h"
#include "runtime/rulebook/artefact.h"
#include "runtime/rulebook/rounded_integer.h"
#include "runtime/rulebook/version_window.h"

namespace brenmoor {
namespace {

// These predicates are passed as plain function pointers to member_reader::require, which calls
// one on the found member to decide whether it has the expected kind.
bool is_object(const json_value& value) { return value.kind == json_kind::object; }
bool is_array(const json_value& value) { return value.kind == json_kind::array; }
bool is_string(const json_value& value) { return value.kind == json_kind::string; }
bool is_number(const json_value& value) { return value.kind == json_kind::number; }
bool is_boolean(const json_value& value) { return value.kind == json_kind::boolean; }

// Wraps a member name in double quotes for messages, so a missing "gates" reads `the netlist has
// no "gates"`. Reserving size plus two covers the name and both quote marks.
std::string quoted(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text += '"';
  text += name;
  text += '"';
  return text;
}

// Marks a place that has no position. text() then prints only its label, as in "the artefact",
// rather than "gate 4".
constexpr std::size_t no_index = static_cast<std::size_t>(-1);

// Where a value sits in the document, as messages name it ("route 2, path 0,
// escape 0"). The text is built only when a check fails, so reading a large
// artefact cleanly spends nothing on message text.
struct place {
  // Each place points at the place that encloses it. A child is built on the caller's stack and
  // passed down, so its parent always outlives it while it is in use.
  const place* parent = nullptr;
  std::string_view label;
  std::size_t index = no_index;

  // Builds the text from the outermost place inwards. For example, {&{nullptr,"route",2}, "path",
  // 0} gives "route 2" and then "route 2, path 0". Only failing checks call this, which is why the
  // recursion costs nothing on a clean read.
  std::string text() const {
    std::string out = parent == nullptr ? std::string() : parent->text() + ", ";
    out += label;
    if (index != no_index) out += " " + std::to_string(index);
    return out;
  }
};

// Fixed places with no index, used for top-level members and for elements whose messages don't
// carry a position, such as source digests and inapplicable entries.
constexpr place top{nullptr, "the artefact"};
constexpr place source_digest_place{nullptr, "a source digest"};
constexpr place netlist_place{nullptr, "the netlist"};
constexpr place inapplicable_place{nullptr, "an inapplicable entry"};

// The typed member getters. Each reports a missing member as
// `<place> has no "<member>"` and a mistyped one as `<place>: "<member>" is
// not a <kind>`, and leaves the message untouched on success.
class member_reader {
 public:
  // Holds a reference to the caller's message string, so that string must outlive the reader.
  // Every failure writes into it.
  explicit member_reader(std::string& message) : message_(message) {}

  // Always returns false, so a check can end with `return get_.fail(...)` and the false result
  // passes up through the caller's && chain.
  bool fail(std::string text) {
    message_ = std::move(text);
    return false;
  }

  // Returns null after setting the message in two cases: the member is absent, or has_kind rejects
  // it. kind_name carries its article ("a string", "an array"), so the message reads naturally. A
  // non-null result is always of the requested kind.
  const json_value* require(const json_value& object, std::string_view member,
                            const place& at, bool (*has_kind)(const json_value&),
                            std::string_view kind_name) {
    const json_value* found = find_member(object, member);
    if (found == nullptr) {
      fail(at.text() + " has no " + quoted(member));
      return nullptr;
    }
    if (!has_kind(*found)) {
      fail(at.text() + ": " + quoted(member) + " is not " + std::string(kind_name));
      return nullptr;
    }
    return found;
  }

  bool require_string(const json_value& object, std::string_view member, const place& at,
                      std::string& out) {
    const json_value* found = require(object, member, at, is_string, "a string");
    if (found == nullptr) return false;
    out = found->string;
    return true;
  }

  // Converts the JSON number with rounded_int32, rounding half away from zero as the format
  // requires, so 2.5 is stored as 3. A number whose rounded value does not fit, or is not finite,
  // gets its own message and leaves `out` unchanged.
  bool require_number(const json_value& object, std::string_view member, const place& at,
                      std::int32_t& out) {
    const json_value* found = require(object, member, at, is_number, "a number");
    if (found == nullptr) return false;
    const auto rounded = rounded_int32(found->number);
    if (!rounded) {
      return fail(at.text() + ": " + quoted(member) +
                  " is outside the 32-bit integer range");
    }
    out = *rounded;
    return true;
  }

  bool require_boolean(const json_value& object, std::string_view member, const place& at,
                       bool& out) {
    const json_value* found = require(object, member, at, is_boolean, "a boolean");
    if (found == nullptr) return false;
    out = found->boolean;
    return true;
  }

  // Returns the array itself rather than copying its elements, so each section walks the elements
  // and reports each bad element with its index.
  const json_value* require_array(const json_value& object, std::string_view member,
                                  const place& at) {
    return require(object, member, at, is_array, "an array");
  }

 private:
  std::string& message_;
};

// Fills `out_` section by section. read_artefact_value hands it a fresh local artefact, so a read
// that stops halfway leaves only that local half-filled.
class artefact_reader {
 public:
  artefact_reader(artefact& out, std::string& message) : out_(out), get_(message) {}

  // The && chain stops at the first failing section, and that section's message is the one
  // reported. The order matters for two reasons. read_header must come before read_sources, which
  // falls back on policy_file and policy_sha256. read_gates must come before symbols and sites,
  // whose wire checks measure out_.gates.
  bool read(const json_value& document) {
    if (!is_object(document)) return get_.fail("the artefact is not a JSON object");
    return read_header(document) && read_sources(document) && read_counts(document) &&
           read_gates(document) && read_symbols(document) && read_sites(document) &&
           read_triggers(document) && read_inapplicable(document) && read_routes(document);
  }

 private:
  // The version is checked before any other header member, so an artefact outside the window is
  // refused for its version even if later members are missing. A version below the window gets
  // advice to re-emit the artefact. A version above the window, or one that place_in_window cannot
  // read, gets the "reader is behind" message.
  bool read_header(const json_value& document) {
    if (!get_.require_string(document, "ir_version", top, out_.ir_version)) return false;
    const std::string& version = out_.ir_version;
    switch (place_in_window(version, artefact_version_minimum, artefact_version_maximum)) {
      case window_place::inside:
        break;
      case window_place::below:
        return get_.fail("the artefact is version " + version +
                         ", below this reader's window [1.0.0, 1.1.x]; re-emit it with "
                         "translator 1.0.0 or later");
      case window_place::above:
      case window_place::unreadable:
        return get_.fail("the artefact is version " + version +
                         ", outside this reader's window [1.0.0, 1.1.x]; the reader is behind "
                         "the translator that wrote it");
    }
    if (!get_.require_string(document, "translator_version", top, out_.translator_version) ||
        !get_.require_string(document, "policy_file", top, out_.policy_file) ||
        !get_.require_string(document, "policy_sha256", top, out_.policy_sha256)) {
      return false;
    }
    // source_kind is optional. When it is absent, out_.source_kind keeps the struct default,
    // colang. A non-string value is reported with the same "does not know" wording, using the
    // placeholder '(not a string)'.
    if (const json_value* kind = find_member(document, "source_kind")) {
      if (!is_string(*kind)) {
        return get_.fail(
            "the artefact declares a source_kind this reader does not know: '(not a string)'");
      }
      if (!parse_source_kind(kind->string, out_.source_kind)) {
        return get_.fail("the artefact declares a source_kind this reader does not know: '" +
                         std::string(kind->string) + "'");
      }
    }
    return true;
  }

  // If source_digests is absent, one digest is made from the header's policy file and hash, so
  // sources is never empty on that path. If it is present but an empty array, the read fails: the
  // fallback applies only when the member is missing.
  bool read_sources(const json_value& document) {
    const json_value* digests = find_member(document, "source_digests");
    if (digests == nullptr) {
      out_.sources.push_back({out_.policy_file, out_.policy_sha256});
      return true;
    }
    if (!is_array(*digests)) return get_.fail("the artefact's source_digests is not a list");
    for (const json_value& element : digests->elements) {
      source_digest digest;
      if (!get_.require_string(element, "name", source_digest_place, digest.name) ||
          !get_.require_string(element, "sha256", source_digest_place, digest.sha256)) {
        return false;
      }
      out_.sources.push_back(std::move(digest));
    }
    if (out_.sources.empty()) {
      return get_.fail(
          "the artefact names no source, so nothing binds it to what it was written from");
    }
    return true;
  }

  // parse_diagnostics is compared after rounding, so any value that rounds to zero is accepted as
  // zero diagnostics.
  bool read_counts(const json_value& document) {
    std::int32_t diagnostics = 0;
    if (!get_.require_number(document, "parse_diagnostics", top, diagnostics)) return false;
    if (diagnostics != 0) {
      return get_.fail("the artefact declares " + std::to_string(diagnostics) +
                       " parse diagnostic(s); it was written from a policy that was not fully "
                       "read");
    }
    const json_value* depths = get_.require_array(document, "unroll_depth", top);
    if (depths == nullptr) return false;
    for (std::size_t j = 0; j < depths->elements.size(); ++j) {
      const json_value& depth = depths->elements[j];
      // Array elements have no member name, so their messages name the position instead, such as
      // "unroll depth 3 is not a number".
      if (!is_number(depth)) {
        return get_.fail(place{nullptr, "unroll depth", j}.text() + " is not a number");
      }
      const auto rounded = rounded_int32(depth.number);
      if (!rounded) {
        return get_.fail(place{nullptr, "unroll depth", j}.text() +
                         " is outside the 32-bit integer range");
      }
      out_.unroll_depth.push_back(*rounded);
    }
    // session_steps is optional, and 0 is kept when it is absent. The sign test uses std::round,
    // which rounds half away from zero. So -0.4 rounds to -0, passes (since -0 < 0 is false) and
    // is stored as 0, while -0.5 rounds to -1 and is refused.
    if (const json_value* steps = find_member(document, "session_steps")) {
      constexpr std::string_view negative =
          "the artefact's session_steps is not a non-negative number";
      if (!is_number(*steps) || std::round(steps->number) < 0) {
        return get_.fail(std::string(negative));
      }
      const auto rounded = rounded_int32(steps->number);
      if (!rounded) {
        return get_.fail("the artefact's session_steps is outside the 32-bit integer range");
      }
      out_.session_steps = *rounded;
    }
    return true;
  }

  bool read_gates(const json_value& document) {
    const json_value* netlist = find_member(document, "netlist");
    // A missing netlist and a netlist that is not an object produce the same message.
    if (netlist == nullptr || !is_object(*netlist)) {
      return get_.fail("the artefact has no \"netlist\" object");
    }
    const json_value* gates = get_.require_array(*netlist, "gates", netlist_place);
    if (gates == nullptr) return false;
    for (std::size_t j = 0; j < gates->elements.size(); ++j) {
      const json_value& element = gates->elements[j];
      const place at{nullptr, "gate", j};
      if (!is_object(element)) return get_.fail(at.text() + " is not an object");
      artefact_gate gate;
      std::string type;
      if (!get_.require_number(element, "id", at, gate.id) ||
          !get_.require_string(element, "type", at, type) ||
          !get_.require_number(element, "in1", at, gate.in1) ||
          !get_.require_number(element, "in2", at, gate.in2) ||
          !get_.require_boolean(element, "protected", at, gate.is_protected)) {
        return false;
      }
      // A gate's id must equal its position, so a wire number can index out_.gates directly. The
      // negative test comes first, so the cast to size_t only ever sees a non-negative id.
      if (gate.id < 0 || static_cast<std::size_t>(gate.id) != j) {
        return get_.fail(at.text() + " declares id " + std::to_string(gate.id) +
                         ", which is not its position");
      }
      // The type word is checked only after every member has been read, so a missing or mistyped
      // member is reported before an unknown type.
      if (!parse_gate_type(type, gate.type)) {
        return get_.fail(at.text() + " has unknown type \"" + type + "\"");
      }
      out_.gates.push_back(gate);
    }
    return true;
  }

  // Valid wires run from 0 to one less than the gate count; with 3 gates, wires 0, 1 and 2 exist.
  // The check depends on read_gates having already filled out_.gates.
  bool wire_exists(std::int32_t wire) const {
    return wire >= 0 && static_cast<std::size_t>(wire) < out_.gates.size();
  }

  bool read_symbols(const json_value& document) {
    const json_value* symbols = get_.require_array(document, "symbols", top);
    if (symbols == nullptr) return false;
    for (std::size_t k = 0; k < symbols->elements.size(); ++k) {
      const json_value& element = symbols->elements[k];
      const place at{nullptr, "symbol", k};
      if (!is_object(element)) return get_.fail(at.text() + " is not an object");
      artefact_symbol symbol;
      std::string kind;
      if (!get_.require_number(element, "wire", at, symbol.wire) ||
          !get_.require_string(element, "kind", at, kind) ||
          !get_.require_string(element, "name", at, symbol.name) ||
          !get_.require_boolean(element, "executable", at, symbol.executable)) {
        return false;
      }
      // The kind word is checked before the wire, so a symbol with both faults is reported for its
      // kind.
      if (!parse_symbol_kind(kind, symbol.kind)) {
        return get_.fail(at.text() + " has unknown kind \"" + kind + "\"");
      }
      if (!wire_exists(symbol.wire)) {
        return get_.fail(at.text() + " names wire " + std::to_string(symbol.wire) +
                         ", which the netlist does not have");
      }
      out_.symbols.push_back(std::move(symbol));
    }
    return true;
  }

  bool read_sites(const json_value& document) {
    const json_value* sites = get_.require_array(document, "sites", top);
    if (sites == nullptr) return false;
    for (std::size_t l = 0; l < sites->elements.size(); ++l) {
      const json_value& element = sites->elements[l];
      const place at{nullptr, "site", l};
      if (!is_object(element)) return get_.fail(at.text() + " is not an object");
      artefact_site site;
      if (!get_.require_number(element, "wire", at, site.wire) ||
          !get_.require_string(element, "file", at, site.file) ||
          !get_.require_number(element, "line", at, site.line) ||
          !get_.require_string(element, "flow", at, site.flow)) {
        return false;
      }
      // Sites are checked against the netlist the same way symbols are. A line number is only
      // rounded, not range-checked.
      if (!wire_exists(site.wire)) {
        return get_.fail(at.text() + " names wire " + std::to_string(site.wire) +
                         ", which the netlist does not have");
      }
      out_.sites.push_back(std::move(site));
    }
    return true;
  }

  bool read_triggers(const json_value& document) {
    const json_value* triggers = get_.require_array(document, "triggers", top);
    if (triggers == nullptr) return false;
    for (std::size_t m = 0; m < triggers->elements.size(); ++m) {
      const json_value& element = triggers->elements[m];
      const place at{nullptr, "trigger", m};
      if (!is_object(element)) return get_.fail(at.text() + " is not an object");
      artefact_trigger trigger;
      if (!get_.require_string(element, "flow", at, trigger.flow) ||
          !get_.require_string(element, "intent", at, trigger.intent)) {
        return false;
      }
      out_.triggers.push_back(std::move(trigger));
    }
    return true;
  }

  // An absent or non-array "inapplicable" is read as no entries, not as a fault. Only "obligation"
  // is required. "over" and "condition" are read with the empty string as their fallback.
  bool read_inapplicable(const json_value& document) {
    const json_value* entries = find_member(document, "inapplicable");
    if (entries == nullptr || !is_array(*entries)) return true;
    for (const json_value& element : entries->elements) {
      inapplicable_entry entry;
      if (!get_.require_string(element, "obligation", inapplicable_place, entry.obligation)) {
        return false;
      }
      entry.over = string_member(element, "over", "");
      entry.condition_text = string_member(element, "condition", "");
      out_.inapplicable.push_back(std::move(entry));
    }
    return true;
  }

  // Literal places nest under the term's place, so a message can read "route 2, path 0, escape 1,
  // term 0, literal 3". An empty literal list gives a term that always holds.
  bool read_term(const json_value& value, const place& at, condition_term& out) {
    if (!is_object(value)) return get_.fail(at.text() + " is not an object");
    const json_value* literals = get_.require_array(value, "literals", at);
    if (literals == nullptr) return false;
    out.reserve(literals->elements.size());
    for (std::size_t k = 0; k < literals->elements.size(); ++k) {
      const json_value& element = literals->elements[k];
      const place literal_at{&at, "literal", k};
      if (!is_object(element)) return get_.fail(literal_at.text() + " is not an object");
      condition_literal literal;
      if (!get_.require_string(element, "name", literal_at, literal.name) ||
          !get_.require_boolean(element, "positive", literal_at, literal.positive)) {
        return false;
      }
      out.push_back(std::move(literal));
    }
    return true;
  }

  // The terms are sized up front and then filled in place. An empty array gives a condition with
  // no terms, which never holds.
  bool read_condition(const json_value& value, const place& at, condition& out) {
    if (!is_array(value)) return get_.fail(at.text() + " is not an array");
    out.resize(value.elements.size());
    for (std::size_t t = 0; t < value.elements.size(); ++t) {
      if (!read_term(value.elements[t], place{&at, "term", t}, out[t])) return false;
    }
    return true;
  }

  bool read_route_path(const json_value& element, const place& at, route_path& path) {
    if (!is_object(element)) return get_.fail(at.text() + " is not an object");
    if (!get_.require_string(element, "flow", at, path.flow) ||
        !get_.require_number(element, "line", at, path.line) ||
        !get_.require_boolean(element, "exact", at, path.exact)) {
      return false;
    }
    // "enclosing" is looked up without a type check. read_condition does the array check itself
    // and names the place as "…, enclosing".
    const json_value* enclosing = find_member(element, "enclosing");
    if (enclosing == nullptr) return get_.fail(at.text() + " has no \"enclosing\"");
    if (!read_condition(*enclosing, place{&at, "enclosing"}, path.enclosing)) return false;
    const json_value* escapes = get_.require_array(element, "escapes", at);
    if (escapes == nullptr) return false;
    // Each escape is a whole condition in the same term-and-literal shape as "enclosing", and each
    // is read under its own "escape q" place.
    path.escapes.resize(escapes->elements.size());
    for (std::size_t q = 0; q < escapes->elements.size(); ++q) {
      if (!read_condition(escapes->elements[q], place{&at, "escape", q}, path.escapes[q])) {
        return false;
      }
    }
    return true;
  }

  bool read_route(const json_value& element, const place& at, artefact_route& route) {
    if (!is_object(element)) return get_.fail(at.text() + " is not an object");
    if (!get_.require_string(element, "action", at, route.action)) return false;
    const json_value* flows = get_.require_array(element, "flows", at);
    if (flows == nullptr) return false;
    for (std::size_t i = 0; i < flows->elements.size(); ++i) {
      // Flows are bare strings with no member name, so a fault names the flow's position within
      // the route instead.
      if (!is_string(flows->elements[i])) {
        return get_.fail(place{&at, "flow", i}.text() + " is not a string");
      }
      route.flows.emplace_back(flows->elements[i].string);
    }
    const json_value* sites = get_.require_array(element, "sites", at);
    if (sites == nullptr) return false;
    route.sites.resize(sites->elements.size());
    for (std::size_t i = 0; i < sites->elements.size(); ++i) {
      const json_value& site_value = sites->elements[i];
      const place site_at{&at, "site", i};
      if (!is_object(site_value)) return get_.fail(site_at.text() + " is not an object");
      route_site& site = route.sites[i];
      if (!get_.require_string(site_value, "flow", site_at, site.flow) ||
          !get_.require_number(site_value, "line", site_at, site.line) ||
          !get_.require_number(site_value, "indent", site_at, site.indent)) {
        return false;
      }
    }
    const json_value* paths = get_.require_array(element, "paths", at);
    if (paths == nullptr) return false;
    route.paths.resize(paths->elements.size());
    for (std::size_t i = 0; i < paths->elements.size(); ++i) {
      if (!read_route_path(paths->elements[i], place{&at, "path", i}, route.paths[i])) {
        return false;
      }
    }
    // The count check runs only after both lists have been read in full. A fault inside any site
    // or path is therefore reported before a length mismatch. Passing this check is what lets the
    // i-th site and i-th path be paired.
    if (route.sites.size() != route.paths.size()) {
      return get_.fail(at.text() + " has " + std::to_string(route.sites.size()) +
                       " site(s) and " + std::to_string(route.paths.size()) +
                       " path(s); one route is one of each");
    }
    return true;
  }

  // Routes are read last, so every earlier section has already passed. The vector is sized first,
  // and each route is read directly into its slot.
  bool read_routes(const json_value& document) {
    const json_value* routes = get_.require_array(document, "routes", top);
    if (routes == nullptr) return false;
    out_.routes.resize(routes->elements.size());
    for (std::size_t n = 0; n < routes->elements.size(); ++n) {
      if (!read_route(routes->elements[n], place{nullptr, "route", n}, out_.routes[n])) {
        return false;
      }
    }
    return true;
  }

  // A reference to the caller's scratch artefact. It is never `out` itself, which
  // read_artefact_value assigns only after a full read.
  artefact& out_;
  member_reader get_;
};

}  // namespace

// The message is cleared before the read starts, so on success it is empty. On failure it holds
// only the first fault. `out` is assigned only when every check has passed, which is what leaves
// it untouched on failure.
bool read_artefact_value(const json_value& document, artefact& out, std::string& message) {
  message.clear();
  artefact built;
  if (!artefact_reader(built, message).read(document)) return false;
  out = std::move(built);
  return true;
}

// The parsed document lives in the arena and is released when this function returns. So
// read_artefact_value must finish here. The artefact keeps its own std::string copies, so nothing
// in it points into the arena or the text.
bool parse_artefact_text(std::string_view text, artefact& out, std::string& message) {
  message.clear();
  // The document is read for the artefact only, so it borrows from the text
  // and an arena released when it has been read.
  call_arena arena;
  std::string error;
  const json_value* document = arena.read(text, error);
  if (document == nullptr) {
    // The JSON reader's own error text is kept after a prefix, so a syntax fault reads differently
    // from a format fault.
    message = "the artefact is not readable JSON: " + error;
    return false;
  }
  return read_artefact_value(*document, out, message);
}

// The entry point for raw text, with the same contract as parse_artefact_text.
bool read_artefact(std::string_view text, artefact& out, std::string& message) {
  return parse_artefact_text(text, out, message);
}

}  // namespace brenmoor
