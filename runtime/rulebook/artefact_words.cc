// The words of the artefact's enumerations, compared exactly and
// case-sensitively.
#include <array>
#include <utility>

#include "runtime/rulebook/artefact.h"

namespace brenmoor {
namespace {

template <typename Enum, std::size_t N>
bool lookup(const std::array<std::pair<std::string_view, Enum>, N>& words, std::string_view text,
            Enum& out) {
  for (const auto& [word, value] : words) {
    if (word == text) {
      out = value;
      return true;
    }
  }
  return false;
}

constexpr std::array<std::pair<std::string_view, gate_type>, 5> gate_type_words{{
    {"XOR", gate_type::XOR},
    {"AND", gate_type::AND},
    {"INV", gate_type::INV},
    {"INPUT", gate_type::INPUT},
    {"PROTECTED_INPUT", gate_type::PROTECTED_INPUT},
}};

constexpr std::array<std::pair<std::string_view, symbol_kind>, 3> symbol_kind_words{{
    {"intent", symbol_kind::intent},
    {"context", symbol_kind::context},
    {"action", symbol_kind::action},
}};

constexpr std::array<std::pair<std::string_view, source_kind>, 4> source_kind_words{{
    {"colang", source_kind::colang},
    {"model", source_kind::model},
    {"colang2", source_kind::colang2},
    {"graph", source_kind::graph},
}};

}  // namespace

bool parse_gate_type(std::string_view text, gate_type& out) {
  return lookup(gate_type_words, text, out);
}

bool parse_symbol_kind(std::string_view text, symbol_kind& out) {
  return lookup(symbol_kind_words, text, out);
}

bool parse_source_kind(std::string_view text, source_kind& out) {
  return lookup(source_kind_words, text, out);
}

std::string_view source_kind_name(source_kind kind) {
  switch (kind) {
    case source_kind::model:
      return "model";
    case source_kind::colang2:
      return "colang2";
    case source_kind::graph:
      return "graph";
    default:
      return "colang";
  }
}

}  // namespace brenmoor
