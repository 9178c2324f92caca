// What the word model asks of a compiled reader: a word's forms, the verbs a
// term table reads slips against, and the English words near a table's
// terms. The reader (selection/reader.h) is the one implementation; the word
// model reaches it only through this interface, given by
// HostVocabulary::Reading, so that no word-model file depends on the reader.
//
// Every operation reads only; see Selector::Reader for what each does.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/near_slip_memo.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv::Vocabulary {

class WordReading {
 public:
  virtual ~WordReading() = default;

  // The word and its inflected and base forms.
  virtual std::vector<std::string> Forms(std::string_view token) const = 0;
  // The verbs a term table reads slips against.
  virtual OrdinalSet SlipVerbs() const = 0;
  // Fills the memo for the terms, from `kept` (may be null) where it holds
  // them, adding to `kept` what it searched.
  virtual void WarmEnglishNear(std::span<const std::string> terms, const WordLookup* lexicon, NearSlipMemo* memo,
                               NearSlipMemo* kept) const = 0;
  // The lexicon words near the terms none of whose forms is a term.
  virtual OrdinalSet EnglishNear(std::span<const std::string> terms, const WordLookup* lexicon,
                                 NearSlipMemo* memo) const = 0;
  // EnglishNear of each group of terms, group g being terms[ends[g - 1],
  // ends[g]) (from 0 for the first), each term searched once however many
  // groups name it: taken from `kept` (may be null) where it holds the term,
  // else searched and added to `kept`. Each group's words in ordinal order.
  virtual std::vector<std::vector<std::string>> EnglishNearEach(std::span<const std::string> terms,
                                                                std::span<const std::size_t> ends,
                                                                const WordLookup* lexicon,
                                                                NearSlipMemo* kept) const = 0;
  // The lexicon words that split into the two halves of a compound of the
  // tools.
  virtual OrdinalSet RunTogetherEnglish(std::span<const ToolTerms> tools, const WordLookup* lexicon) const = 0;
};

}  // namespace kiv::Vocabulary
