// The values of one turn behind its mark tokens. Before a turn is lexed, the
// reader replaces each identifier, date, quoted text and labelled span by a
// mark token: a mark character followed by the decimal index of the literal
// it stands for. Later stages treat such tokens as values, never as words,
// and read the value back as typed through `Selector::Reader::Literal`.
//
// A `Marks` record is built once per reading and only read afterwards; it is
// not safe to edit from several threads.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/selection/reader.h"

namespace kiv {

// One word of the utterance as `Shaped` splits it: views of the utterance
// (or of a joined text), valid while those live.
struct Selector::Reader::Typed {
  // The whitespace before the word; one blank for a piece split off a word,
  // empty for a first word at the very start.
  std::string_view Space;
  // A maximal run of non-whitespace characters.
  std::string_view Text;
};

class Selector::Reader::Marks {
 public:
  using HalfPair = std::optional<std::pair<std::string, std::string>>;

  // The marked text.
  std::string Text;
  // The literals in the order recorded, each spelled as typed.
  std::vector<std::string> Literals;
  // Parallel to Literals: a date's role ("as", "from", "to", "range" or
  // ""); "" for every other literal.
  std::vector<std::string> Roles;
  // Parallel to Literals: the texts of a date range's two halves; empty for
  // every other literal.
  std::vector<HalfPair> Halves;
  // Indices of references standing directly before a parameter head or an
  // object term.
  std::set<int> BeforeNoun;

  // Appends a literal and returns its index; an index stays valid for the
  // life of the record.
  int Record(std::string literal, std::string role, HalfPair halves);

  // The first whole-word occurrence of a lower-case token in Text, as typed
  // (ASCII capitals of Text match their lower-case letters). The token itself
  // when it does not occur.
  std::string Recover(std::string_view token) const;

  // Whether the first whole-word occurrence of the token is joined to a
  // neighbour by "-", "_" or "/" (user in user-id). False when absent.
  bool IsFragment(std::string_view token) const;

  // Whether a UTF-16 unit may stand next to a whole word: white space, a
  // lexer separator or a clause end.
  static bool Bounds(char16_t unit);

  // Byte offset in Text of the first whole-word occurrence of a lower-case
  // token (what Recover and IsFragment look for), or npos. A search of the
  // whole text: a reading that asks for many words uses reading::TypedWords.
  std::size_t Find(std::string_view token) const;

  // How many searches (Find) this thread has made so far for a token that
  // white space at the start of Text could answer: an empty token, or one
  // that starts with a white-space character or with part of one. Any other
  // token is found at the same place in the text after the white space
  // before its first word, whatever that white space is, so a reading that
  // made no such search reads the text with other blanks before it alike.
  static std::uint64_t StartSearches();

  // How many times this thread has read white space of Text so far in a way
  // that could tell one white space from another: a search (Find) for a
  // token that is empty, holds white space or a part of a character, and a
  // literal recorded (Record) that holds white space (a value of several
  // words keeps the white space typed between them). Without these, a
  // reading of a text and of the same words with other white space between
  // them differ only in where the words stand in Text.
  static std::uint64_t SpaceReads();
  // Adds to both counts: a reading used again tells the reads it made.
  static void Recount(std::uint64_t start_searches, std::uint64_t space_reads);

  // Whether the word at byte `at` of Text, `length` bytes long, is joined to
  // a neighbour by "-", "_" or "/" (the test IsFragment makes).
  bool Joins(std::size_t at, std::size_t length) const;
};

}  // namespace kiv
