// The English stemmer: Porter2 ("English") as published for Snowball, the
// original rule set, with the regions R1 and R2, the R1 prefixes "gener",
// "commun" and "arsen", Steps 0 to 5 and both exception lists. Inflected and
// derived forms share a stem: deleting, deleted and deletes all give delet.
//
// Settled points the published text leaves open: the word is lower-cased by
// the invariant simple mapping of each UTF-16 unit; words under three units
// are only lower-cased; the whole-word exceptions are looked up before
// leading apostrophes are removed, and all leading apostrophes go; lengths
// and positions are UTF-16 units; only a to z, apostrophe and the marker Y
// take part in the rules, every other character is a non-vowel.
//
// Pure and thread-safe; its tables are constant. Never fails.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

struct Stemmer {
  // The stem of a word; "" for "".
  static std::string Stem(std::string_view word);
};

}  // namespace kiv
