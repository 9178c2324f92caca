// Where one clause speaks the terms of a row: the first and last token that
// has one of them (also counting only the tokens under no determiner), and
// how many tokens have one.
//
// Reading a clause asks this of every row that may pass. Walking the whole
// clause for each row made a prompt that names a thousand tools cost the
// tools times the words; so past the first few questions the clause is
// indexed once, by form: the first and last place of a token that has the
// form, and the distinct tokens that have it with how often each stands.
// A row then costs its own terms times the distinct tokens that speak them.
// The first questions are answered by walking the clause, as a short turn
// asks few and indexing costs it more than it saves.
//
// Private to the reader's read_clause.cc. It lives on the stack of one
// clause reading and refers to the memo entries of that reading's memo.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/selection/word_tests.h"

namespace kiv::reading {

class SpokenForms {
 public:
  // Questions answered by walking the clause before it is indexed.
  static constexpr int kWalkedQuestions = 6;

  // The clause's tokens and their memo entries, in order; both must outlive
  // this. `walked` questions are answered by a walk, the rest by the index.
  SpokenForms(FormsMemo& memo, const std::vector<std::string>& tokens,
              const std::vector<FormsMemo::Entry*>& entries, int walked = kWalkedQuestions)
      : memo_(memo), tokens_(tokens), entries_(entries), walks_left_(walked) {}

  // The first and last index of a token with a form among `terms`; -1 when
  // none. With `undetermined`, tokens under a determiner do not count.
  std::pair<int, int> Positions(const std::vector<std::string>& terms, bool undetermined);

  // How many tokens have a form among the terms of `lists` that `keep`
  // accepts and pass `test`, which reads only a token's entry: a token is
  // counted at every place it stands, and once however many of the terms it
  // has.
  template <typename Keep, typename Test>
  int Count(std::initializer_list<const std::vector<std::string>*> lists, Keep keep, Test test) {
    const std::uint32_t mark = memo_.NewMark();
    if (!Indexed()) {
      // Each distinct token asked once, its answer kept on its entry.
      const auto spoken = [&](const std::string& form) {
        return std::any_of(lists.begin(), lists.end(),
                           [&](const std::vector<std::string>* terms) { return In(*terms, form); }) &&
               keep(form);
      };
      int count = 0;
      for (FormsMemo::Entry* entry : entries_) {
        if (entry->mark != mark) {
          entry->mark = mark;
          const std::vector<std::string>& forms = memo_.Of(*entry);
          entry->marked = std::any_of(forms.begin(), forms.end(), spoken) && test(*entry);
        }
        if (entry->marked) ++count;
      }
      return count;
    }
    int count = 0;
    for (const std::vector<std::string>* terms : lists) {
      for (const std::string& term : *terms) {
        if (!keep(term)) continue;
        const auto place = places_.find(std::string_view(term));
        if (place == places_.end()) continue;
        for (const int number : place->second.tokens) {
          const Token& token = distinct_[static_cast<std::size_t>(number)];
          if (token.entry->mark == mark) continue;
          token.entry->mark = mark;
          if (test(*token.entry)) count += token.times;
        }
      }
    }
    return count;
  }

 private:
  // One distinct token of the clause.
  struct Token {
    FormsMemo::Entry* entry;
    int times = 0;  // the places it stands
  };
  // One form spoken in the clause.
  struct Place {
    int first = -1;
    int last = -1;
    int firstFree = -1;  // among tokens under no determiner
    int lastFree = -1;
    std::vector<int> tokens;  // the distinct tokens that have it, by number
  };

  // Whether this question is answered by the index, made on the first that is.
  bool Indexed();
  // Whether the token at `at` stands under a determiner, made for every
  // position on the first question.
  bool Determined(int at);

  FormsMemo& memo_;
  const std::vector<std::string>& tokens_;
  const std::vector<FormsMemo::Entry*>& entries_;
  int walks_left_;
  std::vector<char> determined_;  // by position, once made
  bool determined_made_ = false;
  bool indexed_ = false;
  std::vector<Token> distinct_;
  // Keyed by views of the memo's forms, which outlive the index.
  std::unordered_map<std::string_view, Place, WordHash, std::equal_to<>> places_;
};

}  // namespace kiv::reading
