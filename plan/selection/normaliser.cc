// Folding, splitting a turn into words, the readings a vocabulary offers and
// the tests a reading must pass.
#include "plan/selection/normaliser.h"

#include <algorithm>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace {

// A character is blank only when it appears in Normaliser::Blanks; Folded and Split both rely on
// this one test, so they agree on where words break.
bool IsBlank(char c) { return Normaliser::Blanks.find(c) != std::string_view::npos; }


// Joins with single spaces and no spaces at either end, so an empty list gives an empty string.
// IndexOf uses the result as its ByWords key, which means lookups must join words the same way.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace

// A word ends a sentence when its trailing punctuation holds any terminator; Negated uses this to
// find where a sentence starts and stops.
bool Normaliser::Word::Ends() const {
  return Trail.find_first_of(Selector::Terminators) != std::string::npos;
}

// When Target is empty, RequestMarker stands in for it, so a framing reading still shows something
// after the arrow.
std::string Normaliser::Reading::Describe() const {
  return Concat({Source, ":", Kind, " ", Joined(Words), " -> ", Target.empty() ? RequestMarker : Target});
}

std::vector<std::string> Normaliser::Framing() { return HostVocabulary::Shared().Framing(); }

// Each question form adds two entries, its phrase and then its canonical form, so the list is
// twice as long as the vocabulary's forms.
std::vector<std::string> Normaliser::QuestionForms() {
  std::vector<std::string> forms;
  for (const VocabularyQuestion& form : HostVocabulary::Shared().QuestionForms()) {
    forms.push_back(form.Phrase());
    forms.push_back(form.Canonical());
  }
  return forms;
}

std::vector<std::string> Normaliser::Negators() {
  return std::vector<std::string>(Selector::Negators.begin(), Selector::Negators.end());
}

// Lowers ASCII capitals and turns each run of blanks into one space, dropping blanks at either
// end. For example, "  Open  File " becomes "open file": leading blanks find folded empty and set
// nothing pending, and the trailing blank's pending space is never written.
std::string Normaliser::Folded(std::string_view text) {
  // Folding changes only blanks and capitals: a text of neither, as most
  // words are, is itself.
  if (std::none_of(text.begin(), text.end(), [](char c) { return IsAsciiUpper(c) || IsBlank(c); }))
    return std::string(text);
  std::string folded;
  folded.reserve(text.size());
  bool blank_pending = false;
  for (const char c : text) {
    if (IsBlank(c)) {
      blank_pending = !folded.empty();
      continue;
    }
    if (blank_pending) folded += ' ';
    blank_pending = false;
    folded += AsciiLower(c);
  }
  return folded;
}

// Each blank-separated piece loses its opening punctuation to Lead and its closing punctuation to
// Trail. The trail scan stops at lead, so a piece made only of opening characters gets an empty
// Core and Trail.
std::vector<Normaliser::Word> Normaliser::Split(std::string_view utterance) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < utterance.size()) {
    while (at < utterance.size() && IsBlank(utterance[at])) ++at;
    std::size_t end = at;
    while (end < utterance.size() && !IsBlank(utterance[end])) ++end;
    // This is reached only when blanks ran to the end of the utterance.
    if (end == at) break;
    const std::string_view piece = utterance.substr(at, end - at);
    at = end;
    // Every punctuation character here is ASCII, so bytes are units.
    std::size_t lead = 0;
    while (lead < piece.size() && Opening.find(piece[lead]) != std::string_view::npos) ++lead;
    std::size_t trail = piece.size();
    while (trail > lead && Closing.find(piece[trail - 1]) != std::string_view::npos) --trail;
    Word word;
    word.Lead = piece.substr(0, lead);
    word.Core = piece.substr(lead, trail - lead);
    word.Trail = piece.substr(trail);
    word.Folded = Folded(word.Core);
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

// The readings of the rows whose agent `takes`, in ReadingsFor's order.
template <typename Takes>
std::vector<Normaliser::Reading> ReadingsOf(const HostVocabulary& vocabulary, Takes takes) {
  // Vocabulary terms come first, then phrases. Structural readings are added with agent "*"
  // whenever StructuralRules is set, without asking `takes`.
  std::vector<Normaliser::Reading> readings;
  for (const HostTerm& row : vocabulary.Terms()) {
    if (takes(row.Agent())) readings.push_back({CutAtSpaces(row.From()), row.To(), "lexicon", row.Kind(), row.Agent()});
  }
  for (const HostPhrase& row : vocabulary.Phrases()) {
    if (takes(row.Agent())) {
      readings.push_back({CutAtSpaces(row.Phrase()), row.Canonical(), "phrases", row.Kind(), row.Agent()});
    }
  }
  if (vocabulary.StructuralRules()) {
    for (const std::string& phrase : vocabulary.Framing()) {
      readings.push_back({CutAtSpaces(phrase), "", "structural", "framing", "*"});
    }
    for (const VocabularyQuestion& form : vocabulary.QuestionForms()) {
      readings.push_back({CutAtSpaces(form.Phrase()), form.Canonical(), "structural", "question", "*"});
    }
  }
  return readings;
}

}  // namespace

std::vector<Normaliser::Reading> Normaliser::ReadingsFor(const HostVocabulary& vocabulary, std::string_view agent) {
  return ReadingsOf(vocabulary, [agent](const std::string& row_agent) { return row_agent == "*" || row_agent == agent; });
}

// Every row is indexed whatever its agent. ByWords lists reading positions in ReadingsOf's order,
// and Longest bounds how many words a lookup span needs to try.
Normaliser::ReadingIndex Normaliser::IndexOf(const HostVocabulary& vocabulary) {
  ReadingIndex index;
  index.Readings = ReadingsOf(vocabulary, [](const std::string&) { return true; });
  // A span's words are never empty, so a reading with an empty word (a
  // doubled space in its row) never matches.
  for (std::size_t r = 0; r < index.Readings.size(); ++r) {
    const std::vector<std::string>& words = index.Readings[r].Words;
    index.Longest = std::max(index.Longest, words.size());
    index.ByWords[Joined(words)].push_back(r);
  }
  return index;
}

// A reading for a named agent outranks a wildcard one by 2 before its own Rank is added.
int Normaliser::Strength(const Reading& reading) { return (reading.Agent != "*" ? 2 : 0) + reading.Rank(); }

bool Normaliser::Declared(std::string_view word, const OrdinalSet& terms, const Selector::Reader& reader) {
  return reading::NamesTerm(reader, word, terms);
}

bool Normaliser::Applies(const Reading& reading, const OrdinalSet& declared, const OrdinalSet& actions,
                         const Selector::Reader& reader) {
  bool any_content = false;
  bool all_declared = true;
  for (const std::string& word : reading.Words) {
    if (reader.IsClosedClass(word)) continue;
    any_content = true;
    if (!Declared(word, declared, reader)) {
      all_declared = false;
      break;
    }
  }
  if (any_content && all_declared) return false;  // the turn already says it in the tools' words
  // A reading with no target applies only as framing.
  if (reading.Target.empty()) return reading.Kind == "framing";
  const std::vector<std::string> target = CutAtSpaces(reading.Target);
  // For these kinds only the first target word matters, and it must name a declared action.
  if (reading.Kind == "action" || reading.Kind == "question" || reading.Kind == "passive") {
    return Declared(target.front(), actions, reader);
  }
  // Other kinds apply when some content word of the target names a declared term; closed-class
  // words never count.
  for (const std::string& word : target) {
    if (!reader.IsClosedClass(word) && Declared(word, declared, reader)) return true;
  }
  return false;
}

bool Normaliser::Spans(const std::vector<Word>& words, int start, int length) {
  // Rejects a negative start, a length below one, or a span that runs past the end.
  if (start < 0 || length < 1 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > words.size()) {
    return false;
  }
  for (int k = 0; k < length; ++k) {
    const Word& word = words[static_cast<std::size_t>(start + k)];
    // A span needs punctuation only at its edges: inner words may have no trail, and only the
    // first may have a lead.
    if (word.Written || word.Core.empty()) return false;
    if (k + 1 < length && !word.Trail.empty()) return false;
    if (k > 0 && !word.Lead.empty()) return false;
  }
  return true;
}

bool Normaliser::Negated(const std::vector<Word>& words, int at) {
  if (at < 0 || static_cast<std::size_t>(at) >= words.size()) return false;
  std::size_t start = static_cast<std::size_t>(at);
  while (start > 0 && !words[start - 1].Ends()) --start;
  for (std::size_t k = start; k < words.size(); ++k) {
    if (Selector::Negative(words[k].Folded)) return true;
    if (words[k].Ends()) break;
  }
  return false;
}

Normaliser::Word Normaliser::WithTrail(const Word& word, std::string_view text) {
  Word copy = word;
  copy.Trail += text;
  return copy;
}

}  // namespace kiv
