// The reader's word forms: the forms of a token, the function-word test and
// the verb test, each reading the tables the reader built from its
// vocabulary (irregular verbs, volitional words, senses).
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

std::string_view Reader::IrregularBase(std::string_view token) const {
  const auto found = Irregular.find(token);
  return found == Irregular.end() ? std::string_view() : std::string_view(found->second);
}

std::vector<std::string> Reader::Forms(std::string_view token) const {
  return WordForms::Forms(token, IrregularBase(token));
}

bool Reader::IsClosedClass(std::string_view word) const {
  if (reading::FormsMemo* memo = reading::FormsMemo::For(*this)) return memo->ClosedClass(word);
  return WordForms::IsClosedClass(word, VolitionalWords);
}

bool Reader::Verbal(std::string_view token) const {
  for (const auto& verbs : Senses) {
    if (reading::NamesTerm(*this, token, verbs)) return true;
  }
  return false;
}

}  // namespace kiv::Selector
