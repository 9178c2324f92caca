// Where each tool's chain of compensations first returns to a name it has
// already met: the walk starts at the tool's compensating tool with only the
// tool's own name seen, follows each named tool's compensation (a later tool
// of one name shadowing an earlier one), and stops at an empty name or a name
// no tool has.
//
// Walking every chain in turn costs O(n^2) for a catalogue whose tools form
// one long cycle; this computes the same answers in O(n log n) by finding each
// chain's cycle once, and walks only for the rare tool shadowed by a later
// tool of the same name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brenmoor {

// `names[i]` is tool i's name and `undoers[i]` the name of the tool that
// compensates it (empty for none). The answer for tool i is the first
// repeated name of its walk, or nothing when the walk ends.
std::vector<std::optional<std::string>> compensation_cycles(
    const std::vector<std::string>& names, const std::vector<std::string>& undoers);

// The same answer for one tool by walking its chain name by name.
std::optional<std::string> walk_compensations(const std::vector<std::string>& names,
                                              const std::vector<std::string>& undoers,
                                              std::size_t tool);

}  // namespace brenmoor
