// The rungs of the vocabulary ladder. A term table at a rung admits the
// words of every rung below it and more (the declared words at L0, their
// stems and spellings at L1, the lexicon family at L2, declared verb synonyms
// at L3, title words at L4, rare description words at L5). Code compares rungs
// by their values; reports, messages and files write a rung as its name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kiv {

enum class Rung { L0 = 0, L1 = 1, L2 = 2, L3 = 3, L4 = 4, L5 = 5 };

inline constexpr std::array<std::string_view, 6> kRungNames = {"L0", "L1", "L2",
                                                               "L3", "L4", "L5"};

// "L0" to "L5".
constexpr std::string_view NameOf(Rung rung) {
  return kRungNames[static_cast<std::size_t>(rung)];
}

// The rung written as `name` ("L0" to "L5", exact), or nullopt.
constexpr std::optional<Rung> RungNamed(std::string_view name) {
  for (std::size_t i = 0; i < kRungNames.size(); ++i)
    if (kRungNames[i] == name) return static_cast<Rung>(i);
  return std::nullopt;
}

}  // namespace kiv
