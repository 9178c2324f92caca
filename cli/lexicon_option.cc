#ifdef KIV_HAVE_PLAN
#include "cli/lexicon_option.h"

#include <filesystem>
#include <system_error>

#include "plan/support/files.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv_cli {

kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path) {
  if (!path) return kiv::LexiconSource::Load(std::nullopt);
  kiv::LexiconSource source;
  const std::string bytes = kiv::ReadRegularFile(*path, label);
  source.Sha256 = kiv::Sha256Hex(bytes);
  source.Lexicon = kiv::Lexicon::ReadText(bytes, *path);
  source.Description = *path;
  return source;
}

kiv::LexiconSource LoadedLexicon(std::string_view label, const std::string& path) {
  if (path.empty()) return kiv::LexiconSource::Load(std::nullopt);
  // Opened only to be judged, on its descriptor, before Load reads it.
  { const kiv::RegularFile named(path, label); }
  return kiv::LexiconSource::Load(path);
}

std::optional<std::string> DefaultLexiconFile() {
  std::error_code ignored;
  const std::string path = (std::filesystem::path(kiv::LexiconSource::DefaultFolder()) / "lexicon.json").string();
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  return path;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
