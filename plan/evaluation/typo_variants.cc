/*
 * Builds misspelt variants of each labelled case's query. Variants rejects duplicate ids and skips
 * the typo and out-of-catalogue shapes. For each remaining case, CaseVariants splits the query at
 * spaces, peels the punctuation off each token with Parts, and keeps the content words. For each
 * content word it either emits every single edit through Everything, or one drawn edit per kind
 * through Drawn, seeded from a SHA-256 of the case id, word and position. Both routes call one add
 * callback, which rebuilds the whole query around the slip and names the variant id/kind:word plus
 * a place mark.
 */
#include "plan/evaluation/typo_variants.h"

#include <unordered_set>

#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/support/text.h"

namespace kiv::TypoArm {
namespace {

// The shortest word that is misspelt, and the shortest that is also split
// and given two slips (both halves of a split keep three letters).
constexpr std::size_t kShortestContent = 4;
constexpr std::size_t kShortestLong = 8;

// An empty word passes this test, but isContent checks the length first.
bool IsAsciiWord(std::string_view word) {
  for (char c : word)
    if (!IsAsciiLower(c)) return false;
  return true;
}

// The pieces of the expected argument values, which are never misspelt
// ('Q3-report.pdf' protects "q3", "report" and "pdf").
OrdinalSet ProtectedWords(const RatchetCase& labelled) {
  // Each value is lowered and cut at spaces, hyphens, underscores, slashes and dots. Adjacent
  // separators insert an empty piece, which never matters because content words have four letters
  // or more.
  OrdinalSet words;
  for (const auto& [name, value] : labelled.Arguments) {
    std::string piece;
    for (char c : ToLowerInvariant(value)) {
      if (c == ' ' || c == '-' || c == '_' || c == '/' || c == '.') {
        words.insert(std::move(piece));
        piece.clear();
      } else {
        piece += c;
      }
    }
    words.insert(std::move(piece));
  }
  return words;
}

// For example, position 3 gives "@3".
std::string Mark(std::size_t position) { return "@" + std::to_string(position); }

std::string Without(std::string_view word, std::size_t at) {
  std::string written(word);
  written.erase(at, 1);
  return written;
}

std::string Inserted(std::string_view word, std::size_t at, char letter) {
  std::string written(word);
  written.insert(at, 1, letter);
  return written;
}

std::string Split(std::string_view word, std::size_t at) {
  return std::string(word.substr(0, at)) + " " + std::string(word.substr(at));
}

// The drawn variant of each kind, all of width 1; "joined" is made by the
// caller between "two slips" and "split".
void Drawn(std::string_view word, const std::array<int, 32>& s, const AddVariant& add,
           const std::function<void()>& joined) {
  // Each kind reduces its own entry of s modulo its range. For example, n = 5 and s[0] = 200 drop
  // letter 0.
  const std::size_t n = word.size();
  add("dropped", Without(word, static_cast<std::size_t>(s[0]) % n), 1, "");
  add("inserted", Inserted(word, static_cast<std::size_t>(s[1]) % (n + 1), static_cast<char>('a' + s[2] % 26)), 1,
      "");
  const int c = Swappable(word, s[3]);
  if (c != -1) add("swapped", Swapped(word, c), 1, "");
  if (n >= kShortestLong && c != -1) {
    // Neither swapped letter is the one dropped.
    std::size_t e = static_cast<std::size_t>(s[4]) % (n - 2);
    if (e >= static_cast<std::size_t>(c)) e += 2;
    add("two slips", Without(Swapped(word, c), e), 1, "");
  }
  // joined is called here so that the kinds come out in a fixed order.
  joined();
  // The cut falls at 3 to n - 3. For n = 8, that is 3, 4 or 5, so each half keeps at least three
  // letters.
  if (n >= kShortestLong) add("split", Split(word, static_cast<std::size_t>(s[5]) % (n - 5) + 3), 1, "");
}

void CaseVariants(const RatchetCase& labelled, const Selector::Reader& reader, bool every,
                  std::vector<TypoVariant>& variants) {
  const OrdinalSet protectedWords = ProtectedWords(labelled);
  const std::vector<std::string> tokens = CutAtSpaces(labelled.Query);
  std::vector<TokenParts> parts;
  parts.reserve(tokens.size());
  for (const std::string& token : tokens) parts.push_back(Parts(token));
  // A content word has at least four ASCII lowercase letters, is not a closed-class word for the
  // reader, and is not part of an expected argument value.
  const auto isContent = [&](const std::string& word) {
    return word.size() >= kShortestContent && IsAsciiWord(word) && !reader.IsClosedClass(word) &&
           !protectedWords.contains(word);
  };
  std::vector<bool> content(tokens.size());
  for (std::size_t p = 0; p < tokens.size(); ++p) content[p] = isContent(parts[p].Word);

  // The turns this case has produced, in exhaustive mode.
  std::unordered_set<std::string> produced;
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    if (!content[p]) continue;
    const TokenParts& part = parts[p];
    // The turn around the slip, built once per token: exhaustive mode adds
    // some four hundred variants of a ten-letter word.
    const auto spacedFrom = [&](std::size_t from, std::size_t to) {
      return Spaced(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const std::string before = p > 0 ? spacedFrom(0, p) + " " + part.Lead : part.Lead;
    // after is indexed by width - 1. Width 1 keeps token p's trailing text and the rest of the
    // turn; width 2, for "joined", also consumes token p + 1.
    const std::array<std::string, 2> after = {
        p + 1 < tokens.size() ? part.Trail + " " + spacedFrom(p + 1, tokens.size()) : part.Trail,
        p + 2 < tokens.size() ? parts[p + 1].Trail + " " + spacedFrom(p + 2, tokens.size())
        : p + 1 < tokens.size() ? parts[p + 1].Trail
                                : std::string()};
    const auto add = [&](std::string_view kind, const std::string& written, int width, const std::string& place) {
      const std::string query = Concat({before, written, after[static_cast<std::size_t>(width - 1)]});
      // Only exhaustive mode drops repeated queries. For example, dropping either l of "hello"
      // gives "helo", and only the first of the two is kept.
      if (every && !produced.insert(query).second) return;
      variants.push_back({labelled, Concat({labelled.Id, "/", kind, ":", part.Word, place}), query,
                          std::string(kind)});
    };
    const auto joined = [&] {
      // Two words are joined only when no punctuation lies between them and the next word is also
      // content.
      if (p + 1 < tokens.size() && part.Trail.empty() && parts[p + 1].Lead.empty() && content[p + 1])
        add("joined", part.Word + parts[p + 1].Word, 2, "");
    };
    if (every) {
      Everything(part.Word, add);
      joined();
    } else {
      // The position is part of the seed text, so the same word at two places draws different
      // slips.
      const std::string seedText = Concat({labelled.Id, "\n", part.Word, "\n", std::to_string(p)});
      Drawn(part.Word, Seed(seedText), add, joined);
    }
  }
}

}  // namespace

std::vector<TypoVariant> Variants(std::span<const RatchetCase> cases, const HostVocabulary* host, bool every) {
  OrdinalSet ids;
  for (const RatchetCase& labelled : cases)
    if (!ids.insert(labelled.Id).second)
      throw Error(ErrorKind::kArgument, "cases: the id '" + labelled.Id + "' names two cases");
  const auto reader = (host != nullptr ? *host : HostVocabulary::Shared()).Reader();
  std::vector<TypoVariant> variants;
  for (const RatchetCase& labelled : cases) {
    if (labelled.Shape == "typo" || labelled.Shape == "out-of-catalogue") continue;
    CaseVariants(labelled, *reader, every, variants);
  }
  return variants;
}

// For a word of n letters, this emits n drops, 26(n + 1) insertions, and one swap per pair of
// unequal neighbours. For n >= 8, it adds n - 2 second slips per swap and n - 5 splits.
void Everything(std::string_view word, const AddVariant& add) {
  const std::size_t n = word.size();
  for (std::size_t i = 0; i < n; ++i) add("dropped", Without(word, i), 1, Mark(i));
  for (std::size_t i = 0; i <= n; ++i)
    for (char letter = 'a'; letter <= 'z'; ++letter)
      add("inserted", Inserted(word, i, letter), 1, Mark(i) + letter);
  for (std::size_t j = 0; j + 1 < n; ++j) {
    // Swapping two equal neighbours would give back the word unchanged.
    if (word[j] == word[j + 1]) continue;
    const std::string swapped = Swapped(word, static_cast<int>(j));
    add("swapped", swapped, 1, Mark(j));
    if (n < kShortestLong) continue;
    for (std::size_t k = 0; k < n; ++k)
      if (k != j && k != j + 1) add("two slips", Without(swapped, k), 1, Mark(j) + Mark(k));
  }
  if (n >= kShortestLong)
    for (std::size_t k = 3; k + 3 <= n; ++k) add("split", Split(word, k), 1, Mark(k));
}

// Trimming works on UTF-16 units, so letters outside ASCII are kept as letters. A token with no
// letter or digit, such as "--", becomes all lead with an empty Word, which isContent rejects.
TokenParts Parts(std::string_view token) {
  const std::u16string units = ToUtf16(token);
  std::size_t first = 0;
  while (first < units.size() && !IsLetterOrDigit(units[first])) ++first;
  if (first == units.size()) return {std::string(token), "", ""};
  std::size_t end = units.size();
  while (!IsLetterOrDigit(units[end - 1])) --end;
  const std::u16string_view all(units);
  return {FromUtf16(all.substr(0, first)), ToLowerInvariant(FromUtf16(all.substr(first, end - first))),
          FromUtf16(all.substr(end))};
}

int Swappable(std::string_view word, int seed) {
  const std::size_t n = word.size();
  if (n < 2) return -1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The scan starts at seed modulo n - 1 and wraps around to the first pair of unequal
    // neighbours. For example, "book" with seed 1 skips "oo" and returns 2; "aaaa" gives -1.
    const std::size_t candidate = (static_cast<std::size_t>(seed) + i) % (n - 1);
    if (word[candidate] != word[candidate + 1]) return static_cast<int>(candidate);
  }
  return -1;
}

std::string Swapped(std::string_view word, int index) {
  std::string written(word);
  std::swap(written[static_cast<std::size_t>(index)], written[static_cast<std::size_t>(index) + 1]);
  return written;
}

std::array<int, 32> Seed(std::string_view text) {
  const Sha256Digest digest = Sha256(text);
  std::array<int, 32> seed{};
  // Each digest element becomes one int, so the same text always yields the same draws.
  for (std::size_t i = 0; i < digest.size(); ++i) seed[i] = digest[i];
  return seed;
}

}  // namespace kiv::TypoArm
