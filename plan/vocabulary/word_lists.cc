/*
 * Implements the membership tests over the word lists, the bucketed WordIndex and the lazily
 * filled Deferred set. WordIndex files its words by Key in a counting sort, so contains scans one
 * bucket. Deferred keeps a shared State whose gather function runs once on the first read; after
 * that every read, and every copy, uses the same gathered set.
 */
#include "plan/vocabulary/word_lists.h"

#include <algorithm>

#include "plan/support/errors.h"

namespace kiv {
namespace Selector {

bool Negative(std::string_view word) { return In(Negators, word) || In(Negatives, word); }

// Both overloads compare each item with SameWord, so they give the same answer whichever string
// type the list holds; an empty list gives false.
bool In(std::span<const std::string_view> list, std::string_view word) {
  return std::any_of(list.begin(), list.end(), [word](std::string_view item) { return SameWord(item, word); });
}

bool In(std::span<const std::string> list, std::string_view word) {
  return std::any_of(list.begin(), list.end(), [word](std::string_view item) { return SameWord(item, word); });
}

// A counting sort. The first pass counts each key's words into the slot after it. The running sum
// then makes start_[k] the number of words with a smaller key. The second pass writes each word at
// its key's next free place. For "in" (length 2, 'i' is 105, 105 % 32 = 9) the key is 2 * 32 + 9 =
// 73, so the word lands in words_[start_[73]..start_[74]). Repeated words are kept.
WordIndex::WordIndex(std::initializer_list<std::span<const std::string_view>> lists) {
  for (const std::span<const std::string_view> list : lists) {
    for (const std::string_view word : list) ++start_[Key(word) + 1];
  }
  for (std::size_t key = 1; key < start_.size(); ++key) start_[key] += start_[key - 1];
  words_.resize(start_.back());
  std::array<std::size_t, kLengths * kInitials + 1> next = start_;
  for (const std::span<const std::string_view> list : lists) {
    for (const std::string_view word : list) words_[next[Key(word)]++] = word;
  }
}

Deferred::Deferred(Gather gather) : state_(std::make_shared<State>()) {
  if (!gather) throw Error(ErrorKind::kArgument, "gather: a gather function is required");
  state_->gather = std::move(gather);
}

const OrdinalSet& Deferred::Gathered() const {
  // If gather throws, std::call_once leaves the flag unset, so the next reader runs gather again.
  std::call_once(state_->once, [this] {
    const std::vector<std::string> words = state_->gather();
    state_->words.insert(words.begin(), words.end());
  });
  return state_->words;
}

void Deferred::CopyTo(std::span<std::string> out, std::size_t index) const {
  const OrdinalSet& words = Gathered();
  // index is tested first so that out.size() - index cannot wrap around. With 5 slots and index 3,
  // two words fit and a third raises.
  if (index > out.size() || out.size() - index < words.size())
    throw Error(ErrorKind::kArgument, "index: the words do not fit from that position");
  std::copy(words.begin(), words.end(), out.begin() + static_cast<std::ptrdiff_t>(index));
}

// Each mutator raises unconditionally; the set is filled only by the gather call.
void Deferred::Add(std::string_view) {
  throw Error(ErrorKind::kNotSupported, "the collection is read-only");
}

void Deferred::Clear() { throw Error(ErrorKind::kNotSupported, "the collection is read-only"); }

bool Deferred::Remove(std::string_view) {
  throw Error(ErrorKind::kNotSupported, "the collection is read-only");
}

}  // namespace Selector
}  // namespace kiv
