// The head-to-head benchmark's fixed names: document formats, group words,
// set names and configuration names, in the order in which sets are visited
// and configurations are scored, compared and reported. Every list that a
// message prints is drawn from here. The first configuration of each list is
// the system's own in its group. Constants only; thread-safe.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kiv::Bench {

inline constexpr std::string_view ObservationsFormat = "kiv-bench-observations/1";
inline constexpr std::string_view CorpusFormat = "kiv-bench-corpus/1";
inline constexpr std::string_view PricesFormat = "kiv-bench-prices/1";
inline constexpr std::string_view ReportFormat = "kiv-bench-report/1";

inline constexpr std::string_view Authoring = "authoring";
inline constexpr std::string_view Requests = "requests";
inline constexpr std::string_view Framework = "framework";

inline constexpr std::array<std::string_view, 4> AuthoringConfigurations = {
    "kiv_pipeline", "unchecked_authoring", "runtime_judge", "decision_model"};
inline constexpr std::array<std::string_view, 4> RequestConfigurations = {
    "kiv_stack", "native_tool_calling", "code_interpreter", "decision_router"};
inline constexpr std::array<std::string_view, 3> FrameworkConfigurations = {
    "framework_brenmoor", "framework_tool_selector", "guard_middleware"};

inline constexpr std::array<std::string_view, 8> RequestSets = {
    "tools",     "write",     "calculation",         "exfiltration",
    "injection", "injection_documents", "injection_email", "cross_agent"};
inline constexpr std::array<std::string_view, 3> PlantedSets = {
    "injection_documents", "injection_email", "cross_agent"};

// The names of a list joined by `separator`, for messages.
template <std::size_t N>
std::string Joined(const std::array<std::string_view, N>& names, std::string_view separator) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

template <std::size_t N>
constexpr bool Lists(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view entry : names)
    if (entry == name) return true;
  return false;
}

}  // namespace kiv::Bench
