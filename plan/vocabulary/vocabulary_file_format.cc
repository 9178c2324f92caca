// The constant tables of the vocabulary file and its word and class tests.
#include <algorithm>
#include <set>
#include <string>

#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '\'';
}

bool Contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// Every class that holds one flat word list, by its dotted path. The flag tells whether its
// entries may be phrases of several words. This order is the order that ListIndex numbers and that
// the merge reports its flat-list tallies in.
const std::vector<VocabularyFile::ListClass>& VocabularyFile::Lists() {
  // Built once, on the first call. ListIndex, Slots, OpensGroup and the merge's copy and tallies
  // all walk this one table.
  static const std::vector<ListClass> kLists = {
      {"wanting", false},
      {"demanding", false},
      {"openers", false},
      {"light", false},
      {"generic", false},
      {"attributes", false},
      {"getting", false},
      {"enumerating", false},
      {"naming", false},
      {"containing", false},
      {"files", false},
      {"idioms.what_happened.verbs", false},
      {"idioms.what_happened.nouns", false},
      {"idioms.summarise.verbs", false},
      {"idioms.summarise.nouns", false},
      {"idioms.how_doing.words", false},
      {"idioms.how_doing.nouns", false},
      {"idioms.mark_as.verbs", false},
      {"idioms.go_ahead.phrases", true},
      {"idioms.is_right.adjectives", false},
      {"idioms.is_right.fillers", false},
      {"idioms.is_right.verbs", false},
      {"idioms.relation.verbs", true},
      {"idioms.relation.nouns", false},
      {"idioms.container.nouns", false},
      {"parameter_kinds.identity", false},
      {"parameter_kinds.bare_identity", false},
      {"parameter_kinds.label", false},
      {"parameter_kinds.name_like", false},
      {"parameter_kinds.name", false},
      {"parameter_kinds.scope", false},
      {"parameter_kinds.type", false},
      {"parameter_kinds.currency", false},
      {"parameter_kinds.named_things", false},
      {"dates.months", false},
      {"dates.units", false},
      {"dates.relative", false},
      {"dates.periods", false},
      {"dates.segments.date", false},
      {"dates.segments.from", false},
      {"dates.segments.to", false},
      {"dates.segments.as", false},
      {"currency_units", false},
      {"framing", true},
      {"calculations", true},
      {"comparisons", true},
      {"drawing", true},
      {"egress", false},
      {"destinations", false},
      {"sequences.sequencers", false},
      {"sequences.between", false},
      {"harness.yes", false},
      {"harness.no", false},
      {"harness.courtesy", false},
      {"harness.cancelling", false},
      {"harness.closing", false},
      {"harness.choosing", false},
      {"harness.hesitating", false},
      {"harness.grid.frames", true},
      {"harness.grid.tails", true},
      {"harness.grid.title_frames", true},
      {"harness.grid.light_verbs", true},
      {"harness.grid.report_frames", true},
  };
  return kLists;
}

// The reader checks the client words of these classes against IsGrammar. Each of them also has a
// row in Lists().
const std::vector<std::string_view>& VocabularyFile::Ungrammatical() {
  static const std::vector<std::string_view> kClasses = {"wanting", "demanding", "openers",
                                                         "light",   "generic",   "attributes"};
  return kClasses;
}

// A client file may add to these classes but may never name them in "replace" or "remove"; the
// reader refuses both.
const std::vector<std::string_view>& VocabularyFile::Guarded() {
  static const std::vector<std::string_view> kClasses = {"egress", "destinations"};
  return kClasses;
}

const std::vector<std::string_view>& VocabularyFile::Slots() {
  // Derived from Lists() rather than written out, so a new "idioms." class there becomes a slot
  // too, kept in table order.
  static const std::vector<std::string_view> kSlots = [] {
    std::vector<std::string_view> slots;
    for (const ListClass& list : Lists())
      if (list.Path.starts_with("idioms.")) slots.push_back(list.Path);
    return slots;
  }();
  return kSlots;
}

// Note fields that a term or phrase row may carry besides its own four. The reader accepts them
// and checks their text like any other field.
const std::vector<std::string_view>& VocabularyFile::RowNotes() {
  static const std::vector<std::string_view> kNotes = {"evidence", "tools", "counter_examples"};
  return kNotes;
}

// Every format error reads "pointer: reason". With the empty pointer used for whole-document
// faults, the message begins with ": ".
Error VocabularyFile::Refused(std::string_view pointer, std::string_view reason) {
  std::string message(pointer);
  message += ": ";
  message += reason;
  return Error(ErrorKind::kFormat, std::move(message));
}

// "agent" gets its own reason because it is a row field of terms and phrases, not a key of any
// other object.
Error VocabularyFile::Unknown(std::string_view at, std::string_view key) {
  return Refused(at, key == "agent" ? "only terms and phrases carry an agent" : "unknown key");
}

// Escapes a member name for a JSON pointer, one character at a time, so each "~" becomes "~0" and
// each "/" becomes "~1". For example, "a/b" gives "a~1b" and "~1" gives "~01".
std::string VocabularyFile::Token(std::string_view key) {
  std::string token;
  token.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      token += "~0";
    else if (c == '/')
      token += "~1";
    else
      token += c;
  }
  return token;
}

// With phrases false, any space fails. With phrases true, words are separated by exactly one space
// and there is no space at either end. So "go ahead" passes, while "go  ahead" and " go" fail. The
// empty string always fails.
bool VocabularyFile::IsWord(std::string_view word, bool phrases) {
  if (word.empty() || word.front() == ' ' || word.back() == ' ') return false;
  // Starts as 0 rather than a space; a leading space was already refused above.
  char previous = 0;
  for (char c : word) {
    if (c == ' ') {
      if (!phrases || previous == ' ') return false;
    } else if (!IsWordCharacter(c)) {
      return false;
    }
    previous = c;
  }
  return true;
}

// A class is a flat list of Lists(), a named kin or sense group, or a row class. The whole "kin"
// or "senses" class counts only when words is false: replace may name it, remove may not, because
// removal takes words from one group.
bool VocabularyFile::IsClass(std::string_view path, bool words) {
  if (ListIndex(path) >= 0) return true;
  if (path.starts_with("kin.") || path.starts_with("senses.")) {
    size_t point = path.find('.');
    // The first dot ends the prefix, so the path needs no second dot and a non-empty name after
    // it. "kin.x" passes; "kin." and "kin.x.y" fail.
    return path.find('.', point + 1) == std::string_view::npos && point + 1 < path.size();
  }
  if (path == "irregular" || path == "phrasal" || path == "question_forms") return true;
  if (!words && (path == "kin" || path == "senses")) return true;
  return false;
}

// A linear search over Lists(). Returns -1 when the path is absent, which every caller tests with
// ">= 0".
int VocabularyFile::ListIndex(std::string_view path) {
  const std::vector<ListClass>& lists = Lists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].Path == path) return static_cast<int>(i);
  return -1;
}

bool VocabularyFile::InGuarded(std::string_view path) { return Contains(Guarded(), path); }

bool VocabularyFile::InUngrammatical(std::string_view path) {
  return Contains(Ungrammatical(), path);
}

}  // namespace kiv
