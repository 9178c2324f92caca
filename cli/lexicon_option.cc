#ifdef KIV_HAVE_PLAN
#include "cli/lexicon_option.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "cli/verb_files.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv_cli {
namespace {

// The lexicon `read` gives from the file `path`, its refusals named as by
// NamingFile (`text` is the file's text when the caller holds it). The
// library calls a blank file an empty lexicon, an argument fault (its words
// for a plan request's lexicon); as a file a verb reads it is text that is
// not JSON, as every other blank JSON input, so it is refused as such:
// kExitUsage.
kiv::LexiconSource ReadNamed(std::string_view label, const std::string& path,
                             const std::function<kiv::LexiconSource()>& read, const std::string* text = nullptr) {
  try {
    return Named(label, path, read, text);
  } catch (const kiv::Error& error) {
    if (error.kind() != kiv::ErrorKind::kArgument) throw;
    const std::string bytes = text != nullptr ? *text : kiv::ReadRegularFile(path, label);
    NamingFile(label, path, [&] { (void)kiv::JsonDocument::Parse(bytes); }, &bytes);
    throw;
  }
}

}  // namespace

kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path) {
  if (!path) return kiv::LexiconSource::Load(std::nullopt);
  const std::string bytes = kiv::ReadRegularFile(*path, label);
  kiv::LexiconSource source = ReadNamed(
      label, *path,
      [&] {
        kiv::LexiconSource read;
        read.Lexicon = kiv::Lexicon::ReadText(bytes, *path);
        return read;
      },
      &bytes);
  source.Sha256 = kiv::Sha256Hex(bytes);
  source.Description = *path;
  return source;
}

kiv::LexiconSource LoadedLexicon(std::string_view label, const std::string& path) {
  if (path.empty()) return kiv::LexiconSource::Load(std::nullopt);
  // Opened only to be judged, on its descriptor, before Load reads it.
  { const kiv::RegularFile named(path, label); }
  return ReadNamed(label, path, [&] { return kiv::LexiconSource::Load(path); });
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
