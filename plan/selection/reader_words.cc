// The reader's word forms: the forms of a token, the function-word test and
// the verb test, each reading the tables the reader built from its
// vocabulary (irregular verbs, volitional words, senses).
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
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

// The forms caches KeepVocabularyForms made, by the words it was given in
// the order given (each after its length): readers of vocabularies alike
// in those words share one rather than each make their own (a vocabulary
// miner makes a reader for each candidate row, and none changes them;
// making the forms was a twentieth of a trial). Held weakly, and at most
// kKept texts at once: a new text past them is not kept.
class VocabularyFormsKept {
 public:
  static constexpr std::size_t kKept = 32;
  struct Made {
    std::shared_ptr<const reading::FormsCache> forms;
    bool whole = false;
  };
  static VocabularyFormsKept& Process() {
    static VocabularyFormsKept kept;
    return kept;
  }
  std::optional<Made> Find(const std::string& words) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = kept_.find(words);
    if (found == kept_.end()) return std::nullopt;
    std::shared_ptr<const reading::FormsCache> forms = found->second.forms.lock();
    if (forms == nullptr) return std::nullopt;
    return Made{std::move(forms), found->second.whole};
  }
  void Keep(const std::string& words, const Made& made) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (kept_.size() >= kKept) std::erase_if(kept_, [](const auto& item) { return item.second.forms.expired(); });
    if (kept_.size() >= kKept) return;
    kept_.insert_or_assign(words, Held{made.forms, made.whole});
  }

 private:
  struct Held {
    std::weak_ptr<const reading::FormsCache> forms;
    bool whole = false;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Held> kept_;
};

}  // namespace

void Reader::KeepVocabularyForms() {
  // The words kept below, in their order: what the cache made of them
  // depends on nothing else.
  std::string words;
  for (const std::string& word : VolitionalWords) AppendSized(words, word);
  words += '|';
  for (const auto& [form, base] : Irregular) {
    AppendSized(words, form);
    AppendSized(words, base);
  }
  words += '|';
  for (const auto& [verb, groups] : sense_groups_) AppendSized(words, verb);
  if (const std::optional<VocabularyFormsKept::Made> made = VocabularyFormsKept::Process().Find(words)) {
    vocabulary_forms_ = made->forms;
    vocabulary_forms_whole_ = made->whole;
    return;
  }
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
  VocabularyFormsKept::Process().Keep(words, {vocabulary_forms_, vocabulary_forms_whole_});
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
