// Turn normalisation: the one folding the planning library compares typed
// words with (Folded), and the rewriting of a user's turn by the host
// vocabulary before the reader reads it (Rewrite): the host's term rows and
// phrase rows and, with the vocabulary's structural rules on, English framing
// phrases, question forms and passive requests become the words the tools
// declare.
//
// A rewrite never invents a word: a replacement comes from a vocabulary row
// or an action term, and, framing aside (it becomes "please"), is made only
// when the words it produces are terms that the visible tools declare. A
// rewritten word is never rewritten again; a word standing for an argument
// value is never rewritten.
//
// All functions are static, pure apart from appending to the `applied` list
// they are given, and safe to call from several threads on a vocabulary that
// nobody edits. Rewrite costs the turn's words times the square of the
// longest reading's length, whatever the number of rows (the reader indexes
// them once). Nothing here raises an error.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv {

class HostVocabulary;
namespace Selector {
class Reader;
}  // namespace Selector

struct Normaliser {
  // One blank-separated piece of a turn.
  struct Word {
    std::string Lead;    // opening punctuation before the word
    std::string Core;    // the word itself
    std::string Trail;   // closing punctuation after the word
    std::string Folded;  // Folded of the core
    bool Written = false;  // made by a rewrite; never rewritten again

    // The trail holds one of ".?!;,:": the word ends a clause.
    bool Ends() const;
    // Lead, core and trail as typed.
    std::string Typed() const { return Concat({Lead, Core, Trail}); }
  };

  // One possible rewrite.
  struct Reading {
    std::vector<std::string> Words;  // compared with the turn's folded words
    std::string Target;              // empty: the request marker
    std::string Source;              // "lexicon", "phrases" or "structural"
    std::string Kind;
    std::string Agent = "*";

    // 0 for a structural reading, else 1.
    int Rank() const { return Source == "structural" ? 0 : 1; }
    // "source:kind words -> target", the target "please" when empty.
    std::string Describe() const;
  };

  // Every agent's readings of a vocabulary (ReadingsFor's order, no row
  // left out), indexed by their words joined with blanks, each index list in
  // reading order, and the most words a reading has. A reader makes it once
  // (Selector::Reader::Rewritings), so that a turn finds its readings with
  // one lookup a span rather than gathering the rows again.
  struct ReadingIndex {
    std::vector<Reading> Readings;
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> ByWords;
    std::size_t Longest = 0;
  };

  static constexpr std::string_view RequestMarker = "please";
  // The modal frames of a passive request, in the order they are tried.
  static constexpr std::array<std::string_view, 7> PassiveFrames = {
      "should", "must", "ought to", "need to", "needs to", "has to", "have to"};
  // The six blank characters.
  static constexpr std::string_view Blanks = " \t\r\n\f\v";
  static constexpr std::string_view Opening = "([{\"'`";
  static constexpr std::string_view Closing = ".?!;,:)]}\"'`";

  // The shared English vocabulary's framing phrases (a new list each call).
  static std::vector<std::string> Framing();
  // Each shared English question form's phrase followed by its canonical
  // form.
  static std::vector<std::string> QuestionForms();
  // The English negators.
  static std::vector<std::string> Negators();

  // The turn rewritten by the vocabulary (the shared English one when
  // null) for the agent: term and phrase rows for the agent, then, with
  // structural rules on, passive recasts, framing and question forms. Each
  // rewrite made is described in `applied` when given. Blanks between words
  // come out as single spaces.
  static std::string Rewrite(std::string_view utterance, const HostVocabulary* vocabulary, std::string_view agent,
                             const OrdinalSet& declared, const OrdinalSet& actions,
                             const OrdinalSet& parameterWords, std::vector<std::string>* applied);
  // The same, by the reader of the vocabulary to rewrite with.
  static std::string Rewrite(std::string_view utterance, const Selector::Reader& reader, std::string_view agent,
                             const OrdinalSet& declared, const OrdinalSet& actions,
                             const OrdinalSet& parameterWords, std::vector<std::string>* applied);

  // Blanks trimmed at both ends, inner runs of blanks made one space, A to Z
  // lower-cased; every other character kept.
  static std::string Folded(std::string_view text);

  // The turn cut at blanks into words with their punctuation.
  static std::vector<Word> Split(std::string_view utterance);

  // The readings for the agent: its term rows, its phrase rows and, with
  // structural rules on, the framing phrases and question forms.
  static std::vector<Reading> ReadingsFor(const HostVocabulary& vocabulary, std::string_view agent);
  // Every agent's readings, indexed.
  static ReadingIndex IndexOf(const HostVocabulary& vocabulary);

  // 2 for a reading of one agent, plus its rank.
  static int Strength(const Reading& reading);

  // Whether the reading may be used for tools declaring these terms.
  static bool Applies(const Reading& reading, const OrdinalSet& declared, const OrdinalSet& actions,
                      const Selector::Reader& reader);

  // Whether some form of the word is one of the terms.
  static bool Declared(std::string_view word, const OrdinalSet& terms, const Selector::Reader& reader);

  // For each word, whether it stands for an argument value.
  static std::vector<bool> Values(const std::vector<Word>& words, const OrdinalSet& parameterWords,
                                  const Selector::Reader& reader);
  static bool IsValue(const std::vector<Word>& words, int at, const OrdinalSet& parameterWords,
                      const Selector::Reader& reader);

  // Whether `length` words from `start` form one unbroken span: none
  // written, none with an empty core, a trail only on the last and a lead
  // only on the first.
  static bool Spans(const std::vector<Word>& words, int start, int length);

  // Whether the clause holding position `at` holds a negative word.
  static bool Negated(const std::vector<Word>& words, int at);

  // The passive requests of the turn recast as active ones, clause by
  // clause (the modal frame, "be" and a participle of an action term).
  static std::vector<Word> Passive(const std::vector<Word>& words, const OrdinalSet& actions,
                                   std::vector<std::string>* applied);
  static std::vector<Word> PassiveClause(const std::vector<Word>& clause,
                                         const std::vector<std::vector<std::string>>& frames,
                                         const OrdinalSet& actions, std::vector<std::string>* applied);

  // A copy of the word with `text` appended to its trail.
  static Word WithTrail(const Word& word, std::string_view text);
};

}  // namespace kiv
