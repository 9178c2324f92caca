// Back-references to what a listing step listed ("the second invoice",
// "the last one"), the phrase that names a lister's things, and the verb an
// instruction opens with.
#include <algorithm>

#include "plan/selection/normaliser.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {

std::string Reading::Listed(const ToolTerms& tool) {
  const std::string head = WordForms::Singular(Selector::Reader::NamedHead(tool));
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  std::vector<std::string> words;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (Selector::In(Selector::Prepositions, segments[i])) break;
    words.push_back(segments[i]);
  }
  if (words.empty()) return head;
  words.back() = head;
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::string Reading::Named(std::string_view text, const Turn& turn, std::string_view lister) const {
  if (lister.empty()) return std::string(text);
  const ToolTerms* row = turn.Row(lister);
  if (row == nullptr) return std::string(text);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    parts.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  const std::string head = WordForms::Singular(Selector::Reader::NamedHead(*row));
  constexpr std::string_view kEnds = ".,;?!";
  for (std::size_t k = 2; k < parts.size(); ++k) {
    std::string_view trimmed = parts[k];
    const std::size_t first = trimmed.find_first_not_of(kEnds);
    trimmed = first == std::string_view::npos
                  ? std::string_view()
                  : trimmed.substr(first, trimmed.find_last_not_of(kEnds) - first + 1);
    const std::string p = Normaliser::Folded(trimmed);
    if (!(p == "one" || (!p.empty() && WordForms::Singular(p) == head))) continue;
    if (Normaliser::Folded(parts[k - 2]) != "the") continue;
    if (!Selector::In(Selector::Ordinals, Normaliser::Folded(parts[k - 1]))) continue;
    const std::string listed = Listed(*row);
    if (p != "one" && listed == head) return std::string(text);
    // The listed phrase takes the place of the word's first |p| characters,
    // so punctuation after it stays.
    const std::u16string part = ToUtf16(parts[k]);
    const std::size_t skip = std::min(part.size(), ToUtf16(p).size());
    parts[k] = listed + FromUtf16(std::u16string_view(part).substr(skip));
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) joined += ' ';
      joined += parts[i];
    }
    return joined;
  }
  return std::string(text);
}

std::optional<std::string> Reading::VerbOf(std::string_view text, const OrdinalSet& actions) const {
  const std::string token = Opening(text);
  if (token.empty()) return std::nullopt;
  if (std::ranges::find(Askers, token) != Askers.end()) return host_->ReadingVerb();
  if (HasFormIn(token, actions) || reader_->Verbal(token)) return token;
  return std::nullopt;
}

}  // namespace Session
}  // namespace kiv
