// The words of a marked turn as typed, found by whole-word search of the
// marked text once per reading rather than once per question. Binding and
// argument supply ask for the typed spelling or the fragment test of many
// tokens; searching the text from its start for each would cost the square
// of a long turn.
//
// A TypedWords lives on the stack of one reader operation, over a Marks
// record (or none) that must outlive it and stay unedited while it lives.
// Answers are those of Marks::Recover, Marks::IsFragment and
// Reader::Literal. Not thread-safe: the index is built on first use.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

class TypedWords {
 public:
  TypedWords(const Selector::Reader& reader, const Selector::Reader::Marks* marks);

  // Reader::Literal of the token with these marks.
  std::string Literal(std::string_view token);

  // Marks::IsFragment of the token; false without marks.
  bool IsFragment(std::string_view token);

  // The byte offsets in the marked text of every whole-word occurrence of
  // the token, in order (the first is what Literal recovers); empty without
  // marks. The list stays valid until the next call.
  const std::vector<std::size_t>& Occurrences(std::string_view token);

 private:
  // Marks::Find of the token.
  std::size_t Find(std::string_view token);
  void Index();

  const Selector::Reader& reader_;
  const Selector::Reader::Marks* marks_;
  // Whether the text holds a joiner at all (without one no word is a
  // fragment); -1 until asked.
  signed char joined_ = -1;
  bool indexed_ = false;
  // Each whole word of the text, A to Z lowered, to the byte offsets of its
  // occurrences.
  std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> offsets_;
  std::vector<std::size_t> found_;  // the answer of a direct search
};

}  // namespace kiv::reading
