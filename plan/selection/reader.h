// The turn reader: the word model of one host vocabulary compiled into
// arrays, sets and maps of its own, joined with some of the fixed English
// lists, so that reading a turn never walks the vocabulary's records.
//
// A reader is built by its vocabulary (HostVocabulary::Reader), which keeps
// it until an edit count changes; it is never changed after construction
// (apart from a bounded, locked cache of word forms that only saves work), so
// one reader serves any number of concurrent readings. Its fields are public
// and read-only by convention: readers are only ever handed out as
// std::shared_ptr<const Selector::Reader>. Every word list keeps the order of
// its sources and is compared ordinally.
//
// Its reading operations follow the fields, grouped by purpose, each group
// defined in the file its comment names. They keep no state between calls;
// positions are indices into a token list, and a position outside the list
// reads as the empty word wherever an operation looks ahead or behind.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plan/selection/normaliser.h"
#include "plan/selection/slip_sequences.h"
#include "plan/selection/word_set.h"
#include "plan/selection/selection.h"
#include "plan/vocabulary/word_lists.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/near_slip_memo.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/word_lookup.h"
#include "plan/vocabulary/word_reading.h"
#include "plan/support/function_ref.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {
class FormsCache;
class CallForms;
class FormsMemo;
class ByFirstLetter;
class SlipIndex;
class TurnFacts;
}  // namespace kiv::reading
namespace kiv {
struct SlipAudit;
}

namespace kiv::Selector {

struct TableView;

class Reader final : public Vocabulary::WordReading {
 public:
  using Words = std::vector<std::string>;

  // A phrasal verb as the reader holds it.
  struct PhrasalWords {
    std::string Verb;
    std::string Particle;
    std::string ReadsAs;  // a sense verb, or empty
  };

  // The characters that begin the mark tokens standing for a turn's values,
  // as UTF-8 text (each is one UTF-16 code unit). None is a separator or a
  // terminator, so a marked token survives lexing whole.
  static constexpr std::string_view ReferenceMark = "\u00A7";  // a reference
  static constexpr std::string_view DateMark = "\u00A4";       // a date or range
  static constexpr std::string_view SpanMark = "\u2021";       // a quoted literal
  static constexpr std::string_view LabelMark = "\u00B6";      // a label word
  // Whether the token is the mark followed by at least one more unit. Every
  // mark begins with a byte past ASCII, so a plain word is told at once.
  static bool StartsWithMark(std::string_view token, std::string_view mark) {
    return token.size() > mark.size() && static_cast<unsigned char>(token[0]) >= 0x80 &&
           token.substr(0, mark.size()) == mark;
  }

  // Builds every field from the vocabulary and the English lists. The
  // reader refers to the vocabulary, which must outlive it.
  explicit Reader(const HostVocabulary& vocabulary);

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The vocabulary the reader was built from.
  const HostVocabulary& Vocabulary() const { return *vocabulary_; }
  // Every agent's rewriting readings of the vocabulary, indexed: made on
  // first use (thread-safe), then only read.
  const Normaliser::ReadingIndex& Rewritings() const;

  std::vector<Words> Senses;  // each sense's verbs, in order
  std::vector<bool> Reads;    // each sense's Reads flag, parallel to Senses
  int PlainSense = -1;        // the last sense marked plain; -1 when none
  std::vector<Words> Kin;     // each kin group's words
  std::vector<PhrasalWords> Phrasal;
  // Form to base; a later row wins. Hashed: every word of a turn is looked
  // up here when its forms are made, and nothing walks it in order.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> Irregular;

  HashedWords VolitionalWords;  // the English Volitional words, then Wanting
  HashedWords Demanding;
  HashedWords Openers;
  HashedWords Light;
  HashedWords Generic;
  HashedWords Attributes;
  HashedWords Getting;
  HashedWords Enumerating;
  HashedWords Naming;
  HashedWords Containing;
  HashedWords Files;
  std::string ReadingVerb;

  HashedWords RelationVerbs;   // idiom Relation: Verbs
  HashedWords RelationNouns;   // idiom Relation: Nouns
  HashedWords ContainerNouns;  // idiom Container: Nouns
  HashedWords CurrencyUnits;
  HashedWords HappenedVerbs;   // idiom WhatHappened: Verbs
  HashedWords HappenedNouns;   // idiom WhatHappened: Nouns
  HashedWords SummariseVerbs;  // idiom Summarise: Verbs
  HashedWords SummariseNouns;  // idiom Summarise: Nouns
  HashedWords DoingWords;      // idiom HowDoing: Words
  HashedWords DoingNouns;      // idiom HowDoing: Nouns
  HashedWords MarkingVerbs;    // idiom MarkAs: Verbs
  // Idiom GoAhead: each phrase split at single spaces, empty pieces kept.
  std::vector<Words> GoAhead;
  HashedWords JudgingAdjectives;  // idiom IsRight: Adjectives
  HashedWords JudgingFillers;     // idiom IsRight: Fillers
  HashedWords Judging;            // idiom IsRight: Verbs

  // Parameter kinds.
  HashedWords Identities;      // Identity
  HashedWords BareIdentities;  // BareIdentity
  HashedWords LabelWords;      // Label
  HashedWords NameKinds;       // NameLike
  HashedWords NameWords;       // Name
  HashedWords ScopeWords;      // Scope
  HashedWords TypeWords;       // Type
  HashedWords CurrencyWords;   // Currency

  // Dates.
  HashedWords Months;
  HashedWords DateUnits;     // Units
  HashedWords Relative;
  HashedWords Periods;       // the English period determiners, then Periods
  HashedWords DateSegments;  // DateSegments, then the English date prepositions
  HashedWords FromSegments;  // the English from-prepositions, then FromSegments
  HashedWords ToSegments;    // the English to-prepositions, then ToSegments
  HashedWords AsSegments;    // the English as-prepositions, then AsSegments

  // Every sense verb, every kin word, Light, Openers, and the verb and
  // particle of every phrasal row.
  OrdinalSet Known;

  // ---- Word forms (reader_words.cc): the forms of a token as this
  // reader's irregular verbs and volitional words give them (see WordForms).
  std::string_view IrregularBase(std::string_view token) const;
  std::vector<std::string> Forms(std::string_view token) const override;
  bool IsClosedClass(std::string_view word) const;
  bool Verbal(std::string_view token) const;
  // IsClosedClass without the reading memo.
  bool ClosedClassWord(std::string_view word) const;

  // ---- Dates and numbers (dates.cc) ----
  // Words here are folded (A to Z lowered). A number is ASCII digits only; a
  // year 1900 to 2099; a day 1 to 31 with at most one ordinal suffix cut; a
  // numeric date three digit groups split by one of "-", "." or "/".
  static bool IsNumber(std::string_view word);
  static bool IsYear(std::string_view word);
  static bool IsDay(std::string_view word);
  static bool IsNumericDate(std::string_view word);
  bool HasMonth(std::span<const std::string_view> words, int at, int length) const;
  // The length in words of the single date starting at `at`, 0 for none.
  int SingleDate(std::span<const std::string_view> words, int at) const;
  // The length in words of the date or range starting at `at`, 0 for none;
  // a date never spans punctuation (a lead inside it or a trail before its
  // end). For a range of two full dates, firstEnd is the joiner's position
  // and secondStart the second date's.
  // The out-values are -1, -1 and false unless a range is found.
  int DateAt(std::span<const std::string_view> words, std::span<const std::string_view> leads,
             std::span<const std::string_view> trails, int at, int& firstEnd, int& secondStart,
             bool& range) const;
  // "as", "from", "to" or "" as the preposition before `at` gives it.
  static std::string RoleBefore(std::span<const std::string_view> words, int at);
  bool IsDateParameter(std::string_view parameter) const;
  // The same of a name's segments, for a caller that has them.
  bool IsDateSegments(const std::vector<std::string>& segments) const;
  bool DateParameter(std::string_view parameter) const { return IsDateParameter(parameter); }

  // ---- References, literals and marks (marks.cc, mark_references.cc) ----
  // A mark token is a mark character and the decimal index of its literal
  // (marks.h); a label mark stands in front of a label word.
  struct Typed;
  class Marks;
  // Inline: every rule of binding asks them of every token.
  static bool IsReference(std::string_view token) { return StartsWithMark(token, ReferenceMark); }
  static bool IsDate(std::string_view token) { return StartsWithMark(token, DateMark); }
  static bool IsSpan(std::string_view token) { return StartsWithMark(token, SpanMark); }
  static bool IsLabel(std::string_view token) { return StartsWithMark(token, LabelMark); }
  static bool IsMarked(std::string_view token) { return IsReference(token) || IsDate(token) || IsSpan(token); }
  // The index after the mark of a marked token; -1 for any other token.
  static int MarkIndex(std::string_view token);
  // The token without its label mark.
  static std::string_view Word(std::string_view token) {
    return IsLabel(token) ? token.substr(LabelMark.size()) : token;
  }
  bool IsLabelWord(std::string_view word) const;
  // The value a token stands for, as typed; with no marks, Word(token).
  std::string Literal(std::string_view token, const Marks* marks) const;
  // A to Z lowered, nothing else changed.
  static std::string Folded(std::string_view word);
  // The word split at "-", "_" and "/", empty pieces dropped.
  static std::vector<std::string> Pieces(std::string_view word);
  // Whether `mark` stands inside the word between two letters or digits.
  static bool Inner(std::string_view word, char mark);
  // Whether a trail holds a clause end.
  static bool Ends(std::string_view trail);
  // The word whose trail closes the quote opened in the lead of `at`, or -1.
  static int QuotedEnd(std::span<const std::string_view> leads, std::span<const std::string_view> trails, int at);
  // The utterance cut at white space, with name=value and title:value split
  // and "A / B" joined. Each word is a view of the utterance, or of the
  // texts of `joined` for words joined across a slash.
  std::vector<Typed> Shaped(std::string_view utterance, const OrdinalSet& parameterWords,
                            std::deque<std::string>& joined) const;
  // Replaces every date, labelled span, quoted text and reference of the
  // utterance by a mark token and records its literal. Each spelling of a
  // reference keeps its own literal: ABC-1 and abc-1 are two values.
  Marks MarkReferences(std::string_view utterance, const OrdinalSet& objectTerms, const OrdinalSet& declaredTerms,
                       const OrdinalSet& catalogueNames, const OrdinalSet& parameterWords,
                       const OrdinalSet& parameterHeads) const;

  // ---- Heads, nouns and verb senses (heads.cc, senses.cc, writes.cc) ----
  // How close a tool's verbs are to the turn's verb.
  enum class Nearness { None = 0, Reading = 1, Group = 2, Exact = 3 };
  static bool About(const std::vector<std::string>& tokens, int position);
  static bool Determined(const std::vector<std::string>& tokens, int position);
  // Determined at each position below `count`, in one pass: a clause of many
  // values asks it of every one of them.
  static std::vector<char> DeterminedEach(const std::vector<std::string>& tokens, int count);
  bool Named(const std::vector<std::string>& tokens, int position, const OrdinalSet& objectTerms) const;
  static bool Definite(std::string_view token);
  static bool Joined(const ToolTerms& tool);
  int ContainerAt(const std::vector<std::string>& tokens) const;
  bool Gets(const ToolTerms& tool) const;
  bool Enumerates(const ToolTerms& tool) const;
  static std::string NameHead(const ToolTerms& tool);
  static bool NamedPlural(const ToolTerms& tool);
  static std::string NamedHead(const ToolTerms& tool);
  int HeadNoun(const std::vector<std::string>& tokens, int verb, const OrdinalSet& objectTerms) const;
  // Five units or more ending in "ed", and no object term as written or
  // singular.
  static bool Participle(std::string_view token, const OrdinalSet& objectTerms);
  static bool IsParticiple(std::string_view token);
  static bool EndsPhrase(std::string_view token);
  bool UnknownHead(const std::vector<std::string>& tokens, int verb, const OrdinalSet& objectTerms,
                   const OrdinalSet& actionTerms) const;
  // lemmas may be null (no lexicon).
  bool SpecificVerb(const std::vector<std::string>& tokens, int position, const OrdinalSet& objectTerms,
                    const WordLookup* lemmas) const;
  bool IdentifiedAt(const std::vector<std::string>& tokens, int position, const OrdinalSet& objectTerms) const;
  // The sense groups of a request clause's verb; sets `verb` to its position
  // (-1 for none) and `specific` for a lexicon verb that no group knows.
  std::set<int> VerbSenses(const Clause& clause, int firstObject, const OrdinalSet& actionTerms,
                           const OrdinalSet& objectTerms, const WordLookup* lemmas, int& verb, bool& specific) const;
  static bool DeclaresObject(const ToolTerms& tool, std::string_view word);
  static std::vector<std::string> DeclaredVerbs(const ToolTerms& tool);
  // The sense groups of the tool's declared verbs.
  std::set<int> DeclaredSenses(const ToolTerms& tool) const;
  Nearness SenseOf(const ToolTerms& tool, const std::set<int>& senses) const;
  bool WritesIn(const ToolTerms& tool, const std::set<int>& senses) const { return SharesWrite(tool, senses); }
  int WriteCoverageOf(const ToolTerms& tool, const std::vector<std::string>& turn) const {
    return WriteCoverage(tool, turn);
  }
  bool Adverb(std::string_view token) const;
  bool NamesParameter(const ToolTerms& tool, const std::vector<std::string>& tokens, const OrdinalSet& spokenObjects,
                      int firstObject) const;
  static bool Destination(const std::vector<std::string>& turn, int position);
  bool WritesByName(const ToolTerms& tool) const;
  bool Writes(const ToolTerms& tool) const;
  bool Changes(const ToolTerms& tool) const;
  bool AskedToWrite(const ToolTerms& tool, const std::vector<Clause>& clauses,
                    const std::vector<std::string>& turn, bool saidWrite) const;
  bool SharesWrite(const ToolTerms& tool, const std::set<int>& senses) const;
  int WriteCoverage(const ToolTerms& tool, const std::vector<std::string>& turn) const;
  bool IsCurrencyUnit(const std::vector<std::string>& turn, int position, const std::set<int>& claimed,
                      const OrdinalSet& actionTerms, const OrdinalSet& objectTerms) const;

  // ---- Lexing, clauses and requests (lexing.cc, requests.cc, scopes.cc) ----
  static std::string WithoutAsides(std::string_view utterance);
  // Fills `conjoined` with one entry per clause returned: the conjunction
  // that joined the clause to the text before it, or "".
  // Asides are blanked first; ASCII capitals are lowered; ASCII separators
  // and any Unicode white space end a word; conjunctions split clauses and
  // are not tokens; terminators end a clause.
  static std::vector<Clause> Lexed(std::string_view utterance, std::vector<std::string>& conjoined);
  // The same clauses, each handed to `take` with its conjunction as soon as
  // it is whole; `take` may move the clause away, and answers whether it
  // wants the clauses after it. A reader that needs only the first words of
  // a long turn lexes no further than them.
  using ClauseTaker = std::function<bool(Clause& clause, const std::string& joiner)>;
  static void LexEach(std::string_view utterance, const ClauseTaker& take);
  // Lexed clauses; with actions, rejoined where a conjunction split one
  // request.
  std::vector<Clause> Clauses(std::string_view utterance, const OrdinalSet* actions,
                              const OrdinalSet* objects) const;
  std::vector<Clause> Rejoin(std::vector<Clause> clauses, const std::vector<std::string>& conjoined,
                             const OrdinalSet* actions, const OrdinalSet* objects) const;
  bool Opens(const std::vector<std::string>& tokens, const OrdinalSet& actions) const;
  // The index where the head of a clause ends. Words before `from` name no
  // object (a verb the reader put there).
  int Head(const std::vector<std::string>& tokens, const OrdinalSet* objects, const OrdinalSet* actions,
           const OrdinalSet* joiners, int from = 0) const;
  bool Continues(const std::vector<std::string>& tokens, int at, const OrdinalSet& objects,
                 const OrdinalSet* joiners) const;
  // Whether a clause asks the tools for something (by the fixed order of
  // request rules); AsksFor is false for denials and how-do-I questions.
  bool IsRequest(const Clause& clause, const OrdinalSet& declared, const OrdinalSet* actions,
                 const WordLookup* lemmas) const;
  bool AsksFor(const std::vector<std::string>& tokens) const;
  std::set<int> WriteSenses(std::string_view utterance, const OrdinalSet& actionTerms,
                            const OrdinalSet& objectTerms) const;
  // As above, with `declared` the two sets joined, for callers that ask about
  // many turns over one view (joining them costs more than the reading).
  std::set<int> WriteSenses(std::string_view utterance, const OrdinalSet& actionTerms,
                            const OrdinalSet& objectTerms, const OrdinalSet& declared) const;
  bool OnlyByItsScope(const ToolTerms& tool, const std::vector<std::string>& turn, int at) const;
  bool PlacedInScope(reading::TurnFacts& facts, int at) const;
  bool Qualifies(reading::TurnFacts& facts, int at) const;

  // ---- Parameter and noun tests (parameters.cc) ----
  // The object terms that the word before `position` names (past a label).
  OrdinalSet NounBefore(const std::vector<std::string>& turn, int position, const OrdinalSet& objectTerms) const;
  // Whether the parameter takes values of those nouns (ticketId, ticket).
  bool Holds(const ToolTerms& tool, const OrdinalSet& nouns, std::string_view parameter) const;
  static bool Abbreviates(std::string_view shortWord, std::string_view word);
  bool CanTake(const ToolTerms& tool, std::string_view noun) const;
  bool IsScope(std::string_view parameter) const;
  bool IsScopeSegments(const std::vector<std::string>& segments) const;
  bool ScopeParameter(std::string_view parameter) const { return IsScope(parameter); }
  bool HasSegment(std::string_view parameter, const std::vector<std::string>& words) const;
  // Where the "/" that splits a pair such as owner/repo stands, counted in
  // UTF-16 units (of "équipe/repo" 6), or -1.
  static int PairAt(std::string_view literal);
  static int PairIn(std::string_view literal) { return PairAt(literal); }
  // The distinct references that follow a noun and stand in no scope.
  int References(reading::TurnFacts& facts) const;
  // The number of different tokens at the positions.
  static int Distinct(const std::vector<std::string>& turn, const std::vector<int>& positions);

  // ---- Binding values and argument supply (binding.cc, supply.cc) ----
  // Binds values of the turn to the tool's required parameters by the shape
  // of the turn; returns the parameters bound. Adds the positions it uses to
  // `claimed`; writes values only when `values` is given.
  // `claimed` must be flagged in the facts' Claimed() too.
  OrdinalSet Bind(const ToolTerms& tool, reading::TurnFacts& facts, std::set<int>& claimed,
                  OrdinalMap<std::string>* values) const;
  // Returns the required parameters the turn leaves missing, in order.
  std::vector<std::string> Supply(const ToolTerms& tool, const std::vector<std::string>& turn,
                                  const OrdinalSet& actionTerms, const OrdinalSet& objectTerms, std::set<int>& claimed,
                                  const Marks* marks, OrdinalMap<std::string>* values) const;
  // As above, with the facts of the turn, its terms and its marks: a
  // reading that weighs many tools against one turn makes them once.
  std::vector<std::string> Supply(const ToolTerms& tool, reading::TurnFacts& facts, std::set<int>& claimed,
                                  OrdinalMap<std::string>* values) const;
  // Whether the multi-word name is spoken ending at `position`.
  bool NamedWhole(const std::vector<std::string>& segments, const std::vector<std::string>& turn, int position) const;
  std::vector<std::string> MissingFor(const ToolTerms& tool, const std::vector<std::string>& turn,
                                      const OrdinalSet& actionTerms, const OrdinalSet& objectTerms) const;
  // The distinct references the tool takes that follow a noun.
  int Held(const ToolTerms& tool, const std::vector<std::string>& turn, const OrdinalSet& actionTerms,
           const OrdinalSet& objectTerms, const Marks* marks) const;
  // As above, of the positions a supply of the tool claimed in the turn.
  int HeldOf(reading::TurnFacts& facts, const std::set<int>& claimed) const;
  // Whether a reference of the turn names the tool's object but the tool
  // cannot take it.
  bool Unanswerable(const ToolTerms& tool, const std::vector<std::string>& turn, const OrdinalSet& actionTerms,
                    const OrdinalSet& objectTerms, const Marks* marks) const;
  // As above, given the positions Supply claimed for the tool.
  bool LeftUnanswerable(const ToolTerms& tool, reading::TurnFacts& facts, const std::set<int>& claimed) const;

  // ---- Slips (slips.cc, near_words.cc; sequences in slip_sequences.h) ----
  // One slip is one UTF-16 unit left out, one added, or two adjacent
  // different units swapped; a replaced unit counts as two slips. Words are
  // compared ordinally and case-sensitively; a letter is a to z. None of
  // these takes a lock but the memo's own, for a lookup or insertion alone.
  using LetterCounts = std::array<int, 26>;
  // A lexicon word to those of its inflections that are two slips from a term.
  using TwoSlipMap = OrdinalMap<std::vector<std::string>>;

  // Whether typed is exactly one slip from word; equal words are not.
  static bool OneSlip(std::string_view typed, std::string_view word);
  static bool IsOneSlip(std::string_view typed, std::string_view word) { return OneSlip(typed, word); }
  // Whether typed is exactly two slips from word (restricted edit distance 2
  // with a replacement costing 2); false for one slip or none.
  static bool TwoSlips(std::string_view typed, std::string_view word);
  // The strings one slip from word, made one at a time.
  static SlipSequence Slips(std::string_view word) { return SlipSequence(word); }
  // The lemma's regular inflections, made one at a time.
  static InflectedSequence Inflected(std::string_view lemma) { return InflectedSequence(lemma); }
  // The plural spellings whose singular is word, made one at a time.
  static UnsingularSequence Unsingular(std::string_view word) { return UnsingularSequence(word); }
  // The word itself, then the candidate lemmas of at least three units not
  // yet listed: its singular; without "es"; without "ed" and without "d";
  // without "ing" and that + "e" (deleted: deleted, delet, delete).
  static std::vector<std::string> Lemmas(std::string_view word);
  // The number of bits set.
  static int Bits(std::uint32_t set);
  // Whether the word's units that are not letters, plus the letter-by-letter
  // difference between its letter counts and `letters`, come to at most
  // `most`.
  static bool CountsWithin(std::string_view word, const LetterCounts& letters, int most);
  // The lexicon words some regular inflection of which is two slips from the
  // term (TwoSlipsEnglishAll for one term; empty when there are none).
  static TwoSlipMap TwoSlipsEnglish(std::string_view term, const WordLookup& lexicon);
  // For each term with at least one such word, its TwoSlipMap. Cheap letter
  // tests (lengths, letter sets, letter counts) rule out nearly every pair
  // before an edit distance is computed.
  static OrdinalMap<TwoSlipMap> TwoSlipsEnglishAll(std::span<const std::string> terms, const WordLookup& lexicon);
  // The near words of each term (each of at least four units, all letters),
  // searched over the lexicon's near-word index; terms with none share one
  // empty set.
  static std::vector<NearSlipMemo::Near> SearchEnglishNear(std::span<const std::string_view> terms,
                                                           const WordLookup& lexicon);
  // The verbs of every sense, then the openers, of at least four units and
  // all letters: the verbs a term table reads slips against.
  OrdinalSet SlipVerbs() const override;
  // Stores in the memo, for each term of at least four units, all letters,
  // that it does not hold yet, the lexicon words one slip (then de-pluralised
  // and de-inflected) from it and, for terms over seven units, those two
  // slips from it through their inflections: taken from `kept` where it
  // holds the term, else searched and added to `kept` too. Does nothing when
  // the lexicon or the memo is null or the lexicon is empty. The memos lock
  // each lookup and insertion alone, never the search.
  void WarmEnglishNear(std::span<const std::string> terms, const WordLookup* lexicon, NearSlipMemo* memo,
                       NearSlipMemo* kept) const override;
  void WarmEnglishNear(std::span<const std::string> terms, const WordLookup* lexicon, NearSlipMemo* memo) const {
    WarmEnglishNear(terms, lexicon, memo, nullptr);
  }
  // The lexicon words near the terms (taken from the memo, or searched and
  // added to it) none of whose forms is a term; empty when the lexicon is
  // null or empty. With a null memo nothing is kept. The answer does not
  // depend on what the memo drops meanwhile.
  OrdinalSet EnglishNear(std::span<const std::string> terms, const WordLookup* lexicon,
                         NearSlipMemo* memo) const override;
  // EnglishNear of each group of a table's terms at once, with no memo of
  // the call's own: the distinct terms are sorted once and each group finds
  // its terms' words by position (a 100 KB catalogue names about 14,000
  // terms, each looked up twice in a memo of its own before).
  std::vector<std::vector<std::string>> EnglishNearEach(std::span<const std::string> terms,
                                                        std::span<const std::size_t> ends, const WordLookup* lexicon,
                                                        NearSlipMemo* kept) const override;

  // ---- Respellings, compounds and run-together words (respellings.cc,
  // run_together.cc) ----
  // A compound is two words of adjacent object parts of a tool joined by one
  // blank ("file share"). A word is all letters when every unit is a to z;
  // it has a form in a set when one of its Forms is a member.

  // Whether the token is a function word or has a form among Known or
  // declared.
  bool IsKnown(std::string_view token, const OrdinalSet& declared) const;
  // The one term (declared, or a verb of `verbs` with the token's first
  // unit) that the token slips from: one slip from the token or its
  // singular, or, for tokens over seven units with no one-slip term, two
  // slips from a declared term over seven units. Empty for tokens of three
  // units or fewer, not all letters or known; when a lemma of the token is
  // in notSlips (an English word); and when the terms found have different
  // stems (several of one stem give the shortest).
  // `index`, when given, files `declared` (see SlipIndex).
  OrdinalSet Respelt(std::string_view token, const OrdinalSet& declared, WordSet notSlips,
                     std::span<const std::string> verbs, const reading::SlipIndex* index = nullptr) const;
  // Every compound of the tools' adjacent object parts.
  static OrdinalSet Compounds(std::span<const ToolTerms> tools);
  // The readings of a token of over five units, all letters, as a compound
  // typed without its blank: "left right" for each cut leaving at least
  // three units on each side where a form of each half makes a compound.
  std::vector<std::string> RunTogether(std::string_view token, WordSet compounds) const;
  // RunTogether, except for no verbs, a known token, or a token with a lemma
  // in notSlips, which give nothing.
  std::vector<std::string> Unjoined(std::string_view token, WordSet compounds, const OrdinalSet& declared,
                                    WordSet notSlips, std::span<const std::string> verbs) const;
  // The lexicon words (six units or more, all letters) that split into the
  // two halves of a compound of the tools. A null lexicon has no words.
  OrdinalSet RunTogetherEnglish(std::span<const ToolTerms> tools, const WordLookup* lexicon) const override;
  // Whether the tokens at `at` and `at` + 1 are one declared term typed with
  // a blank inside: both parts (two units or more, all letters, no function
  // word, no opener), the first with no form in valueHeads, and joined over
  // five units with a form in declared.
  bool Apart(const std::vector<std::string>& tokens, int at, const OrdinalSet& declared,
             const OrdinalSet& valueHeads) const;
  // The two tokens joined when Apart holds at `at` but at neither neighbour;
  // otherwise empty.
  std::string Rejoined(const std::vector<std::string>& tokens, int at, const OrdinalSet& declared,
                       const OrdinalSet& valueHeads) const;
  // The same, for callers that ask of many pairs against one declared set
  // and keep its first-letter test (reading::ByFirstLetter) across them.
  bool Apart(const std::vector<std::string>& tokens, int at, reading::ByFirstLetter& declared,
             const OrdinalSet& valueHeads) const;
  std::string Rejoined(const std::vector<std::string>& tokens, int at, reading::ByFirstLetter& declared,
                       const OrdinalSet& valueHeads) const;
  // Apart of the pair `first`, `second`, for a caller that keeps what it
  // learns of each word: `parts` tells whether both may be parts (neither a
  // function word nor an opener) and the first names no value head;
  // `joinedNames` whether some form of the joined word is in declared. Each
  // is asked only when the pair's letters and the joined word's first letter
  // leave the answer open.
  bool Apart(const std::string& first, const std::string& second, reading::ByFirstLetter& declared,
             FunctionRef<bool()> parts, FunctionRef<bool(const std::string&)> joinedNames) const;

  // ---- English rewrites (kindred.cc, english_idioms.cc, filed.cc) ----
  // Each rewrite works in place on a clause's tokens and appends one line
  // beginning "english:" to `applied`, reported as the selection's
  // Rewrites. A word has a form in a set when one of its Forms is a member.

  // What the kinship reading found besides its rewrites.
  struct Kinship {
    // A slip or split word was seen that would have been read with slips on.
    bool UnreadSlip = false;
    // The subject of a relation question no relation noun could carry.
    std::string Relating;
    // Each slip reading applied: the typed text, " -> " and the reading.
    std::vector<std::string> Slips;
  };
  // Rewrites each clause in turn: the summarise, what-happened and
  // how-doing idioms, possessives, correctness questions, relation
  // questions, passive requests, "mark ... as", initials, and word by word
  // split terms, kin words and (with readSlips) slips and run-together words.
  // With `keptFor` (the view that owns the sets), what each word reads as
  // is kept for the whole call, which may read the turn several times.
  Kinship Kindred(std::vector<Clause>& clauses, const OrdinalSet& declared, const OrdinalSet& actions,
                  std::vector<std::string>& applied, const OrdinalSet& valueHeads, WordSet notSlips, bool readSlips,
                  std::span<const std::string> verbs, WordSet compounds,
                  std::shared_ptr<const void> keptFor = nullptr) const;
  // Puts the file noun (and a declared extension) before each value whose
  // literal looks like a file name.
  void Filed(std::vector<Clause>& clauses, const Marks& marks, const OrdinalSet& declared,
             std::vector<std::string>& applied) const;
  // Drops "and its/their ..." after an object.
  void Possessed(std::vector<std::string>& tokens, std::vector<std::string>& applied) const;
  // The clause with an obligation in the passive ("X should be deleted")
  // recast as a request ("delete X"), or empty.
  std::vector<std::string> Passive(const std::vector<std::string>& tokens, const OrdinalSet& actions) const;
  // "is/does/are X right" becomes the first judging verb among the actions.
  void Judged(std::vector<std::string>& tokens, const OrdinalSet& actions, std::vector<std::string>& applied) const;
  // Drops a go-ahead phrase; "mark X as resolved" becomes "resolve X".
  void Marked(std::vector<std::string>& tokens, const OrdinalSet& actions, std::vector<std::string>& applied) const;
  // "which X does Y use": the relation verb becomes a declared relation
  // noun, or, with none, the subject Y is returned to ask about.
  std::string Related(std::vector<std::string>& tokens, const OrdinalSet& declared,
                      std::vector<std::string>& applied) const;
  // The declared words of the kin groups holding the token, reduced to the
  // shortest when all share one stem.
  OrdinalSet KinTargets(std::string_view token, const OrdinalSet& declared) const;
  // Whether some token shares a form with the first of the nouns.
  bool Says(const std::vector<std::string>& tokens, std::span<const std::string> nouns) const;
  // The target in the token's number: the plural of the target for a
  // plural token.
  static std::string KinWritten(std::string_view token, std::string_view target);
  // ---- Turn parsing (parse.cc) ----
  // The rows a turn is read against, with the term table behind them when
  // the caller has one (its verbs, verb lemmas and not-slip verbs).
  struct Table {
    Table(const TermTable& table) : Rows(table.begin(), table.end()), Terms(&table) {}  // NOLINT: implicit
    Table(std::span<const ToolTerms> rows) : Rows(rows) {}                              // NOLINT: implicit
    Table(const std::vector<ToolTerms>& rows) : Rows(rows) {}                           // NOLINT: implicit
    std::span<const ToolTerms> Rows;
    const TermTable* Terms = nullptr;
  };
  using Rows = std::vector<const ToolTerms*>;
  struct Parsed;
  // What a reading takes of the table's visible rows (TableView): the rows
  // with terms, by name, read with the table's verbs (a turn's reading), or
  // every visible row in table order, without verbs (the values of a reply,
  // the host's rewrites). The view of a term table's own rows is kept with
  // the table and shared by later readings; any other is made afresh.
  enum class ViewOf { Reading, Shown };
  std::shared_ptr<const TableView> Viewed(const Table& table, std::span<const std::string> visible,
                                          ViewOf kind) const;
  // The turn marked and cut into clauses against the view's rows; with
  // english, the English rewrites applied (and the slip readings, with slips
  // too).
  Parsed Parse(std::shared_ptr<const TableView> view, std::string_view utterance, bool english,
               bool slips) const;
  // As above against a view made of the rows; verbs is the term table behind
  // them, or null.
  Parsed Parse(const Rows& reading, std::string_view utterance, bool english, bool slips,
               const TermTable* verbs) const;
  bool IsOpener(std::string_view word) const;
  bool IsScopeWord(std::string_view word) const;
  bool IsTypeWord(std::string_view word) const;
  bool IdentityWord(std::string_view word) const;
  static bool IsAuxiliary(std::string_view word);
  static std::string SingularOf(std::string_view word);
  static std::string PluralOf(std::string_view word);
  bool Asks(const std::vector<std::string>& tokens) const { return AsksFor(tokens); }
  // The name's segments joined by single blanks: the form questions use.
  static std::string Spoken(std::string_view name);
  bool Lists(const ToolTerms& tool) const { return Enumerates(tool); }
  static std::string HeadOf(const ToolTerms& tool);

  // ---- Reading a turn (read.cc, read_clause.cc, cascade.cc) ----
  // Reads the turn against the rows of the table that `visible` names and
  // narrows the admitted tools by the tie-break cascade. Never fails on
  // user input: a turn that names nothing gives an answer with evidence only.
  Selection Read(const Table& table, std::string_view utterance, std::span<const std::string> visible, bool slips,
                 bool english) const;
  // Fills Axis, Related and RelatedMore once every clause is read.
  static void Witnessed(Selection& answer, const Rows& reading, const OrdinalSet& axes, const OrdinalSet& actions,
                        const OrdinalSet& objects);

  // ---- Slip audit (slip_audit.cc) ----
  // A slipped string to the terms or verbs it can come from.
  using Reach = OrdinalMap<std::vector<std::string>>;
  // How the rows' terms and the table's verbs survive one typing slip, when
  // read back by Respelt; English words two slips from long terms; compounds
  // typed run together and terms typed split apart. table and lexicon may
  // be null (no verbs; no English words). The two memos are the caller's,
  // shared across the audits of one call and never by two audits at once:
  // twoSlips gains the terms it lacks, and an empty verbReach is filled
  // (a given, non-empty one is used as it stands). Agents is left empty.
  SlipAudit AuditSlips(const Rows& visible, const TermTable* table, const WordLookup* lexicon,
                       OrdinalMap<TwoSlipMap>* twoSlips, Reach* verbReach) const;
  // The keys of both maps in order, each once: a key of both with the first
  // map's words followed by the second's that it lacks.
  static std::vector<std::pair<std::string, std::vector<std::string>>> Merged(const Reach& first,
                                                                            const Reach& second);

  // ---- The selection pipeline (pipeline.cc) ----
  // Reads one instruction for an agent (empty for none): host rewrites, slip
  // arbitration, English cross-checks, noun-phrase requests and confirm-first
  // writes. Every answer has its Sources and Question filled.
  Selection Select(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                   std::string_view agent) const;
  Selection Hosted(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                   std::string_view agent) const;
  // While one lives on a thread, the long texts a reader reads there for
  // the host (Hosted) against one table, visible set and agent are read
  // once: a turn may read one text twice (a noun phrase tried as a request
  // by the reader, then asked again by the session). Nothing outlives it.
  class HostReadings;
  // While one lives on a thread, the reading verb this reader put before a
  // verbless turn (Shown) is known as the reader's own: a reading whose
  // first clause opens with it takes it as the verb, never as an object.
  class PutVerb;
  Selection HostedAfresh(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                         std::string_view agent) const;
  // Whether the host's rewrites read the two texts alike: the vocabulary
  // rewrites nothing, or neither text is rewritten, or both are rewritten
  // to the same text by the same rewrites.
  bool HostsAlike(const Table& table, std::string_view a, std::string_view b, std::span<const std::string> visible,
                  std::string_view agent) const;
  // Whether the reading of a noun phrase as a request (Shown) treats two
  // texts of the same words alike where it looks at their blanks: whether
  // the text holds a blank, and which opening continuation words it drops.
  static bool ShownAlike(std::string_view a, std::string_view b);
  Selection Attributed(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                       bool slips) const;
  Selection Arbitrated(const Table& table, const Selection& typed, const Selection& slipped) const;
  Selection ReadOnce(const Table& table, std::string_view utterance, std::span<const std::string> visible, bool slips,
                     bool askUnread) const;
  // Tries a turn that is only a noun phrase as a request: its own reading
  // (the turn read behind the reading verb, through Hosted), or none when
  // that does not apply and `typed` stands.
  std::optional<Selection> Shown(const Table& table, std::string_view utterance, const Selection& typed,
                                 std::span<const std::string> visible, std::string_view agent) const;
  // The text read (through Hosted) behind the reading verb put before it,
  // the verb taken as the verb only (PutVerb).
  Selection ReadBehindVerb(const Table& table, std::string_view text, std::span<const std::string> visible,
                           std::string_view agent) const;
  // Whether `behind`, the reading (through Hosted) of `text` put behind the
  // reading verb, matched a term with a word of the text itself, by its
  // place: not the verb's place, and not a word of the text spelt like the
  // verb that names only an action there. A reading that matched nothing
  // of the text read the verb alone, whatever the text says.
  bool ReadsOwnWord(const Table& table, std::string_view text, const Selection& behind,
                    std::span<const std::string> visible, std::string_view agent) const;
  // Whether the answer offers the reading of a typing slip it did not read
  // (an "english:unread-slip" rewrite): a reading of a word as typed.
  static bool OffersSlip(const Selection& answer);
  // A write named only by its object is confirmed first.
  bool PutFirst(const Table& table, const Selection& answer) const;
  static std::vector<std::string> Offered(const Selection& answer);
  static Selection Finish(Selection answer);
  // The values a reply gives for a tool already chosen; values the reply
  // holds but no parameter takes go to `loose`.
  OrdinalMap<std::string> ValuesFor(const Table& table, std::string_view utterance,
                                    std::span<const std::string> visible, const ToolTerms* tool,
                                    std::vector<std::string>& loose) const;
  // The same for each of several tools, the reply read once (a reply may
  // choose among thousands of candidates): each tool's values and loose
  // values are those ValuesFor gives it alone, but that with `few_loose`
  // a tool keeps only its first loose values, one more than it has
  // parameters: enough to tell whether they fill those left open, where a
  // reply of thousands of values would give each of thousands of tools all
  // of them.
  struct ToolValues {
    OrdinalMap<std::string> values;
    std::vector<std::string> loose;
  };
  std::vector<ToolValues> ValuesForEach(const Table& table, std::string_view utterance,
                                        std::span<const std::string> visible,
                                        std::span<const ToolTerms* const> tools, bool few_loose = false) const;

 private:
  // The utterance as the host's vocabulary rewrites it; `applied` gets the
  // rewrites made.
  std::string HostRewrite(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                          std::string_view agent, std::vector<std::string>& applied) const;
  // Whether a single date may start with the word: one that starts with a
  // digit, or a month, relative or period word. Most words of a turn fail
  // this with one hashed look-up, before the lists are walked.
  bool MayStartDate(std::string_view word) const;

  const HostVocabulary* vocabulary_;
  mutable std::once_flag rewritings_made_;
  mutable std::unique_ptr<const Normaliser::ReadingIndex> rewritings_;
  // What the views this reader makes of a table read of the reader: its
  // closed-class words, the fixed lists with VolitionalWords (the
  // vocabulary's wanting words), written out. Readers alike in them make
  // alike views, so the views kept with a table are kept under it and
  // shared: a vocabulary miner's trial readers (one per candidate row, on
  // one table) reuse the view of the reader they were made beside rather
  // than each make their own (150 tools: an eighth of a trial's time).
  std::string view_key_;
  // Views of Months, Relative and Periods: the request's vocabulary may
  // name thousands, so keyed per process.
  std::unordered_set<std::string_view, WordHash> date_words_;
  // The senses each verb of Senses belongs to, in order: a tool's senses are
  // asked for every tool of every reading, and Senses holds hundreds of verbs.
  std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> sense_groups_;
  const std::vector<int>& SenseGroupsOf(std::string_view verb) const;
  // Where each form of each kin word stands: its group and its place there,
  // in order. A turn of many words asks each for its kin groups and their
  // words that name a term, and a client vocabulary may hold thousands of
  // groups, or of words in one.
  struct KinPlace {
    int group;
    int word;
  };
  std::unordered_map<std::string, std::vector<KinPlace>, TextHash, std::equal_to<>> kin_places_;
  // The forms of words met by any reading (reading::FormsCache): the one
  // thing a reader adds to after construction, behind its own lock.
  friend class reading::FormsMemo;
  friend class reading::CallForms;
  std::shared_ptr<reading::FormsCache> forms_cache_;
  // The forms of the vocabulary's own function words, sense verbs and
  // irregular forms, which nearly every turn holds: made with the reader and never changed after,
  // so readings share them without a lock, and a plan call (which keeps no
  // word its turn brought) need not make them again. Only the vocabulary
  // chooses these words, never a turn.
  std::shared_ptr<const reading::FormsCache> vocabulary_forms_;
  // Whether vocabulary_forms_ holds every function word and irregular form:
  // a word it lacks then has no irregular base and is no function word.
  bool vocabulary_forms_whole_ = false;
  void KeepVocabularyForms();
};

class Reader::PutVerb {
 public:
  // `spellings`: the verb's tokens as each reading may open with them (as
  // put, and as the host's rewrites write the verb alone).
  PutVerb(const Reader& reader, std::vector<std::vector<std::string>> spellings);
  ~PutVerb();
  PutVerb(const PutVerb&) = delete;
  PutVerb& operator=(const PutVerb&) = delete;

  // The innermost one living on this thread for the reader, or null.
  static const PutVerb* For(const Reader& reader);
  // How many of the clause's first tokens are the verb put there: 0 when
  // the clause does not open with the verb.
  std::size_t Opening(const std::vector<std::string>& tokens) const;

 private:
  const Reader& reader_;
  PutVerb* previous_;
  std::vector<std::vector<std::string>> spellings_;
};

class Reader::HostReadings {
 public:
  explicit HostReadings(const Reader& reader);
  ~HostReadings();
  HostReadings(const HostReadings&) = delete;
  HostReadings& operator=(const HostReadings&) = delete;

 private:
  friend class Reader;
  // A shorter text costs less to read again than to keep.
  static constexpr std::size_t kKeptFrom = 1024;
  struct Kept {
    Selection reading;
    // The reading's own counts of white-space reads (Marks), told again
    // whenever it is used, as a reading made afresh would.
    std::uint64_t start_searches = 0;
    std::uint64_t space_reads = 0;
  };
  static HostReadings* For(const Reader& reader);
  // Whether readings against these belong here: the first use fixes them.
  bool Fits(const Table& table, std::span<const std::string> visible, std::string_view agent);

  const Reader& reader_;
  HostReadings* previous_;
  bool fixed_ = false;
  const ToolTerms* rows_ = nullptr;
  std::size_t row_count_ = 0;
  const TermTable* terms_ = nullptr;
  std::vector<std::string> visible_;
  std::string agent_;
  std::unordered_map<std::string, Kept, WordHash, std::equal_to<>> readings_;

  // The marks and clauses of long texts parsed while these live, by text,
  // each kept with the view whose word sets marked it (held, so that their
  // addresses name those sets): a reply is parsed against the view of the
  // shown rows after the reading of the same text parsed it against the
  // reading view, and views of the same rows share their word sets.
  struct Marked {
    std::shared_ptr<const Parsed> parsed;  // before the English reading
    std::uint64_t start_searches = 0;
    std::uint64_t space_reads = 0;
  };
  // Fills the marks and clauses of `parsed` (whose view is set) with those
  // kept of the text against the same word sets, telling their reads again;
  // false when none are kept.
  bool Remarked(std::string_view text, Parsed& parsed) const;
  void KeepMarked(std::string_view text, const Parsed& parsed, std::uint64_t start_searches,
                  std::uint64_t space_reads);
  std::unordered_multimap<std::string, Marked, WordHash, std::equal_to<>> marked_;
};

}  // namespace kiv::Selector
