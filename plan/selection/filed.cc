// The file noun put before a value that looks like a file name, so that
// "open report.pdf" reads as opening a (pdf) file.
#include <algorithm>
#include <string>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {
namespace {

// An extension has at most this many letters.
constexpr std::size_t kLongestExtension = 5;

// The lower-cased extension of a literal that names a file, or empty: the
// text after its last ".", which stands at least two units after its last
// "/" (without one, it is the only "." and not the first unit) and is not
// the last unit.
std::string ExtensionOf(std::string_view literal) {
  const std::u16string units = ToUtf16(literal);
  const std::size_t dot = units.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 == units.size()) return {};
  const std::size_t slash = units.rfind(u'/');
  if (slash != std::u16string::npos) {
    if (dot < slash + 2) return {};
  } else if (dot == 0 || units.find(u'.') != dot) {
    return {};
  }
  const std::string extension = ToLowerInvariant(FromUtf16(units.substr(dot + 1)));
  if (Utf16Length(extension) > kLongestExtension || !IsLowerAsciiWord(extension)) return {};
  return extension;
}

}  // namespace

void Reader::Filed(std::vector<Clause>& clauses, const Marks& marks, const OrdinalSet& declared,
                   std::vector<std::string>& applied) const {
  const auto noun = std::find_if(Files.begin(), Files.end(), [&](const std::string& word) { return declared.contains(word); });
  if (noun == Files.end()) return;
  for (Clause& clause : clauses) {
    std::vector<std::string>& tokens = clause.Tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const int index = MarkIndex(tokens[i]);
      if (index < 0 || static_cast<std::size_t>(index) >= marks.Literals.size()) continue;
      const std::string& literal = marks.Literals[static_cast<std::size_t>(index)];
      const std::string extension = ExtensionOf(literal);
      if (extension.empty() || (i > 0 && reading::In(Files, tokens[i - 1]))) continue;
      std::vector<std::string> words;
      if (declared.contains(extension)) {
        words = {extension, *noun};
      } else if (declared.contains("any")) {
        words = {"any", *noun};
      } else {
        words = {*noun};
      }
      // "the contents of the report.pdf": the container and "of" go.
      std::size_t before = i;
      while (before > 0 && In(Determiners, tokens[before - 1])) --before;
      if (before >= 2 && tokens[before - 1] == "of" && reading::In(ContainerNouns, tokens[before - 2])) {
        tokens.erase(tokens.begin() + static_cast<long>(before) - 2, tokens.begin() + static_cast<long>(i));
        i = before - 2;
      }
      tokens.insert(tokens.begin() + static_cast<long>(i), words.begin(), words.end());
      i += words.size();  // now the value itself; scanning goes on after it
      std::string joined;
      for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
      applied.push_back(Concat({"english:file ", literal, " -> ", joined}));
    }
  }
}

}  // namespace kiv::Selector
