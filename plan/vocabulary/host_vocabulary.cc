#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {

HostVocabulary::HostVocabulary(bool english) {
  // Construction assigns members directly and counts nothing; the English
  // default is filled in through the setters and so starts with counts.
  if (english) UseEnglishDefault();
}

HostVocabulary::~HostVocabulary() = default;

std::vector<std::string> HostVocabulary::KinWords() const {
  std::vector<std::string> words;
  for (const VocabularyGroup& group : Kin_) {
    words.insert(words.end(), group.Words().begin(), group.Words().end());
  }
  return words;
}

bool HostVocabulary::Unchanged(std::span<const std::int32_t> recorded) const {
  Comparing comparing{recorded};
  return Walk(comparing) && comparing.At == recorded.size();
}

}  // namespace kiv
