// The reader's word forms: the forms of a token, the function-word test and
// the verb test, each reading the tables the reader built from its
// vocabulary (irregular verbs, volitional words, senses).
#include <memory>
#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/word_lists.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

std::string_view Reader::IrregularBase(std::string_view token) const {
  const auto found = Irregular.find(token);
  return found == Irregular.end() ? std::string_view() : std::string_view(found->second);
}

std::vector<std::string> Reader::Forms(std::string_view token) const {
  return WordForms::Forms(token, IrregularBase(token));
}

namespace {

// The fixed closed-class lists in one hashed set, made once: the function-
// word test is asked of nearly every token, and walking nine lists each time
// costs more than the rest of the test.
const std::unordered_set<std::string_view>& FixedClosedClass() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> all;
    auto add = [&all](const auto& list) { all.insert(std::begin(list), std::end(list)); };
    add(Pronouns);
    add(Determiners);
    add(Auxiliaries);
    add(Subordinators);
    add(Conjunctions);
    add(WhWords);
    add(RequestFrame);
    add(Prepositions);
    return all;
  }();
  return words;
}

}  // namespace

void Reader::KeepVocabularyForms() {
  auto kept = std::make_shared<reading::FormsCache>(false);
  bool whole = true;
  const auto keep = [&](std::string_view word) {
    if (kept->Find(word) == nullptr && kept->Add(word, Forms(word)) == nullptr) whole = false;
  };
  for (const std::string_view word : FixedClosedClass()) keep(word);
  for (const std::string& word : VolitionalWords) keep(word);
  for (const auto& [form, base] : Irregular) keep(form);
  const bool function_words_kept = whole;
  for (const auto& [verb, groups] : sense_groups_) keep(verb);
  vocabulary_forms_ = std::move(kept);
  vocabulary_forms_whole_ = function_words_kept;
}

bool Reader::ClosedClassWord(std::string_view word) const {
  return FixedClosedClass().contains(word) || reading::In(VolitionalWords, word);
}

bool Reader::IsClosedClass(std::string_view word) const {
  if (reading::FormsMemo* memo = reading::FormsMemo::For(*this)) return memo->ClosedClass(word);
  return ClosedClassWord(word);
}

bool Reader::Verbal(std::string_view token) const {
  if (reading::FormsMemo* memo = reading::FormsMemo::For(*this)) return memo->Verbal(token);
  for (const auto& verbs : Senses) {
    if (reading::NamesTerm(*this, token, verbs)) return true;
  }
  return false;
}

}  // namespace kiv::Selector
