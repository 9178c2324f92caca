// The vocabulary ladder: the term table of a catalogue at a rung.
//
// TermsAt admits for each tool more words the higher the rung: at L0 the
// words the catalogue declares, at L1 their stems and the name's own
// spellings, at L2 the lexicon's derivation family, at L3 lexicon verb
// synonyms that the catalogue itself uses as actions, at L4 title words, at
// L5 the rare words of each tool's description. Every term keeps the lowest
// rung that admitted it. Rungs above L1 draw on the lexicon and refuse an
// empty one.
//
// With a non-empty lexicon the table also carries its not-slip words (the
// English words near its terms that the reader must read as themselves).
// They are found only when first read, once for the whole table, under the
// lexicon's memo lock, and the memo keeps what was found for every later
// table over the same lexicon. The table refers to that lexicon: it must
// outlive the table.
//
// Thread-safety: TermsAt may run on several threads at once, also over one
// lexicon and vocabulary; it writes nothing shared except the lexicon's
// lazily built word sets and its memo (under the memo's lock).
//
// Errors (kiv::Error): a null catalogue (argument, "catalogue"), a null tool
// given to ObjectWordsOf (argument, "tool"), a rung above L1 with an empty
// lexicon (invalid operation, with the message the plan entry reports).
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/term_table.h"

namespace kiv::Vocabulary {

// The 27 words that never become object or description terms, in ordinal
// order.
inline constexpr std::array<std::string_view, 27> StopWords = {
    "a",    "an",   "and",   "as",    "at",    "by",    "for",  "from",  "in",
    "into", "it",   "its",   "of",    "on",    "one",   "or",   "that",  "the",
    "their", "them", "then", "there", "these", "this",  "to",   "with",  "within"};

bool IsStopWord(std::string_view word);

// Thrown by TermsAt when the rows would hold more than the bytes it was
// given: Bytes() is what they would hold at least, by the estimate of
// TermTable::RowBytes, as far as the ladder had got.
class TermsTooLarge : public std::exception {
 public:
  explicit TermsTooLarge(std::size_t bytes) : bytes_(bytes) {}
  std::size_t Bytes() const { return bytes_; }
  const char* what() const noexcept override { return "the term table's rows would pass their bound"; }

 private:
  std::size_t bytes_;
};

inline constexpr std::size_t kUnboundedRows = static_cast<std::size_t>(-1);

// The term table of `catalogue` at `rung`: one row per declared tool, rows in
// ordinal order of tool name (equal names keep catalogue order). A null
// lexicon means Lexicon::Empty(), a null vocabulary HostVocabulary::Shared().
// With `most_row_bytes`, the ladder throws TermsTooLarge as soon as the rows
// built, with the least the current one's lexicon families will add, pass
// it: a lexicon that gives one word a million relatives is refused after
// sizing that family, not after filling a row with it.
TermTable TermsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon = nullptr,
                  const HostVocabulary* vocabulary = nullptr, std::size_t most_row_bytes = kUnboundedRows);

// The message of the refusal of a rung above L1 without a lexicon.
std::string EmptyLexiconMessage(Rung rung);

// The tool's object words: its object segments (or its object alone when it
// has none), without empty words, stop words and repeats, in order.
std::vector<std::string> ObjectWordsOf(const ToolDeclaration* tool);

// A folded word to the sorted set of its spellings.
using Spellings = OrdinalMap<OrdinalSet>;

// The word's spellings; empty for an empty word or one without spellings.
const OrdinalSet& SpelledAs(const Spellings& spellings, std::string_view word);

// The lower-case words of a text: runs of letters (Unicode letters, each
// lower-cased by the simple invariant mapping) of two or more units.
// ContentWords yields them all; Words stops at the first word that opens a
// phrase and skips stop words, giving the head of a title.
std::vector<std::string> ContentWords(std::string_view text);
std::vector<std::string> Words(std::string_view text);

// Whether the word is a preposition, subordinator, conjunction or wh-word.
bool OpensAPhrase(std::string_view word);

// ---- Admission steps, each writing into a map from term to rung ----

using RungMap = OrdinalMap<Rung>;

// Sets the term to `at` unless the map holds it at a rung no higher; an
// empty term or one with a space is not recorded.
void Record(RungMap& into, std::string_view term, Rung at);

// The declared word at L0; at L1 its stem and each spelled form with its
// stem; at L2 its lexicon family; at L3, for an action, its lexicon synonyms
// that some tool declares as its action.
// `budget`, when given, is charged the least the family adds to the row
// before any of it is recorded, and may throw TermsTooLarge.
class RowBudget;
void Admit(std::string_view declared, Rung rung, const Lexicon& lexicon,
           const OrdinalSet& declared_verbs, bool is_action, RungMap& into,
           const OrdinalSet& spelled, RowBudget* budget = nullptr);

// From L4: the first word of the title's head for an action, the others for
// an object, each with its stem.
void AdmitTitle(std::string_view title, Rung rung, bool is_action, RungMap& into);

// At L5: the description's content words (and their stems) of three units or
// more that are not stop words, not among the tool's object terms (`held`)
// and whose stem stands in at most `cap` tools' descriptions.
void AdmitDescription(std::string_view description, Rung rung, const RungMap& held,
                      const OrdinalMap<int>& described_in, int cap, RungMap& into);

}  // namespace kiv::Vocabulary
