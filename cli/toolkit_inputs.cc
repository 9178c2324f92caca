/*
 * Loads the lexicon a verb names and makes library text printable. LexiconFor reads a named file
 * once, and Printable escapes control characters byte by byte.
 */
#ifdef KIV_HAVE_PLAN
#include "cli/toolkit_inputs.h"

#include "plan/support/files.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv_cli {

kiv::LexiconSource LexiconFor(std::string_view label, const std::optional<std::string>& path) {
  if (!path) return kiv::LexiconSource::Load(std::nullopt);
  kiv::LexiconSource source;
  // The digest and the lexicon come from these same bytes, so they describe one read even if the
  // file changes afterwards.
  const std::string bytes = kiv::ReadRegularFile(*path, label);
  source.Sha256 = kiv::Sha256Hex(bytes);
  source.Lexicon = kiv::Lexicon::ReadText(bytes, *path);
  source.Description = *path;
  return source;
}

std::string Printable(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) {
      kiv::AppendUnicodeEscape(out, byte);
    } else if (byte == 0xC2 && i + 1 < line.size() &&
               static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls (U+009B opens a terminal command).
      kiv::AppendUnicodeEscape(out, static_cast<unsigned char>(line[++i]));
    } else {
      // Other bytes are copied as they are, so UTF-8 outside the C1 range stays intact.
      out += line[i];
    }
  }
  return out;
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
