// Replacing the values of a turn by mark tokens. Each identifier, date,
// quoted text or labelled span is recorded once as a literal, spelled as
// typed, and the marked text carries one token for it, so the lexer reads
// the value as one word whatever it contains.
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv {

using reading::EndsWith;
using reading::In;

namespace {

constexpr std::string_view kLeadCharacters = "([{\"'`";
constexpr std::string_view kTrailCharacters = ".?!;,:)]}\"'`";
constexpr std::string_view kClauseEnds = ".?!;,:";

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

bool HasAsciiDigit(std::string_view text) {
  for (char c : text) {
    if (IsAsciiDigit(c)) return true;
  }
  return false;
}

// An ASCII capital anywhere after the first character.
bool HasInnerCapital(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (IsAsciiUpper(text[i])) return true;
  }
  return false;
}

std::size_t LeadLength(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && Contains(kLeadCharacters, word[n])) ++n;
  return n;
}

// Whitespace as the lexer of utterances sees it: one UTF-16 unit at a time.
bool IsSpaceAt(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  // An ASCII byte is its own unit: the common case needs no decoding.
  if (byte < 0x80) return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
  return IsWhiteSpace(reading::UnitAt(text, position));
}

bool HasAsciiUpper(std::string_view text) {
  for (const char c : text) {
    if (IsAsciiUpper(c)) return true;
  }
  return false;
}

// Whether `test` holds for a piece of the word: a run between the joiners
// "-", "_" and "/" (Reader::Pieces), met in order, none empty.
template <typename Test>
bool AnyPiece(std::string_view word, Test test) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i < word.size() && word[i] != '-' && word[i] != '_' && word[i] != '/') continue;
    if (i > start && test(word.substr(start, i - start))) return true;
    start = i + 1;
  }
  return false;
}

std::size_t NextCharacter(std::string_view text, std::size_t position) {
  if (static_cast<unsigned char>(text[position]) < 0x80) return position + 1;
  DecodeUtf8(text, position);
  return position;
}

}  // namespace

std::vector<Selector::Reader::Typed> Selector::Reader::Shaped(std::string_view utterance,
                                                              const OrdinalSet& parameterWords,
                                                              std::deque<std::string>& joined_texts) const {
  reading::FormsMemo memo(*this);
  // 1. Maximal runs of non-whitespace, each with the whitespace before it;
  // counted first, so the list is made at its size once.
  auto runs = [&utterance](auto&& each) {
    std::size_t position = 0;
    while (position < utterance.size()) {
      const std::size_t space_start = position;
      while (position < utterance.size() && IsSpaceAt(utterance, position)) {
        position = NextCharacter(utterance, position);
      }
      if (position >= utterance.size()) break;
      const std::size_t word_start = position;
      while (position < utterance.size() && !IsSpaceAt(utterance, position)) {
        position = NextCharacter(utterance, position);
      }
      each(space_start, word_start, position);
    }
  };
  std::size_t run_count = 0;
  runs([&run_count](std::size_t, std::size_t, std::size_t) { ++run_count; });
  std::vector<Typed> words;
  words.reserve(run_count);
  runs([&](std::size_t space_start, std::size_t word_start, std::size_t end) {
    words.push_back({utterance.substr(space_start, word_start - space_start),
                     utterance.substr(word_start, end - word_start)});
  });

  auto labels = [&](std::string_view part) {
    const std::string folded = Folded(part.substr(LeadLength(part)));
    return !folded.empty() && !IsClosedClass(folded) &&
           (reading::NamesTerm(*this, folded, parameterWords) || In(LabelWords, folded));
  };

  // 2. Split a word that holds a label: name=value, title:value. Most turns
  // hold none, so the list is copied only from the first word split.
  std::vector<Typed> split;
  bool splitting = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Typed& word = words[i];
    const std::string_view text = word.Text;
    const std::size_t equals = text.find('=');
    const std::size_t colon = text.find(':');
    const bool at_equals = equals != std::string_view::npos && equals > 0 &&
                           IsLetterOrDigit(reading::UnitBefore(text, equals)) && labels(text.substr(0, equals));
    const bool at_colon = !at_equals && colon != std::string_view::npos && colon > 0 && colon + 1 < text.size() &&
                          IsLetter(reading::UnitBefore(text, colon)) && text[colon + 1] != '/' &&
                          labels(text.substr(0, colon));
    if ((at_equals || at_colon) && !splitting) {
      splitting = true;
      split.reserve(words.size() + 2);
      split.insert(split.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!splitting) continue;
    if (at_equals) {
      const std::string_view rest = text.substr(equals + 1);
      split.push_back({word.Space, text.substr(0, equals)});
      split.push_back({" ", "="});
      if (!rest.empty()) split.push_back({" ", rest});
    } else if (at_colon) {
      split.push_back({word.Space, text.substr(0, colon + 1)});
      split.push_back({" ", text.substr(colon + 1)});
    } else {
      split.push_back(word);
    }
  }
  if (!splitting) split = std::move(words);

  // 3. Join a lone "/" with its neighbours (A / B reads as A/B), unless the
  // word before it ends a clause. A turn without a lone "/" is kept as it is.
  auto lone_slash = [&split](std::size_t i) { return split[i].Text == "/" && i > 0 && i + 1 < split.size(); };
  bool any_slash = false;
  for (std::size_t i = 0; i < split.size() && !any_slash; ++i) any_slash = lone_slash(i);
  if (!any_slash) return split;
  std::vector<Typed> joined;
  joined.reserve(split.size());
  for (std::size_t i = 0; i < split.size(); ++i) {
    if (lone_slash(i) && !joined.empty() && !joined.back().Text.empty() &&
        !Contains(kClauseEnds, joined.back().Text.back())) {
      std::string& text = joined_texts.emplace_back(joined.back().Text);
      text += '/';
      text += split[i + 1].Text;
      joined.back().Text = text;
      ++i;
      continue;
    }
    joined.push_back(split[i]);
  }
  return joined;
}

Selector::Reader::Marks Selector::Reader::MarkReferences(std::string_view utterance, const OrdinalSet& objectTerms,
                                                         const OrdinalSet& declaredTerms,
                                                         const OrdinalSet& catalogueNames,
                                                         const OrdinalSet& parameterWords,
                                                         const OrdinalSet& parameterHeads) const {
  Marks marks;
  if (utterance.empty()) return marks;
  reading::FormsMemo memo(*this);

  // 1. Words and their parts: lead, core, trail and folded core, all views
  // of the words but the folded cores that hold a capital, which are views
  // of one lowered copy made at its full size at once.
  std::deque<std::string> joined_texts;
  const std::vector<Typed> words = Shaped(utterance, parameterWords, joined_texts);
  const int count = static_cast<int>(words.size());
  const std::size_t n = words.size();
  std::vector<std::string_view> parts(4 * n);
  const std::span<std::string_view> leads(parts.data(), n), cores(parts.data() + n, n),
      trails(parts.data() + 2 * n, n), foldeds(parts.data() + 3 * n, n);
  std::size_t capitals = 0;  // the bytes of the cores that hold a capital
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view text = words[i].Text;
    const std::size_t lead = LeadLength(text);
    std::size_t trail = 0;
    while (trail < text.size() - lead && Contains(kTrailCharacters, text[text.size() - 1 - trail])) ++trail;
    leads[i] = text.substr(0, lead);
    cores[i] = text.substr(lead, text.size() - lead - trail);
    trails[i] = text.substr(text.size() - trail);
    foldeds[i] = cores[i];
    if (HasAsciiUpper(cores[i])) capitals += cores[i].size();
  }
  std::string lowered;
  lowered.reserve(capitals);
  for (std::size_t i = 0; i < n && capitals > 0; ++i) {
    if (!HasAsciiUpper(cores[i])) continue;
    const std::size_t from = lowered.size();
    for (const char c : cores[i]) lowered += AsciiLower(c);
    foldeds[i] = std::string_view(lowered).substr(from);
  }

  // The memo entries of the last few words asked about, found by where
  // their text lies: the tests around each value ask about the same few
  // neighbouring words again and again. Every word asked about below is a
  // view of the turn or of the lowered copy, neither of which changes while
  // the words are read, so one place and length always hold one text.
  struct Recent {
    const char* data = nullptr;
    std::size_t size = 0;
    reading::FormsMemo::Entry* entry = nullptr;
  };
  std::array<Recent, 4> recent{};
  std::size_t recent_next = 0;
  auto entry_of = [&](std::string_view word) -> reading::FormsMemo::Entry& {
    for (const Recent& known : recent) {
      if (known.entry != nullptr && known.data == word.data() && known.size == word.size()) return *known.entry;
    }
    Recent& kept = recent[recent_next++ % recent.size()];
    kept = {word.data(), word.size(), &memo.EntryOf(word)};
    return *kept.entry;
  };
  auto names = [&](std::string_view word, const OrdinalSet& terms) { return memo.Names(entry_of(word), terms); };
  auto closed = [&](std::string_view word) { return memo.ClosedClass(entry_of(word)); };
  auto labels = [&](std::string_view word) {
    return !word.empty() && !closed(word) && (names(word, parameterWords) || In(LabelWords, word));
  };
  // Whether the word is a tool or parameter name. A catalogue of thousands
  // of names asked about many words is looked up by hash, made once it has
  // been asked often enough to pay for it.
  std::unordered_set<std::string_view, WordHash> hashed_names;
  std::size_t name_asks = 0;
  auto catalogue_named = [&](std::string_view word) {
    constexpr std::size_t kHashedFrom = 64;
    constexpr std::size_t kHashedAfter = 256;
    if (hashed_names.empty() && catalogueNames.size() >= kHashedFrom && ++name_asks > kHashedAfter) {
      hashed_names.reserve(catalogueNames.size());
      for (const std::string& name : catalogueNames) hashed_names.insert(name);
    }
    return hashed_names.empty() ? catalogueNames.contains(word) : hashed_names.contains(word);
  };
  // Cores of words [from, to] joined by the whitespace typed between them.
  auto joined_cores = [&](int from, int to) {
    std::string text;
    for (int k = from; k <= to; ++k) {
      if (k > from) text += words[static_cast<std::size_t>(k)].Space;
      text += cores[static_cast<std::size_t>(k)];
    }
    return text;
  };

  // 2. Working state.
  std::string out;
  out.reserve(utterance.size() + 16);
  // Each spelling keeps its own literal: identifiers may be case-sensitive.
  // Only ever looked up, never walked.
  std::unordered_map<std::string_view, int, WordHash> seen;
  std::optional<std::size_t> pending;  // where a label mark would go
  std::string_view prev, prev2;

  auto settle_label = [&]() {
    if (pending) out.insert(*pending, LabelMark);
    pending.reset();
  };
  auto after_value = [&]() {
    prev2 = prev;
    prev = {};
  };
  auto after_word = [&](int j) {
    prev2 = prev;
    prev = foldeds[static_cast<std::size_t>(j)];
  };

  for (int j = 0; j < count;) {
    const auto uj = static_cast<std::size_t>(j);
    out += words[uj].Space;
    const std::string_view core = cores[uj];
    const std::string_view folded = foldeds[uj];

    // 4. Date.
    int first_end = -1, second_start = -1;
    bool range = false;
    const int length = DateAt(foldeds, leads, trails, j, first_end, second_start, range);
    if (length > 0) {
      bool refused = false;
      if (length == 1 && IsNumericDate(folded) && !prev.empty() && !closed(prev) &&
          (names(prev, objectTerms) || names(prev, parameterWords))) {
        // In "order 12/05" the number belongs to the order.
        refused = !reading::NamesTerm(*this, prev, DateSegments);
      }
      for (int k = j; k < j + length && !refused; ++k) {
        refused = names(foldeds[static_cast<std::size_t>(k)], declaredTerms);
      }
      if (!refused) {
        const int last = j + length - 1;
        Marks::HalfPair halves;
        if (first_end >= 0) halves.emplace(joined_cores(j + 1, first_end - 1), joined_cores(second_start, last));
        const std::string role = range ? "range" : RoleBefore(foldeds, j);
        const int index = marks.Record(joined_cores(j, last), role, std::move(halves));
        pending.reset();
        out += leads[uj];
        out += DateMark;
        out += std::to_string(index);
        out += trails[static_cast<std::size_t>(last)];
        after_value();
        j += length;
        continue;
      }
    }

    // 5. Label span: the value after "title:", or after "name is" / "name =".
    const bool colon_label = j > 0 && Contains(trails[uj - 1], ':') && labels(foldeds[uj - 1]);
    const bool is_label = (prev == "is" || prev == "=") && labels(prev2);
    if ((colon_label || is_label) && !core.empty() && !catalogue_named(folded)) {
      int last = j;
      if (colon_label) {
        while (last < count - 1 && !Ends(trails[static_cast<std::size_t>(last)])) ++last;
      }
      bool literal = true;
      if (last == j) {
        const bool plain_lower = !core.empty() && IsLowerAsciiWord(core);
        if (!colon_label && names(folded, declaredTerms)) literal = false;
        if (prev == "is" && plain_lower) literal = false;
        if (HasAsciiDigit(core) || Inner(core, '.') || Inner(core, '-') || Inner(core, '_') || Inner(core, '/') ||
            HasInnerCapital(core)) {
          literal = false;
        }
      }
      if (literal) {
        const auto ulast = static_cast<std::size_t>(last);
        std::string text(core);
        for (int k = j + 1; k <= last; ++k) {
          const auto uk = static_cast<std::size_t>(k);
          text += words[uk].Space;
          if (k == last) {
            text += leads[uk];
            text += cores[uk];
          } else {
            text += words[uk].Text;
          }
        }
        // Close a quote that the span opened and the last word's trail holds.
        for (char quote : {'\'', '"', '`'}) {
          const auto quotes = std::count(text.begin(), text.end(), quote);
          if (quotes % 2 == 1 && Contains(trails[ulast], quote)) text += quote;
        }
        const int index = marks.Record(std::move(text), "", std::nullopt);
        settle_label();
        out += leads[uj];
        out += SpanMark;
        out += std::to_string(index);
        out += trails[ulast];
        after_value();
        j = last + 1;
        continue;
      }
    }

    // 6. Quoted literal; a quoted declared term or tool name stays a word.
    const int end = QuotedEnd(leads, trails, j);
    if (end > j || (end == j && !names(folded, declaredTerms) && !catalogue_named(folded))) {
      const auto uend = static_cast<std::size_t>(end);
      std::string text(core);
      for (int k = j + 1; k <= end; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        text += words[uk].Space;
        text += k == end ? cores[uk] : words[uk].Text;
      }
      const int index = marks.Record(std::move(text), "", std::nullopt);
      settle_label();
      out += leads[uj];
      out += SpanMark;
      out += std::to_string(index);
      out += trails[uend];
      after_value();
      j = end + 1;
      continue;
    }

    // 7. Reference. Only a word with a digit, an inner point or an inner
    // capital or joiner can be one, so a plain word skips the tests.
    const bool inner_capital = HasInnerCapital(core);
    const bool shaped = inner_capital || Inner(core, '-') || Inner(core, '_') || Inner(core, '/');
    const bool valued = HasAsciiDigit(core) || Inner(core, '.');
    const std::string_view next = j + 1 < count ? foldeds[uj + 1] : std::string_view();
    const bool tight = !next.empty() && trails[uj].empty() && leads[uj + 1].empty();
    bool open = false;  // asked only of a word that may be a reference
    bool reference = false;
    if (!core.empty() && (valued || shaped) && !names(folded, declaredTerms) && !catalogue_named(folded)) {
      const bool prev_closed = closed(prev);
      open = prev.empty() || prev_closed;
      const bool before_object =
          names(next, objectTerms) || AnyPiece(next, [&](std::string_view piece) { return names(piece, objectTerms); });
      const bool all_known = !AnyPiece(folded, [&](std::string_view piece) {
        return !closed(piece) && !names(piece, declaredTerms);
      });
      bool named = names(prev, objectTerms) && !prev_closed &&
                   (Utf16Length(prev) == 1 || !(EndsWith(prev, "'s") || EndsWith(prev, "s'")));
      named = named || In(Naming, prev);
      named = named || (!before_object && In(Selector::Placing, prev)) ||
              (!before_object && prev == "of" && !closed(prev2) && names(prev2, objectTerms)) ||
              (!prev_closed && names(prev, parameterWords)) ||
              ((prev == "is" || prev == "=") && (In(LabelWords, prev2) || names(prev2, parameterWords)));
      const bool noun_follows = open && tight && prev != "a" && prev != "an" && prev != "any" &&
                                prev != "every" && prev != "each" &&
                                (names(next, parameterHeads) || (inner_capital && names(next, objectTerms)));
      bool letters_and_hyphens = true;
      for (char c : core) letters_and_hyphens = letters_and_hyphens && (IsAsciiLetter(c) || c == '-');
      const bool of_object = before_object && letters_and_hyphens && !prev_closed && names(prev, objectTerms) &&
                             !names(prev, parameterWords);
      reference = valued || ((named || noun_follows) && !(before_object && all_known) && !of_object && shaped);
    }
    if (reference) {
      settle_label();
      out += leads[uj];
      int index;
      if (auto found = seen.find(core); found != seen.end()) {
        index = found->second;
      } else {
        index = marks.Record(std::string(core), "", std::nullopt);
        seen.emplace(core, index);
      }
      if (open && tight && (names(next, parameterHeads) || names(next, objectTerms))) marks.BeforeNoun.insert(index);
      out += ReferenceMark;
      out += std::to_string(index);
      out += trails[uj];
      after_word(j);
      ++j;
      continue;
    }

    // 8. Plain word; a label word waits for the value that follows it.
    if (pending && !(folded == "is" || folded == "=")) pending.reset();
    if (In(LabelWords, folded)) pending = out.size() + leads[uj].size();
    out += words[uj].Text;
    after_word(j);
    ++j;
  }
  marks.Text = std::move(out);
  return marks;
}

}  // namespace kiv
