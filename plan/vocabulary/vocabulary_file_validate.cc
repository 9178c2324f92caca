// The rules only a whole vocabulary can break, checked after the merge.
#include <algorithm>

#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

// The pointer of a dotted class path: its segments become pointer levels.
std::string PointerOfPath(std::string_view path) {
  std::string pointer = "/";
  for (char c : path) pointer += c == '.' ? '/' : c;
  return pointer;
}

// Term and phrase rows share one map: a phrase one agent reads two ways is
// refused, whichever kind of row each reading came from.
class Readings {
 public:
  void One(const std::string& agent, const std::string& phrase, const std::string& target,
           const std::string& at) {
    std::string key = agent + '\t' + phrase;
    auto found = seen_.find(key);
    if (found == seen_.end()) {
      seen_.emplace(std::move(key), std::make_pair(target, at));
      return;
    }
    const auto& [first_target, first_at] = found->second;
    if (first_target != target)
      throw VocabularyFile::Refused(at, "'" + phrase + "' is read as both '" + first_target +
                                            "' (" + first_at + ") and '" + target +
                                            "' for agent " + agent);
  }

 private:
  std::map<std::string, std::pair<std::string, std::string>, OrdinalLess> seen_;
};

}  // namespace

void VocabularyFile::Validate(const Draft& merged) {
  for (const auto& [name, words] : merged.Kin)
    if (words.size() < 2)
      throw Refused("/kin/" + Token(name), "a kin group needs two members or more");
  for (const auto& [name, group] : merged.Senses)
    if (group.Verbs.empty()) throw Refused("/senses/" + Token(name) + "/verbs", "a sense group needs a verb");
  if (!merged.Senses.empty()) {
    auto plain = std::count_if(merged.Senses.begin(), merged.Senses.end(),
                               [](const auto& group) { return group.second.Plain.value_or(false); });
    if (plain != 1) throw Refused("/senses", "exactly one sense group is the plain reading group");
  }
  for (std::string_view slot : Slots()) {
    auto found = merged.Lists.find(slot);
    if (found == merged.Lists.end() || found->second.empty())
      throw Refused(PointerOfPath(slot), "an idiom slot needs a word");
  }
  if (!merged.ReadingVerb || merged.ReadingVerb->empty()) throw Refused("/reading_verb", "missing");

  Readings readings;
  for (size_t i = 0; i < merged.Terms.size(); ++i) {
    const HostTerm& term = merged.Terms[i];
    readings.One(term.Agent(), term.From(), term.To(), merged.TermAt[i]);
  }
  for (size_t i = 0; i < merged.Phrases.size(); ++i) {
    const HostPhrase& phrase = merged.Phrases[i];
    readings.One(phrase.Agent(), phrase.Phrase(), phrase.Canonical(), merged.PhraseAt[i]);
  }
}

}  // namespace kiv
