// Grammar shapes: the skeleton of a user turn that may leave a tenant.
//
// A shape keeps a turn's closed-class words (articles, pronouns,
// prepositions, auxiliaries, ...) and plain English words as they are, and
// replaces every other word by one of eight placeholders (ACTION, OBJECT,
// PARAMETER, VALUE, IDENTIFIER, DATE, NUMBER, UNKNOWN). No word of the
// customer's catalogue or vocabulary is ever written: every shape goes out
// through a Writer that refuses them, and refuses anything outside the
// alphabet (closed class, English words of the built-in vocabulary, the
// placeholders). A grammar report counts, per shape, the distinct thumbed
// turns that gave it, and names a shape only when at least k turns did.
//
// The closed class, the English words and the sense verbs are built once per
// process (thread-safe) and then only read; everything else is per call.
// Errors: GrammarAlphabetViolation from the writer; a missing table is an
// argument error; the caller's own errors pass unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/errors.h"
#include "plan/support/text.h"

namespace kiv {

struct Catalogue;
struct FeedbackCase;
struct Selection;
class TermTable;

// A shape the writer would not write. Carries only its message.
class GrammarAlphabetViolation : public Error {
 public:
  explicit GrammarAlphabetViolation(const std::string& message) : Error(ErrorKind::kInvalidOperation, message) {}
};

// What a report keeps for one shape.
struct GrammarShapeEntry {
  std::string Shape;
  std::int32_t Turns = 0;
  std::string Verdict;    // the first answer's outcome word, or "other"
  std::string DecidedBy;  // the first answer's deciding rule, or "other"
  std::vector<std::string> Rules;  // rewrite rules it used, distinct, ordinal
};

namespace GrammarShape {

inline constexpr std::array<std::string_view, 8> Placeholders = {
    "ACTION", "OBJECT", "PARAMETER", "VALUE", "IDENTIFIER", "DATE", "NUMBER", "UNKNOWN"};
inline constexpr std::array<std::string_view, 4> RuleNames = {"lexicon", "phrases", "structural", "english"};
// The words that stand for a date (never "may": that one is closed-class).
inline constexpr std::array<std::string_view, 14> DateWords = {
    "january", "february", "march",    "april", "june",      "july",     "august",
    "september", "october", "november", "december", "today", "yesterday", "tomorrow"};
// What a verdict or a deciding rule must match to be written as it is.
inline constexpr std::string_view Slug = "^[a-z][a-z_-]*$";
// Whether a verdict or a deciding rule may be written as it is (Slug).
bool IsSlug(std::string_view text);
inline constexpr std::string_view Schema = "kiv-grammar-report/1";
// The least number of distinct turns a shape needs to be reported, offered
// to callers; Report takes k explicitly.
inline constexpr std::int32_t DefaultK = 5;

// The words of a text: lowered (invariant), split at every character that
// is not a-z, 0-9, an apostrophe, a full stop or an underscore; leading and
// trailing full stops removed (a run of full stops alone is the empty word).
std::vector<std::string> Tokens(std::string_view text);

// The 175 function words and the selector's seventeen closed word lists.
const OrdinalSet& ClosedClass();
// A new set on every call: closed class, English words of the built-in
// vocabulary and the eight placeholders.
OrdinalSet Alphabet();
// SHA-256 (lower-case hex) of the alphabet's words joined with "\n".
std::string AlphabetDigest();

// The tokens of the turn's shape, not guarded. `table` is required; a null
// answer has no argument values, a null catalogue no tools.
std::vector<std::string> Reduce(std::string_view turn, const Selection* answer, const TermTable* table,
                                const Catalogue* catalogue, const OrdinalSet& customer_words);

// The grammar report of the cases (canonical JSON and one line feed). `read`
// answers a case's turn for its agent; a k below 1 counts as 1.
std::string Report(const std::vector<FeedbackCase>& cases,
                   const std::function<const Selection&(const FeedbackCase&)>& read, const TermTable* table,
                   const Catalogue* catalogue, const std::vector<std::string>& customer_words, std::int32_t k);

// The customer's words in a client vocabulary file (blank text: none).
OrdinalSet WordsOfClientFile(std::string_view json);
// The customer's words in a catalogue and its term table (either may be
// null).
OrdinalSet WordsOfCatalogue(const Catalogue* catalogue, const TermTable* table);

// The guard every shape is written through.
class Writer {
 public:
  explicit Writer(const std::vector<std::string>& customer_words);
  explicit Writer(const OrdinalSet& customer_words);

  // The token unchanged when it is in the alphabet and not a customer word.
  const std::string& Token(const std::string& token) const;
  // Every token through Token, joined with single spaces.
  std::string Shape(const std::vector<std::string>& tokens) const;

 private:
  OrdinalSet alphabet_;
  OrdinalSet refused_;
};

}  // namespace GrammarShape
}  // namespace kiv
