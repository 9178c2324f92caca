// Splitting a tool's name into words, and the action, object, object words
// and spellings derived from them where a catalogue record declares none.
// Tool extraction uses the same functions for the tools it reads.
//
// Words are found one UTF-16 code unit at a time: " ", "-", "." and "_"
// separate words and are dropped; an upper-case letter starts a new word
// after a letter that is not upper case, and inside a run of capitals only
// before a capital followed by a lower-case letter that is not a plural "s"
// (HTMLParser: html, parser; getURLs: get, urls); digits stay with the word
// they follow (SendEmail2FA: send, email2, fa). Words are lower-cased with
// the invariant simple case mapping; derived words are always lower case.
//
// Pure functions; they never fail.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/support/text.h"

namespace kiv {
namespace Extractor {

// The name's lower-case words.
std::vector<std::string> Segments(std::string_view name);

// A plural folded to its singular: "ies" becomes "y" for words longer than
// four units; otherwise a final "s" (not "ss") is dropped from words longer
// than three; other words are unchanged (status gives statu, bus stays).
std::string FoldNumber(std::string_view word);

// The action (the first word folded) and the object (the other words
// folded, joined with nothing); ("", "") for a name without words.
std::pair<std::string, std::string> Axes(std::string_view name);

// The words after the first, each folded, in order.
std::vector<std::string> ObjectSegmentsOf(std::string_view name);

// For each word of the name, the first word included: its folded form
// mapped to the word as written, when the two differ; the first word to
// fold to a form keeps it.
OrdinalMap<std::string> SpellingsOf(std::string_view name);

// The same three, from the name's words (Segments) already split; the
// catalogue splits each tool's name once for all of them.
std::pair<std::string, std::string> AxesOfWords(const std::vector<std::string>& words);
std::vector<std::string> ObjectSegmentsOfWords(const std::vector<std::string>& words);
OrdinalMap<std::string> SpellingsOfWords(const std::vector<std::string>& words);

}  // namespace Extractor
}  // namespace kiv
