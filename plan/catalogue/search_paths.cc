/*
 * Lists the candidate files for reference resolution and reports the shared frameworks that are
 * installed. SearchPathsFor joins the assembly's own folder, the empty SharedFrameworks list and
 * each extra folder, and it does not remove repeats. SharedFrameworkNames walks DOTNET_ROOT/shared
 * and calls Newest, which ranks version folder names through ParseVersion.
 */
#include "plan/catalogue/search_paths.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "plan/support/text.h"

namespace kiv {
namespace Extractor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAssemblyExtension = ".dll";
// Versions count two to four parts, as the platform's version type does.
constexpr std::size_t kMinVersionParts = 2;
constexpr std::size_t kMaxVersionParts = 4;

// Entries directly in `folder` that pass `keep`, sorted ordinally; nothing
// when the folder cannot be listed.
template <typename Keep>
std::vector<std::string> List(const fs::path& folder, Keep keep) {
  // List returns nothing when the folder cannot be opened, which is how missing folders are
  // skipped without an error.
  std::vector<std::string> out;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return out;
  for (const fs::directory_entry& entry : it) {
    if (keep(entry)) out.push_back(entry.path().string());
  }
  SortOrdinal(out);
  return out;
}

std::vector<std::string> AssembliesIn(const fs::path& folder) {
  return List(folder, [](const fs::directory_entry& entry) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    // The extension test is case-sensitive, and an entry whose type cannot be read counts as not a
    // regular file.
    return entry.is_regular_file(error) && name.ends_with(kAssemblyExtension);
  });
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  // Any file system error counts as not a folder.
  return fs::is_directory(path, error);
}

// Missing parts count as -1, so 8.0 sorts before 8.0.0.
using Version = std::array<long long, kMaxVersionParts>;

// Parses two to four dot-separated runs of ASCII digits into the array and leaves absent parts at
// -1. Example: "8.0.1" gives 8, 0, 1, -1, while "8", "8..0" and "1.2.3.4.5" give nullopt.
std::optional<Version> ParseVersion(std::string_view text) {
  Version version;
  version.fill(-1);
  std::size_t parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || parts == kMaxVersionParts) return std::nullopt;
    long long value = 0;
    for (char c : part) {
      if (!IsAsciiDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
      // The check runs after each digit, so a part above 0x7FFFFFFF is rejected before the
      // accumulator can overflow.
      if (value > 0x7FFFFFFF) return std::nullopt;
    }
    version[parts++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts < kMinVersionParts) return std::nullopt;
  return version;
}

std::string LastComponent(const std::string& folder) {
  fs::path path(folder);
  // A trailing separator leaves an empty file name, so the parent is used instead: "x/8.0/" gives
  // "8.0".
  if (!path.has_filename()) path = path.parent_path();
  return path.filename().string();
}

}  // namespace

std::vector<std::string> SearchPathsFor(const std::string& assembly_path,
                                        const OptionalTexts& additional_search_paths) {
  std::error_code error;
  const fs::path full = fs::absolute(assembly_path, error);
  std::vector<std::string> files = AssembliesIn(full.parent_path());
  for (std::string& file : SharedFrameworks()) files.push_back(std::move(file));
  if (additional_search_paths) {
    for (const std::string& folder : *additional_search_paths) {
      if (folder.empty() || !IsFolder(folder)) continue;
      for (std::string& file : AssembliesIn(folder)) files.push_back(std::move(file));
    }
  }
  return files;
}

std::optional<std::string> SharedRoot() {
  const char* root = std::getenv("DOTNET_ROOT");
  if (root == nullptr || *root == '\0') return std::nullopt;
  const fs::path shared = fs::path(root) / "shared";
  if (!IsFolder(shared)) return std::nullopt;
  return shared.string();
}

std::vector<std::string> SharedFrameworks() { return {}; }

std::vector<std::string> SharedFrameworkNames() {
  const std::optional<std::string> root = SharedRoot();
  if (!root) return {};
  OrdinalSet names;
  const auto folders = [](const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
  };
  for (const std::string& framework : List(*root, folders)) {
    const std::string name = LastComponent(framework);
    const std::optional<std::string> newest = Newest(List(framework, folders));
    // The set keeps names in ordinal order and drops repeats. A framework folder with no parseable
    // version folder is reported with the suffix instead of a version.
    names.insert(newest ? name + "/" + LastComponent(*newest) : name + " (no version directory)");
  }
  return {names.begin(), names.end()};
}

std::optional<std::string> Newest(const std::vector<std::string>& version_folders) {
  std::optional<std::string> best;
  Version best_version{};
  for (const std::string& folder : version_folders) {
    std::string name = LastComponent(folder);
    // Text from the first '-' onward is dropped, so "9.0.0-preview" ranks as 9.0.0.
    name = name.substr(0, name.find('-'));
    const std::optional<Version> version = ParseVersion(name);
    if (!version) continue;
    // The arrays compare part by part, and -1 for a missing part makes 8.0 lower than 8.0.0.
    // Because the test is strictly greater, the first folder among equals is kept.
    if (!best || *version > best_version) {
      best = folder;
      best_version = *version;
    }
  }
  return best;
}

}  // namespace Extractor
}  // namespace kiv
