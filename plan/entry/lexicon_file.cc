#include "plan/entry/lexicon_file.h"

#include "plan/support/files.h"

namespace kiv {
namespace LexiconFile {

std::string Read(const std::string& path) {
  return ReadRegularFile(path, "lexicon", kMaxLexiconBytes);
}

}  // namespace LexiconFile
}  // namespace kiv
