// The typo arm's misspelt turns. Each content word of a case's turn (four
// or more letters a to z, not a closed-class word of the reader, not a
// piece of an expected argument value) is written wrong in six kinds of
// slip: "dropped", "inserted", "swapped", "two slips", "split" and
// "joined" (the word run into the next one). Every choice is drawn from the
// SHA-256 of the case id, the word and its position, so one corpus and one
// vocabulary give the same variants in the same order on every run.
//
// Drawn mode makes one variant of each kind per word; exhaustive mode
// lists every variant of each kind and drops a turn the case already
// produced (kept in a hashed set per case), so dropping either letter of a
// double letter gives one variant.
//
// Errors: Variants refuses two cases with one id (kiv::Error, kArgument),
// since the arm keys clean answers by id. Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet_case.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {

// One misspelt turn.
struct TypoVariant {
  RatchetCase Case;   // its agent, label and arguments hold for the variant
  std::string Id;     // case id "/" kind ":" word, then the place in exhaustive mode
  std::string Query;  // the turn with the one word misspelt
  std::string Kind;
};

// A token cut around its word: the characters before the first letter or
// decimal digit, the word lower-cased, and the characters after the last.
struct TokenParts {
  std::string Lead;
  std::string Word;
  std::string Trail;
};

namespace TypoArm {

// Receives one variant of a word: its kind, the word as written, how many
// tokens it replaces, and its place mark ("" in drawn mode).
using AddVariant =
    std::function<void(std::string_view kind, const std::string& written, int width, const std::string& place)>;

// The variants of the cases, in case order, then token order, then kind
// order. Cases of the shapes "typo" and "out-of-catalogue" are skipped; a
// null host means the shared English vocabulary, whose reader tells the
// closed-class words.
std::vector<TypoVariant> Variants(std::span<const RatchetCase> cases, const HostVocabulary* host, bool every);

// Calls `add` for every variant of the word (exhaustive mode, width 1).
void Everything(std::string_view word, const AddVariant& add);

TokenParts Parts(std::string_view token);

// The index of a pair of neighbouring letters that differ, searched from
// seed modulo (length - 1); -1 when there is none.
int Swappable(std::string_view word, int seed);

// The word with the letters at `index` and `index + 1` exchanged.
std::string Swapped(std::string_view word, int index);

// The bytes of the text's SHA-256, each 0 to 255, in digest order.
std::array<int, 32> Seed(std::string_view text);

}  // namespace TypoArm
}  // namespace kiv
