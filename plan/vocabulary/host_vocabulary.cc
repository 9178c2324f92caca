#include "plan/vocabulary/host_vocabulary.h"

#include <utility>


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

std::shared_ptr<const HostVocabulary::Made> HostVocabulary::Current() const {
  std::shared_ptr<const Made> cached = made_.load();
  if (cached && Unchanged(cached->Edits)) return cached;
  // The counts are recorded before the reader is built. A failure while
  // building leaves the earlier cache in place.
  Recording recording;
  Walk(recording);
  cached = std::make_shared<const Made>(Made{Selector::Compile(*this), std::move(recording.Counts)});
  made_.store(cached);
  return cached;
}

std::shared_ptr<const Selector::Reader> HostVocabulary::Reader() const { return Current()->Compiled.Reader; }

std::shared_ptr<const Vocabulary::WordReading> HostVocabulary::Reading() const {
  return Current()->Compiled.Reading;
}

}  // namespace kiv
