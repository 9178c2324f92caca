// The kinship reading of a turn's clauses: the English idioms, then, word by
// word, split terms, kin words, slips and run-together words read as the
// terms the tools declare.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "plan/selection/first_letter.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/reader.h"
#include "plan/selection/slip_index.h"
#include "plan/selection/word_tests.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {
namespace {

using Tokens = std::vector<std::string>;

// Runs of this many tokens down to two are tried for initials.
constexpr std::size_t kLongestInitials = 4;
constexpr std::size_t kShortestInitials = 2;
// The forms of the kin words are gathered once this many words are read.
constexpr std::size_t kKinFormsAfter = 64;

// The first word of `words` that `declared` holds as written, or null.
const std::string* FirstDeclared(const Reader::Words& words, const OrdinalSet& declared) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const std::string& word) { return declared.contains(word); });
  return found == words.end() ? nullptr : &*found;
}

// What kin words and slips make of a word against one view's terms, the
// same wherever the turn repeats it and however often a call reads it: made
// once per word rather than at every place it stands.
struct WordKin {
  std::string_view word;
  bool made = false;
  OrdinalSet candidates;
  bool slip_reading = false;
  std::vector<std::string> joins;
  // What the word is, asked at every place it stands and of both pairs it
  // is part of: -1 until asked.
  signed char closed = -1;      // a function word
  signed char opener = -1;      // opens a request ("please", "can you")
  signed char value_head = -1;  // some form heads a value
  signed char verbal = -1;
  signed char declared = -1;    // some form is a declared term
};

// Whether a pair joined ("invoice" "number") is a declared term's form.
struct JoinedKin {
  std::string_view word;
  signed char declared = -1;
};

struct KinReadings {
  reading::ItemsByWord<WordKin> words;  // in blocks: a long turn brings many words
  reading::ItemsByWord<JoinedKin> joined;
  // A kin group holds a word only when one of its words shares a form with
  // it. Once many words are read the forms of every kin word are gathered,
  // and a word none of whose forms is among them has no kin targets.
  std::unordered_set<std::string_view, WordHash> kin_forms;
  bool kin_forms_made = false;
  // Once many words are read, the declared terms a word may slip from are
  // found through an index of them rather than by asking each.
  std::optional<reading::SlipIndex> slip_index;
};

}  // namespace

Reader::Kinship Reader::Kindred(std::vector<Clause>& clauses, const OrdinalSet& declared, const OrdinalSet& actions,
                                std::vector<std::string>& applied, const OrdinalSet& valueHeads, WordSet notSlips,
                                bool readSlips, std::span<const std::string> verbs, WordSet compounds,
                                std::shared_ptr<const void> keptFor) const {
  Kinship kinship;
  const auto slip = [&](const std::string& typed, const std::string& read) {
    applied.push_back(Concat({"english:slip ", typed, " -> ", read}));
    kinship.Slips.push_back(Concat({typed, " -> ", read}));
  };
  const auto names_term = [this](std::string_view token, const auto& set) { return reading::NamesTerm(*this, token, set); };
  // The tests below asked of every word of a turn.
  reading::ByFirstLetter names_declared(*this, declared);
  reading::ByFirstLetter heads_value(*this, valueHeads);
  // Whether some form of a word names a term of these sets is asked many
  // times per word below (the word itself, its neighbour's pair, its slips),
  // so each answer is kept with the word while the sets stay as they are.
  const reading::FormsMemo::Steady steady(*this, {&declared, &valueHeads, &actions, &Known});
  reading::FormsMemo* const memo = reading::FormsMemo::For(*this);
  // The word readings are kept for the call when the sets are those of a
  // view the call keeps (each reading of the turn asks about its words).
  const std::shared_ptr<KinReadings> kin =
      memo != nullptr && keptFor != nullptr
          ? std::static_pointer_cast<KinReadings>(memo->KeptFor(std::move(keptFor), [] { return std::make_shared<KinReadings>(); }))
          : std::make_shared<KinReadings>();
  reading::ItemsByWord<WordKin>& word_readings = kin->words;
  // Initials are lower-case letters, one byte each: by its first letter, the
  // lengths of the declared terms a run of initials could spell.
  std::array<std::uint8_t, 26> initials_lengths{};
  for (const std::string& term : declared) {
    if (term.size() >= kShortestInitials && term.size() <= kLongestInitials && IsLowerAsciiWord(term)) {
      initials_lengths[static_cast<std::size_t>(term.front() - 'a')] |= static_cast<std::uint8_t>(1U << term.size());
    }
  }
  const auto slip_index_for = [&]() -> const reading::SlipIndex* {
    if (!kin->slip_index && word_readings.size() >= kKinFormsAfter) kin->slip_index.emplace(declared);
    return kin->slip_index ? &*kin->slip_index : nullptr;
  };
  const auto may_have_kin = [&](const std::string& word) {
    if (memo == nullptr) return true;
    if (!kin->kin_forms_made) {
      if (word_readings.size() < kKinFormsAfter) return true;
      for (const Words& group : Kin) {
        for (const std::string& member : group) {
          for (const std::string& form : memo->Of(member)) kin->kin_forms.insert(form);
        }
      }
      kin->kin_forms_made = true;
    }
    const std::vector<std::string>& forms = memo->Of(word);
    return std::any_of(forms.begin(), forms.end(),
                       [&](const std::string& form) { return kin->kin_forms.contains(form); });
  };

  // What each word is, kept with the word: the tests below ask it at every
  // place the word stands, and of both pairs it is part of.
  const auto known = [](signed char& kept, const auto& ask) {
    if (kept < 0) kept = ask() ? 1 : 0;
    return kept == 1;
  };
  const auto closed = [&](WordKin& word) { return known(word.closed, [&] { return IsClosedClass(word.word); }); };
  const auto opener = [&](WordKin& word) { return known(word.opener, [&] { return reading::In(Openers, word.word); }); };
  const auto value_head = [&](WordKin& word) {
    return known(word.value_head, [&] { return heads_value.Names(word.word); });
  };
  const auto names = [&](WordKin& word) {
    return known(word.declared, [&] { return names_declared.Names(word.word); });
  };
  const auto verbal = [&](WordKin& word) { return known(word.verbal, [&] { return Verbal(word.word); }); };

  for (Clause& clause : clauses) {
    Tokens& tokens = clause.Tokens;
    std::size_t real = 0;
    while (real < tokens.size() && (reading::In(Openers, tokens[real]) || tokens[real] == "please")) ++real;

    // Summarise idiom: "summarise the sales" asks to read the summary.
    if (real < tokens.size() && reading::In(SummariseVerbs, tokens[real]) && !names_term(tokens[real], declared)) {
      if (const std::string* noun = FirstDeclared(SummariseNouns, declared)) {
        Tokens rewritten{ReadingVerb, "the", *noun, "of"};
        rewritten.insert(rewritten.end(), tokens.begin() + static_cast<long>(real) + 1, tokens.end());
        tokens = std::move(rewritten);
        applied.push_back(Concat({"english:idiom summarise -> ", ReadingVerb, " the ", *noun, " of"}));
      }
    }

    // What-happened idiom.
    const auto happened = std::find_if(tokens.begin(), tokens.end(),
                                       [this](const std::string& token) { return reading::In(HappenedVerbs, token); });
    const auto h = static_cast<std::size_t>(happened - tokens.begin());
    if (tokens.size() >= 2 && tokens[0] == "what" && happened != tokens.end() && h > 0 && !Says(tokens, HappenedNouns)) {
      const std::string* noun = FirstDeclared(HappenedNouns, declared);
      auto rest_begin = happened + 1;
      if (rest_begin != tokens.end() && In(Prepositions, *rest_begin)) ++rest_begin;
      const Tokens rest(rest_begin, tokens.end());
      if (noun != nullptr && h == 1) {
        Tokens rewritten{ReadingVerb, "the", *noun, "of"};
        rewritten.insert(rewritten.end(), rest.begin(), rest.end());
        tokens = std::move(rewritten);
        applied.push_back(Concat({"english:idiom what happened -> ", ReadingVerb, " the ", *noun, " of"}));
      } else if (h == 1 && tokens.size() > 2 && In(Prepositions, tokens[2]) &&
                 std::any_of(rest.begin(), rest.end(), [](const std::string& token) { return IsReference(token); }) &&
                 std::any_of(rest.begin(), rest.end(), [&](const std::string& token) {
                   return !IsClosedClass(token) && names_term(Word(token), declared);
                 })) {
        Tokens rewritten{ReadingVerb};
        rewritten.insert(rewritten.end(), rest.begin(), rest.end());
        tokens = std::move(rewritten);
        applied.push_back(Concat({"english:idiom what happened -> ", ReadingVerb}));
      }
    }

    Possessed(tokens, applied);
    Judged(tokens, actions, applied);
    if (std::string relating = Related(tokens, declared, applied); !relating.empty()) {
      kinship.Relating = std::move(relating);
    }
    if (Tokens active = Passive(tokens, actions); !active.empty()) {
      applied.push_back(Concat({"english:passive ", Spaced(tokens), " -> ", Spaced(active)}));
      tokens = std::move(active);
    }
    Marked(tokens, actions, applied);

    // How-doing idiom: "how is the deploy doing" asks for its status.
    if (tokens.size() > 2 && tokens[0] == "how" && In(Auxiliaries, tokens[1]) &&
        std::any_of(tokens.begin(), tokens.end(), [this](const std::string& token) { return reading::In(DoingWords, token); }) &&
        !Says(tokens, DoingNouns)) {
      if (const std::string* noun = FirstDeclared(DoingNouns, declared)) {
        tokens.push_back(*noun);
        applied.push_back(Concat({"english:idiom how ... doing -> ", *noun}));
      }
    }

    // Initials: "purchase order" for a declared "po".
    const auto initial_part = [&](const std::string& token) {
      if (token.size() < 2 || !IsLowerAsciiWord(token) || IsMarked(token) || IsLabel(token)) return false;
      WordKin& word = word_readings.Of(token);
      return !closed(word) && !names(word);
    };
    // Whether each token may be part of initials, asked once per token
    // rather than once per run that holds it, and kept in step as runs are
    // replaced.
    std::vector<char> parts(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) parts[k] = initial_part(tokens[k]) ? 1 : 0;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
      for (std::size_t length = kLongestInitials; length >= kShortestInitials; --length) {
        if (p + length > tokens.size()) continue;
        const auto begin = tokens.begin() + static_cast<long>(p);
        const auto end = begin + static_cast<long>(length);
        const auto parts_begin = parts.begin() + static_cast<long>(p);
        if (!std::all_of(parts_begin, parts_begin + static_cast<long>(length), [](char part) { return part == 1; })) {
          continue;
        }
        if ((initials_lengths[static_cast<std::size_t>(begin->front() - 'a')] & (1U << length)) == 0) continue;
        std::string initials;
        for (auto it = begin; it != end; ++it) initials += it->front();
        if (!declared.contains(initials) || reading::In(Identities, initials)) continue;
        applied.push_back(Concat({"english:initials ", Spaced(begin, end), " -> ", initials}));
        tokens.erase(begin + 1, end);
        tokens[p] = initials;
        parts.erase(parts_begin + 1, parts_begin + static_cast<long>(length));
        parts[p] = initial_part(tokens[p]) ? 1 : 0;
        break;
      }
    }

    // Word by word. Each place's word is looked up once and kept by place,
    // in step as words are replaced.
    std::vector<WordKin*> kin_at(tokens.size(), nullptr);
    const auto word_at = [&](std::size_t at) -> WordKin& {
      if (kin_at[at] == nullptr) kin_at[at] = &word_readings.Of(tokens[at]);
      return *kin_at[at];
    };
    // Reader::Apart, with what is known of each word.
    const auto apart = [&](std::size_t at) {
      if (at + 1 >= tokens.size()) return false;
      const auto part = [&](WordKin& word) { return !closed(word) && !opener(word); };
      return Apart(
          tokens[at], tokens[at + 1], names_declared,
          [&] { return part(word_at(at)) && part(word_at(at + 1)) && !value_head(word_at(at)); },
          [&](const std::string& joined) {
            return known(kin->joined.Of(joined).declared, [&] { return names_term(joined, declared); });
          });
    };
    bool content_seen = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string t = tokens[i];
      WordKin& read = word_at(i);
      if (closed(read) || IsMarked(t) || IsLabel(t) || opener(read)) continue;
      if (i > 0 && value_head(word_at(i - 1))) {
        content_seen = true;  // a value, not a term
        continue;
      }
      const bool leading = !content_seen && verbal(read);
      content_seen = true;
      if (!leading) {
        // As Rejoined reads it: split here, and at neither neighbour.
        if (apart(i) && (i == 0 || !apart(i - 1)) && !apart(i + 1)) {
          const std::string rejoined = t + tokens[i + 1];
          if (readSlips) {
            const std::string typed = Concat({t, " ", tokens[i + 1]});
            tokens[i] = rejoined;
            tokens.erase(tokens.begin() + static_cast<long>(i) + 1);
            kin_at[i] = nullptr;
            kin_at.erase(kin_at.begin() + static_cast<long>(i) + 1);
            slip(typed, rejoined);
            continue;
          }
          kinship.UnreadSlip = true;
        }
      }
      if (leading || names(read)) continue;

      if (!read.made) {
        read.made = true;
        if (may_have_kin(t)) read.candidates = KinTargets(t, declared);
        read.slip_reading = read.candidates.empty() && !value_head(read);
        if (read.slip_reading) {
          read.candidates = Respelt(t, declared, notSlips, verbs, slip_index_for());
          read.joins = Unjoined(t, compounds, declared, notSlips, verbs);
        }
      }
      const OrdinalSet& candidates = read.candidates;
      const bool slip_reading = read.slip_reading;
      const std::vector<std::string>& joins = read.joins;
      if (!joins.empty()) {
        if (joins.size() > 1 || !candidates.empty()) continue;
        if (!readSlips) {
          kinship.UnreadSlip = true;
          continue;
        }
        const std::string& join = joins.front();
        const std::size_t blank = join.find(' ');
        tokens[i] = join.substr(0, blank);
        tokens.insert(tokens.begin() + static_cast<long>(i) + 1, join.substr(blank + 1));
        kin_at[i] = nullptr;
        kin_at.insert(kin_at.begin() + static_cast<long>(i) + 1, nullptr);
        slip(t, join);
        ++i;  // past the inserted word
        continue;
      }
      if (slip_reading && !readSlips) {
        if (!candidates.empty()) kinship.UnreadSlip = true;
        continue;
      }
      if (candidates.size() != 1) continue;
      const std::string replacement = KinWritten(t, *candidates.begin());
      if (slip_reading && replacement == t) continue;
      tokens[i] = replacement;
      kin_at[i] = nullptr;
      if (slip_reading) {
        slip(t, replacement);
      } else {
        applied.push_back(Concat({"english:kin ", t, " -> ", replacement}));
      }
    }
  }
  return kinship;
}

}  // namespace kiv::Selector
