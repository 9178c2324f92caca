// Judgements about single words of a turn and about tool names: where the
// head noun of a request stands, whether a noun is one no tool knows, how a
// tool's name reads, and a word's place before or after its neighbours.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::At;
using reading::EndsWith;
using reading::In;
using reading::NamesTerm;

namespace {

// These possessives are added to Selector::Determiners to form one lookup index.
constexpr std::string_view kPossessives[] = {"this", "that", "these", "those", "my",
                                             "our",  "your", "their", "its"};

bool DeterminerOrPossessive(std::string_view token) {
  // The index is built once on first use and then shared by every call.
  static const Selector::WordIndex kWords{Selector::Determiners, kPossessives};
  return kWords.contains(token);
}

int Size(const std::vector<std::string>& tokens) { return static_cast<int>(tokens.size()); }

}  // namespace

// ---- Tool names ----

std::string Selector::Reader::NamedHead(const ToolTerms& tool) {
  // The first segment is skipped, and the head is the last segment before any preposition. For
  // example, segments get/order/lines/for/customer give "lines". A name of fewer than two segments
  // gives "".
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  if (segments.size() < 2) return "";
  std::string head;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (In(Selector::Prepositions, segments[i])) break;
    head = segments[i];
  }
  return head;
}

std::string Selector::Reader::NameHead(const ToolTerms& tool) { return WordForms::Singular(NamedHead(tool)); }

bool Selector::Reader::NamedPlural(const ToolTerms& tool) {
  const std::string head = NamedHead(tool);
  // A head counts as plural when making it singular changes it; an empty head is never plural.
  return !head.empty() && head != WordForms::Singular(head);
}

bool Selector::Reader::Gets(const ToolTerms& tool) const {
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  return !segments.empty() && In(Getting, segments.front());
}

bool Selector::Reader::Enumerates(const ToolTerms& tool) const {
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  return !segments.empty() && In(Enumerating, segments.front());
}

bool Selector::Reader::Joined(const ToolTerms& tool) {
  const std::vector<std::string> segments = WordForms::Segments(tool.Name);
  // The search starts at the third segment, so a preposition directly after the first segment does
  // not make a name joined.
  for (std::size_t i = 2; i < segments.size(); ++i) {
    if (In(Selector::Prepositions, segments[i])) return true;
  }
  return false;
}

// ---- Words in context ----

bool Selector::Reader::About(const std::vector<std::string>& tokens, int position) {
  // Walks left from the word before position, past determiners, marked tokens and demonstratives.
  // It is true only when the first other word is "about". A position beyond the end, or at 0,
  // gives false.
  for (int i = position - 1; i >= 0 && i < Size(tokens); --i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (In(Selector::Determiners, token) || IsMarked(token) || In(Selector::Demonstratives, token)) continue;
    return token == "about";
  }
  return false;
}

bool Selector::Reader::Determined(const std::vector<std::string>& tokens, int position) {
  // Marked tokens are skipped; the first unmarked word to the left decides the result.
  for (int i = position - 1; i >= 0 && i < Size(tokens); --i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (IsMarked(token)) continue;
    return DeterminerOrPossessive(token);
  }
  return false;
}

std::vector<char> Selector::Reader::DeterminedEach(const std::vector<std::string>& tokens, int count) {
  // Gives, in one pass, the answer Determined would give at each position. Positions up to
  // Size(tokens) use the running flag, later positions get 0, and a negative count gives an empty
  // vector.
  std::vector<char> determined(static_cast<std::size_t>(std::max(count, 0)), 0);
  bool last = false;  // whether the last token not marked is a determiner or possessive
  for (int position = 0; position < count; ++position) {
    determined[static_cast<std::size_t>(position)] = position <= Size(tokens) && last;
    if (position >= Size(tokens)) continue;
    const std::string& token = tokens[static_cast<std::size_t>(position)];
    // Marked tokens leave the flag unchanged, just as Determined skips them when walking left.
    if (!IsMarked(token)) last = DeterminerOrPossessive(token);
  }
  return determined;
}

bool Selector::Reader::Definite(std::string_view token) {
  if (token == "the" || token == "all" || token == "every" || token == "each") return true;
  // Object pronouns among the demonstratives are excluded, so "it" or "them" do not count as
  // definite.
  return In(Selector::Demonstratives, token) && token != "me" && token != "us" && token != "it" && token != "them";
}

bool Selector::Reader::Destination(const std::vector<std::string>& turn, int position) {
  for (int i = position - 1; i >= 0 && i < Size(turn); --i) {
    const std::string& token = turn[static_cast<std::size_t>(i)];
    // Determiners between the word and a preceding "to" or "into" are skipped, so "to the archive"
    // counts as a destination.
    if (In(Selector::Determiners, token)) continue;
    return token == "to" || token == "into";
  }
  return false;
}

bool Selector::Reader::Adverb(std::string_view token) const {
  // Length is counted in UTF-16 units, so "only" (4) is never an adverb. Words that read as verbs
  // are excluded.
  return Utf16Length(token) > 4 && EndsWith(token, "ly") && !Verbal(token);
}

bool Selector::Reader::Participle(std::string_view token, const OrdinalSet& objectTerms) {
  // A word is not a participle when it or its singular form is an object term, so an object name
  // ending in "ed" is kept as a noun.
  return Utf16Length(token) >= 5 && EndsWith(token, "ed") && !In(objectTerms, token) &&
         !In(objectTerms, WordForms::Singular(token));
}

bool Selector::Reader::IsParticiple(std::string_view token) {
  return Utf16Length(token) > 4 && (EndsWith(token, "ing") || EndsWith(token, "ed"));
}

bool Selector::Reader::EndsPhrase(std::string_view token) {
  static const WordIndex kPhraseEnds{Selector::Prepositions, Selector::Subordinators, Selector::Relatives,
                                     Selector::Conjunctions, Selector::Auxiliaries};
  // Any preposition, subordinator, relative, conjunction or auxiliary, and any marked token, ends
  // a noun phrase.
  return kPhraseEnds.contains(token) || IsMarked(token);
}

bool Selector::Reader::IdentifiedAt(const std::vector<std::string>& tokens, int position,
                                    const OrdinalSet& objectTerms) const {
  // A next token must exist. The word must name an object term and be followed by a reference, or
  // by a label and then a reference.
  if (position < 0 || position + 1 >= Size(tokens)) return false;
  if (!NamesTerm(*this, tokens[static_cast<std::size_t>(position)], objectTerms)) return false;
  const std::string_view next = tokens[static_cast<std::size_t>(position) + 1];
  return IsReference(next) || (IsLabel(next) && IsReference(At(tokens, position + 2)));
}

bool Selector::Reader::Named(const std::vector<std::string>& tokens, int position,
                             const OrdinalSet& objectTerms) const {
  const std::string_view word = At(tokens, position);
  // A getting or enumerating word is never taken as named.
  if (NamesTerm(*this, word, Getting) || NamesTerm(*this, word, Enumerating)) return false;
  bool named = false;
  // Scans the words that follow. A marked token, label, attribute, month, date unit or relative
  // word makes the phrase named; another object term, or any word outside the skipped and light
  // words, makes it false.
  for (int i = position + 1; i < Size(tokens); ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (IsMarked(token) || IsLabel(token)) {
      named = true;
    } else if (IsClosedClass(token) || In(Openers, token)) {
      continue;
    } else if (NamesTerm(*this, token, objectTerms)) {
      return false;
    } else if (NamesTerm(*this, token, Attributes) || NamesTerm(*this, token, Months) ||
               NamesTerm(*this, token, DateUnits) || NamesTerm(*this, token, Relative)) {
      named = true;
    } else if (!NamesTerm(*this, token, Light)) {
      return false;
    }
  }
  return named;
}

int Selector::Reader::ContainerAt(const std::vector<std::string>& tokens) const {
  for (int i = 0; i + 1 < Size(tokens); ++i) {
    // Looks for a container noun followed by "of" and returns the index just after "of", e.g. 2
    // for "list of orders". With no match it returns the token count.
    if (!In(ContainerNouns, tokens[static_cast<std::size_t>(i)]) || tokens[static_cast<std::size_t>(i) + 1] != "of") {
      continue;
    }
    int k = i + 2;
    while (k < Size(tokens) && In(Selector::Determiners, tokens[static_cast<std::size_t>(k)])) ++k;
    // The first word after any determiners, and the word after it, are checked, so a container of
    // files is passed over.
    if (!In(Files, At(tokens, k)) && !In(Files, At(tokens, k + 1))) return i + 2;
  }
  return Size(tokens);
}

// ---- Head nouns ----

int Selector::Reader::HeadNoun(const std::vector<std::string>& tokens, int verb, const OrdinalSet& objectTerms) const {
  // With verb -1 the scan starts at index 0, and a phrase-ending word there is allowed. The result
  // is the last object term before the phrase ends, or -1 when there is none.
  int head = -1;
  for (int i = verb + 1; i >= 0 && i < Size(tokens); ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (EndsPhrase(token) && !(verb == -1 && i == 0)) break;
    if (IsClosedClass(token) || IsLabel(token)) continue;
    const bool object = NamesTerm(*this, token, objectTerms);
    if (object) {
      head = i;
    } else if (head >= 0 && IsParticiple(token)) {
      break;
    }
  }
  return head;
}

bool Selector::Reader::UnknownHead(const std::vector<std::string>& tokens, int verb, const OrdinalSet& objectTerms,
                                   const OrdinalSet& actionTerms) const {
  // Counts the content words in the phrase after the verb that no tool knows. Any object term ends
  // the scan with false.
  int counted = 0;
  bool last_was_attribute = false;
  for (int i = verb + 1; i >= 0 && i < Size(tokens); ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    // Conjunctions are skipped here, before the phrase-end test would stop at them.
    if (In(Selector::Conjunctions, token)) continue;
    if (EndsPhrase(token) && !(verb == -1 && i == 0)) {
      // "the colour of the widget": the phrase may go on to the object.
      if ((last_was_attribute && (token == "of" || token == "for")) || In(Selector::Auxiliaries, token)) {
        // Looks past "of", "for" or an auxiliary to the next content word. If that word is an
        // object term, the head is known after all.
        for (int k = i + 1; k < Size(tokens); ++k) {
          const std::string& after = tokens[static_cast<std::size_t>(k)];
          if (IsClosedClass(after) || In(Light, after)) continue;
          if (NamesTerm(*this, Word(after), objectTerms)) return false;
          break;
        }
      }
      return counted > 0;
    }
    // Closed-class words, openers, labels and single-character tokens never count.
    if (IsClosedClass(token) || In(Openers, token) || IsLabel(token) || Utf16Length(token) == 1) continue;
    if (NamesTerm(*this, token, objectTerms)) return false;
    // A participle after an unknown word ends the phrase, and that word is taken as the head.
    if (counted > 0 && Participle(token, objectTerms)) return true;
    if (NamesTerm(*this, token, Attributes)) {
      ++counted;
      last_was_attribute = true;
      continue;
    }
    // Light words, action terms and verbal words are passed over without counting, and they leave
    // the attribute flag as it was.
    if (In(Light, token) || NamesTerm(*this, token, actionTerms) || Verbal(token)) continue;
    ++counted;
    last_was_attribute = false;
  }
  return counted > 0;
}

}  // namespace kiv
