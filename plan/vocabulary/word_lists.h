// The English closed-class word lists that the whole planning library shares
// (pronouns, determiners, auxiliaries, prepositions, negators, ...), the
// character sets of the lexer, and two small types: a clause of a turn and a
// read-only word set gathered on first use.
//
// Every list is a constant array of lower-case words in a fixed order, built
// at compile time. Membership is an exact, case-sensitive comparison, so a
// capitalised word is in no list. The scope comment on each list says who
// reads it: "public" lists are read by other subsystems, "library" lists
// anywhere in the planning library, "selector" lists only by the selector and
// its reader.
#pragma once

#include <array>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv {
namespace Selector {

template <std::size_t N>
using WordList = std::array<std::string_view, N>;

// public
inline constexpr WordList<40> Pronouns = {
    "i",         "you",      "he",       "she",     "it",        "we",        "they",
    "me",        "him",      "her",      "us",      "them",      "my",        "your",
    "his",       "its",      "our",      "their",   "mine",      "yours",     "theirs",
    "this",      "that",     "these",    "those",   "someone",   "somebody",  "anyone",
    "anybody",   "everyone", "everybody", "nobody", "something", "anything",  "everything",
    "nothing",   "one",      "there",    "here",    "u"};
// public
inline constexpr WordList<20> Determiners = {
    "a",    "an",     "the",     "some",    "any",  "no",   "every", "each", "all",  "both",
    "another", "either", "neither", "such", "much", "many", "more",  "most", "few", "several"};
// public
inline constexpr WordList<23> Auxiliaries = {
    "am",  "is",   "are",  "was",  "were",  "be",     "been",  "being",
    "do",  "does", "did",  "have", "has",   "had",    "will",  "would",
    "shall", "should", "can", "could", "may", "might", "must"};
// public
inline constexpr WordList<3> Obligation = {"must", "should", "ought"};
// public; the reader puts these before the host vocabulary's Wanting words.
inline constexpr WordList<4> Volitional = {"have", "has", "got", "going"};
// public
inline constexpr WordList<2> FirstPerson = {"i", "we"};
// public
inline constexpr WordList<13> Subordinators = {"if",       "when",    "while", "because", "unless",
                                               "though",   "although", "since", "whether", "after",
                                               "before",   "until",   "as"};
// public
inline constexpr WordList<14> WhWords = {"what", "which", "who",   "whom",  "whose",
                                         "where", "when", "why",   "how",   "whats",
                                         "wheres", "whos", "hows", "whys"};
// selector
inline constexpr WordList<8> Relatives = {"that", "which", "who",  "whom",
                                          "whose", "where", "when", "while"};
// public
inline constexpr WordList<7> Conjunctions = {"and", "but", "or", "nor", "so", "then", "yet"};
// public
inline constexpr WordList<1> RequestFrame = {"please"};
// public
inline constexpr WordList<52> Prepositions = {
    "about",   "above",   "across",     "after",  "against", "along",      "among",
    "around",  "as",      "at",         "before", "behind",  "below",      "beneath",
    "beside",  "between", "beyond",     "by",     "down",    "during",     "except",
    "for",     "from",    "in",         "inside", "into",    "like",       "near",
    "of",      "off",     "on",         "onto",   "out",     "outside",    "over",
    "past",    "per",     "since",      "through", "throughout", "to",     "toward",
    "towards", "under",   "underneath", "until",  "up",      "upon",       "via",
    "with",    "within",  "without"};
// selector
inline constexpr WordList<8> PersonalPronouns = {"i", "you", "u", "we", "they", "he", "she", "one"};
// selector
inline constexpr WordList<12> Demonstratives = {"this", "that", "these", "those", "me",   "us",
                                                "it",   "them", "my",    "our",   "your", "their"};
// library
inline constexpr WordList<2> BackReferring = {"its", "their"};
// library
inline constexpr WordList<13> Ordinals = {"first",   "second", "third", "fourth", "fifth",
                                          "sixth",   "seventh", "eighth", "ninth", "tenth",
                                          "last",    "former", "latter"};
// selector
inline constexpr WordList<4> Quantifiers = {"all", "every", "each", "any"};
// selector
inline constexpr WordList<8> Placing = {"in", "within", "under", "inside",
                                        "for", "from",  "across", "at"};
// selector
inline constexpr WordList<2> RangeOpens = {"from", "between"};
// selector
inline constexpr WordList<6> RangeJoins = {"to", "and", "until", "till", "through", "-"};
// selector; the reader puts these before the host vocabulary's date periods.
inline constexpr WordList<3> PeriodDeterminers = {"last", "this", "next"};
// selector
inline constexpr WordList<1> Postpositions = {"ago"};
// selector
inline constexpr WordList<4> OrdinalSuffixes = {"st", "nd", "rd", "th"};
// selector; the reader puts these after the host vocabulary's date segments.
inline constexpr WordList<2> DatePrepositions = {"since", "until"};
// selector; after the host vocabulary's from-segments.
inline constexpr WordList<2> FromPrepositions = {"from", "since"};
// selector; after the host vocabulary's to-segments.
inline constexpr WordList<2> ToPrepositions = {"to", "until"};
// selector; after the host vocabulary's as-segments.
inline constexpr WordList<2> AsPrepositions = {"as", "at"};
// public
inline constexpr WordList<15> Negators = {
    "not",  "never", "dont",  "doesnt",   "didnt",   "cannot", "cant",      "wont",
    "shouldnt", "don't", "doesn't", "won't", "can't", "shouldn't", "mustn't"};
// public
inline constexpr WordList<7> Negatives = {"no",      "nothing", "none",   "nobody",
                                          "neither", "nor",     "without"};
// library
inline constexpr WordList<3> NegatedAuxiliaries = {"don", "doesn", "didn"};
// selector; Clitics[i] stands for Contracted[i] ("d" for "would", ...).
inline constexpr WordList<5> Clitics = {"d", "ll", "re", "ve", "m"};
inline constexpr WordList<5> Contracted = {"would", "will", "are", "have", "am"};
// library
inline constexpr WordList<4> Continuations = {"and", "also", "plus", "then"};

// selector
inline constexpr std::string_view Vowels = "aeiou";
// public: the 32 characters at which the lexer cuts a turn.
inline constexpr std::string_view Separators =
    " \t\r\n\f\v()[]{}<>\"'`/\\|@#$%^&*-+=~_";
// public
inline constexpr std::string_view Terminators = ".?!;,:";

// Whether the word is one of Negators or Negatives (exact comparison).
bool Negative(std::string_view word);

// Whether the word equals an element of the list (exact comparison).
bool In(std::span<const std::string_view> list, std::string_view word);
bool In(std::span<const std::string> list, std::string_view word);
template <typename List>
  requires std::same_as<List, HashedWords>  // never a list converted to one
bool In(const List& list, std::string_view word) {
  return list.contains(word);
}

// A fixed set of words gathered from some of the lists above and filed by
// length and first byte, so that asking about a word compares it with the
// few words of its length and initial, not with every word of every list.
// For the lists a reading asks about at nearly every token.
class WordIndex {
 public:
  explicit WordIndex(std::initializer_list<std::span<const std::string_view>> lists);

  // Exact (ordinal) membership.
  bool contains(std::string_view word) const {
    const std::size_t key = Key(word);
    for (std::size_t i = start_[key]; i < start_[key + 1]; ++i) {
      if (words_[i] == word) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kLengths = 16;  // longer words share the slot of the empty one
  static constexpr std::size_t kInitials = 32;
  static std::size_t Key(std::string_view word) {
    const std::size_t length = word.size() < kLengths ? word.size() : 0;
    return length * kInitials + (word.empty() ? 0 : static_cast<unsigned char>(word.front()) % kInitials);
  }

  std::vector<std::string_view> words_;  // by key
  std::array<std::size_t, kLengths * kInitials + 1> start_{};
};

// One clause of a turn as the lexer produces it.
struct Clause {
  std::vector<std::string> Tokens;  // lower-cased, in turn order
  bool Interrogative = false;       // the clause ended with "?"
};

// A read-only set of words whose contents a function gathers when one of
// the read operations is first called. The gather function runs once to
// completion under std::call_once; concurrent first readers wait for it and
// share its result; an error it raises reaches the reader that triggered it.
// Copies share the gathered set. The set cannot be changed: Add, Clear and
// Remove raise kiv::Error (kNotSupported).
class Deferred {
 public:
  using Gather = std::function<std::vector<std::string>()>;

  // Raises kiv::Error (kArgument) for an empty gather function.
  explicit Deferred(Gather gather);

  std::size_t Count() const { return Gathered().size(); }
  static constexpr bool IsReadOnly() { return true; }
  bool Contains(std::string_view word) const { return Gathered().contains(word); }
  // The words in ordinal order.
  OrdinalSet::const_iterator begin() const { return Gathered().begin(); }
  OrdinalSet::const_iterator end() const { return Gathered().end(); }
  // Copies the words in ordinal order into `out` from `index` on; raises
  // kiv::Error (kArgument) when they do not fit.
  void CopyTo(std::span<std::string> out, std::size_t index) const;

  [[noreturn]] void Add(std::string_view word);
  [[noreturn]] void Clear();
  [[noreturn]] bool Remove(std::string_view word);

 private:
  const OrdinalSet& Gathered() const;

  struct State {
    std::once_flag once;
    Gather gather;
    OrdinalSet words;
  };
  std::shared_ptr<State> state_;
};

}  // namespace Selector
}  // namespace kiv
