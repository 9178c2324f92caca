// Resources compiled into the planning library (the built-in vocabulary text,
// the compute prompt pack, the lexicon notice). The build embeds every .json,
// .txt and .NOTICE file of this folder under its file name; nothing is read
// from disk.
#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// The whole bytes of the named resource, or nullopt when the library holds
// no resource of that name. The bytes live for the life of the process.
std::optional<std::string_view> FindResource(std::string_view name);

}  // namespace kiv
