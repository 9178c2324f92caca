// The grammar-word test of the vocabulary file: a client file may not turn a
// closed-class English word into vocabulary of an ungrammatical class.
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

// The reader's closed-class lists that count as grammar: pronouns,
// determiners, auxiliaries, subordinators, conjunctions, wh-words, the
// volitional verbs, the request frame and prepositions. Kept here until the
// selector's own lists are available to the vocabulary layer.
constexpr std::string_view kGrammar[] = {
    // pronouns
    "i", "you", "he", "she", "it", "we", "they", "me", "him", "her", "us", "them", "my", "your",
    "his", "its", "our", "their", "mine", "yours", "theirs", "this", "that", "these", "those",
    "someone", "somebody", "anyone", "anybody", "everyone", "everybody", "nobody", "something",
    "anything", "everything", "nothing", "one", "there", "here", "u",
    // determiners
    "a", "an", "the", "some", "any", "no", "every", "each", "all", "both", "another", "either",
    "neither", "such", "much", "many", "more", "most", "few", "several",
    // auxiliaries
    "am", "is", "are", "was", "were", "be", "been", "being", "do", "does", "did", "have", "has",
    "had", "will", "would", "shall", "should", "can", "could", "may", "might", "must",
    // subordinators
    "if", "when", "while", "because", "unless", "though", "although", "since", "whether", "after",
    "before", "until", "as",
    // conjunctions
    "and", "but", "or", "nor", "so", "then", "yet",
    // wh-words
    "what", "which", "who", "whom", "whose", "where", "why", "how", "whats", "wheres", "whos",
    "hows", "whys",
    // volitional
    "got", "going",
    // request frame
    "please",
    // prepositions
    "about", "above", "across", "against", "along", "among", "around", "at", "behind", "below",
    "beneath", "beside", "between", "beyond", "by", "down", "during", "except", "for", "from", "in",
    "inside", "into", "like", "near", "of", "off", "on", "onto", "out", "outside", "over", "past",
    "per", "through", "throughout", "to", "toward", "towards", "under", "underneath", "up", "upon",
    "via", "with", "within", "without"};

}  // namespace

bool VocabularyFile::IsGrammar(std::string_view word) {
  static const OrdinalSet kWords(std::begin(kGrammar), std::end(kGrammar));
  return kWords.contains(word);
}

}  // namespace kiv
