// The grammar-word test of the vocabulary file: a client file may not turn a
// closed-class English word into vocabulary of an ungrammatical class.
#include "plan/vocabulary/word_lists.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {

bool VocabularyFile::IsGrammar(std::string_view word) {
  using namespace Selector;
  return In(Pronouns, word) || In(Determiners, word) || In(Auxiliaries, word) ||
         In(Subordinators, word) || In(Conjunctions, word) || In(WhWords, word) ||
         In(Volitional, word) || In(RequestFrame, word) || In(Prepositions, word);
}

}  // namespace kiv
