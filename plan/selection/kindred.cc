// The kinship reading of a turn's clauses: the English idioms, then, word by
// word, split terms, kin words, slips and run-together words read as the
// terms the tools declare.
#include <algorithm>
#include <string>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {
namespace {

using Tokens = std::vector<std::string>;

// Runs of this many tokens down to two are tried for initials.
constexpr std::size_t kLongestInitials = 4;
constexpr std::size_t kShortestInitials = 2;

// The first word of `words` that `declared` holds as written, or null.
const std::string* FirstDeclared(const Reader::Words& words, const OrdinalSet& declared) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const std::string& word) { return declared.contains(word); });
  return found == words.end() ? nullptr : &*found;
}

}  // namespace

Reader::Kinship Reader::Kindred(std::vector<Clause>& clauses, const OrdinalSet& declared, const OrdinalSet& actions,
                                std::vector<std::string>& applied, const OrdinalSet& valueHeads, WordSet notSlips,
                                bool readSlips, std::span<const std::string> verbs, WordSet compounds) const {
  Kinship kinship;
  const auto slip = [&](const std::string& typed, const std::string& read) {
    applied.push_back(Concat({"english:slip ", typed, " -> ", read}));
    kinship.Slips.push_back(Concat({typed, " -> ", read}));
  };
  const auto names_term = [this](std::string_view token, const auto& set) { return reading::NamesTerm(*this, token, set); };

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
      return token.size() >= 2 && IsLowerAsciiWord(token) && !IsClosedClass(token) && !IsMarked(token) &&
             !IsLabel(token) && !names_term(token, declared);
    };
    for (std::size_t p = 0; p < tokens.size(); ++p) {
      for (std::size_t length = kLongestInitials; length >= kShortestInitials; --length) {
        if (p + length > tokens.size()) continue;
        const auto begin = tokens.begin() + static_cast<long>(p);
        const auto end = begin + static_cast<long>(length);
        if (!std::all_of(begin, end, initial_part)) continue;
        std::string initials;
        for (auto it = begin; it != end; ++it) initials += it->front();
        if (!declared.contains(initials) || reading::In(Identities, initials)) continue;
        applied.push_back(Concat({"english:initials ", Spaced(begin, end), " -> ", initials}));
        tokens.erase(begin + 1, end);
        tokens[p] = initials;
        break;
      }
    }

    // Word by word.
    bool content_seen = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string t = tokens[i];
      if (IsClosedClass(t) || IsMarked(t) || IsLabel(t) || reading::In(Openers, t)) continue;
      if (i > 0 && names_term(tokens[i - 1], valueHeads)) {
        content_seen = true;  // a value, not a term
        continue;
      }
      const bool leading = !content_seen && Verbal(t);
      content_seen = true;
      if (!leading) {
        const std::string rejoined = Rejoined(tokens, static_cast<int>(i), declared, valueHeads);
        if (!rejoined.empty()) {
          if (readSlips) {
            const std::string typed = Concat({t, " ", tokens[i + 1]});
            tokens[i] = rejoined;
            tokens.erase(tokens.begin() + static_cast<long>(i) + 1);
            slip(typed, rejoined);
            continue;
          }
          kinship.UnreadSlip = true;
        }
      }
      if (leading || names_term(t, declared)) continue;

      OrdinalSet candidates = KinTargets(t, declared);
      const bool slip_reading = candidates.empty() && !names_term(t, valueHeads);
      std::vector<std::string> joins;
      if (slip_reading) {
        candidates = Respelt(t, declared, notSlips, verbs);
        joins = Unjoined(t, compounds, declared, notSlips, verbs);
      }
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
