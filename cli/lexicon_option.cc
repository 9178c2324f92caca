#ifdef KIV_HAVE_PLAN
#include "cli/lexicon_option.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/verb_files.h"
#include "plan/support/files.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv_cli {

kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path) {
  if (!path) return kiv::LexiconSource::Load(std::nullopt);
  kiv::LexiconSource source;
  const std::string bytes = kiv::ReadRegularFile(*path, label);
  source.Sha256 = kiv::Sha256Hex(bytes);
  NamingFile(label, *path, [&] { source.Lexicon = kiv::Lexicon::ReadText(bytes, *path); }, &bytes);
  source.Description = *path;
  return source;
}

kiv::LexiconSource LoadedLexicon(std::string_view label, const std::string& path) {
  if (path.empty()) return kiv::LexiconSource::Load(std::nullopt);
  // Opened only to be judged, on its descriptor, before Load reads it.
  { const kiv::RegularFile named(path, label); }
  return Named(label, path, [&] { return kiv::LexiconSource::Load(path); });
}

bool LexiconNamedFor(std::string_view verb, kiv::Rung rung, const std::string& path) {
  if (rung < kiv::Rung::L2 || !path.empty()) return true;
  const std::string shipped = (std::filesystem::path(kiv::LexiconSource::DefaultFolder()) / "lexicon.json").string();
  std::fprintf(stderr,
               "kiv %.*s: --lexicon is required at rung %.*s, which draws its terms from a lexicon; without it the "
               "verb reads with the empty lexicon, as a plan call that names none. The package's lexicon is looked "
               "for at '%s'; or ask for L0 or L1, which need none\n",
               static_cast<int>(verb.size()), verb.data(), static_cast<int>(kiv::NameOf(rung).size()),
               kiv::NameOf(rung).data(), kiv::ShownOnOneLine(shipped).c_str());
  return false;
}

std::optional<std::string> DefaultLexiconFile() {
  std::error_code ignored;
  const std::string path = (std::filesystem::path(kiv::LexiconSource::DefaultFolder()) / "lexicon.json").string();
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  return path;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
