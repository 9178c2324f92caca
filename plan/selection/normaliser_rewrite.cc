// Rewriting a turn by the host vocabulary: argument values found and left
// alone, passive requests recast, then the longest applicable reading put in
// place at each position.
#include <algorithm>
#include <string>
#include <vector>

#include "plan/selection/normaliser.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace {

using Word = Normaliser::Word;

// A colon in the trail marks a label or a parameter name. Since ':' is also a clause-ending
// character, such a word also Ends(), which is why IsValue and Values treat a colon right before a
// word as a special case.
bool HasColon(const Word& word) { return word.Trail.find(':') != std::string::npos; }

// A closed-class word never names a parameter, even when one of its forms is among the parameter
// words.
bool NamesParameter(const Word& word, const OrdinalSet& parameterWords, const Selector::Reader& reader) {
  return !reader.IsClosedClass(word.Folded) && Normaliser::Declared(word.Folded, parameterWords, reader);
}

// Skipped when looking back for the word that names a value's parameter.
bool Skipped(const Word& word, const Selector::Reader& reader) {
  // In "limit = 5" the look back from "5" passes over "=" and reaches "limit", which decides.
  return word.Folded == "=" || reader.IsClosedClass(word.Folded);
}


}  // namespace

// A closed-class word is never a value. Otherwise the word is a value when it stands right before
// a word naming a parameter, or when the nearest word before it that is not skipped, within its
// clause, names one.
bool Normaliser::IsValue(const std::vector<Word>& words, int at, const OrdinalSet& parameterWords,
                         const Selector::Reader& reader) {
  if (at < 0 || static_cast<std::size_t>(at) >= words.size()) return false;
  const auto index = static_cast<std::size_t>(at);
  const Word& word = words[index];
  if (reader.IsClosedClass(word.Folded)) return false;
  // A value written ahead of its parameter, as in "3 retries", counts only when no punctuation
  // stands between the two words.
  if (index + 1 < words.size() && word.Trail.empty() && words[index + 1].Lead.empty() &&
      NamesParameter(words[index + 1], parameterWords, reader)) {
    return true;
  }
  // `j-- > 0` walks j from index - 1 down to 0 without wrapping below zero.
  for (std::size_t j = index; j-- > 0;) {
    // A clause end stops the look back. The one exception is a colon on the word just before: in
    // "limit: 5" the colon word itself is then tested. A colon any further back still stops the
    // look.
    if (words[j].Ends() && !(j + 1 == index && HasColon(words[j]))) return false;
    if (Skipped(words[j], reader)) continue;
    return NamesParameter(words[j], parameterWords, reader);
  }
  return false;
}

// The first pass gives, at each position, the answer IsValue gives. The second pass adds the words
// after a colon label, closed-class ones included.
std::vector<bool> Normaliser::Values(const std::vector<Word>& words, const OrdinalSet& parameterWords,
                                     const Selector::Reader& reader) {
  const std::size_t n = words.size();
  std::vector<bool> values(n, false);
  // The look back of IsValue stops at the nearest word that ends a clause or
  // is not skipped; finding it once per position keeps this linear in the
  // turn however many function words stand in a row.
  std::vector<long> stop_before(n + 1, -1);
  // stop_before[k + 1] is the nearest position at or below k that ends a clause or is not skipped,
  // or -1 if there is none. For "limit = 5": stop_before[1] = 0; "=" is skipped, so stop_before[2]
  // stays 0; the look back from "5" therefore reaches "limit" in one step.
  for (std::size_t k = 0; k < n; ++k) {
    stop_before[k + 1] = words[k].Ends() || !Skipped(words[k], reader) ? static_cast<long>(k) : stop_before[k];
  }
  const auto decides = [&](long j) { return NamesParameter(words[static_cast<std::size_t>(j)], parameterWords, reader); };
  for (std::size_t at = 0; at < n; ++at) {
    const Word& word = words[at];
    if (reader.IsClosedClass(word.Folded)) continue;
    if (at + 1 < n && word.Trail.empty() && words[at + 1].Lead.empty() &&
        NamesParameter(words[at + 1], parameterWords, reader)) {
      values[at] = true;
      continue;
    }
    // A value of -1 means no deciding word stands before `at`, so the word stays false, as in
    // IsValue.
    long j = stop_before[at];
    if (j < 0) continue;
    const Word& stop = words[static_cast<std::size_t>(j)];
    // A stop that does not end a clause can only be a word that is not skipped, so it decides
    // directly.
    if (!stop.Ends()) {
      values[at] = decides(j);
    } else if (static_cast<std::size_t>(j) + 1 == at && HasColon(stop)) {
      if (!Skipped(stop, reader)) {
        values[at] = decides(j);
      } else {
        j = stop_before[static_cast<std::size_t>(j)];
        values[at] = j >= 0 && !words[static_cast<std::size_t>(j)].Ends() && decides(j);
      }
    }
  }
  // A parameter name or label followed by a colon: what follows, to the end
  // of the clause, is its value.
  for (std::size_t i = 0; i < n; ++i) {
    const Word& word = words[i];
    if (!HasColon(word) || reader.IsClosedClass(word.Folded)) continue;
    if (!Declared(word.Folded, parameterWords, reader) && !reader.IsLabelWord(word.Folded)) continue;
    // Marks every word from just after the colon through the first word that ends a clause. In
    // "title: Fix login, now", both "Fix" and "login," are values, but "now" is not.
    for (std::size_t k = i + 1; k < n; ++k) {
      values[k] = true;
      if (words[k].Ends()) break;
    }
  }
  return values;
}

// Recasts "<subject> <frame> be <participle> <rest>" as "<verb> <subject> <rest>", where verb is
// an action term sharing the participle's stem. For example, "the report should be exported now"
// becomes "export the report now" when "export" is an action. The first position and frame that
// fit win. Otherwise the clause comes back unchanged.
std::vector<Word> Normaliser::PassiveClause(const std::vector<Word>& clause,
                                            const std::vector<std::vector<std::string>>& frames,
                                            const OrdinalSet& actions, std::vector<std::string>* applied) {
  const std::size_t n = clause.size();
  for (const Word& word : clause) {
    // A negative word anywhere in the clause keeps it as typed.
    if (Selector::Negative(word.Folded)) return clause;
  }
  bool subordinate = false;  // a subordinator or wh-word stands before i
  // Starting at 1 requires at least one word before the frame; those words become the object that
  // follows the verb.
  for (std::size_t i = 1; i < n; ++i) {
    const std::string& before = clause[i - 1].Folded;
    // Once a subordinator or wh-word has been passed, no later position is tried, so "when it
    // should be sent" stays as typed.
    subordinate = subordinate || Selector::In(Selector::Subordinators, before) || Selector::In(Selector::WhWords, before);
    if (subordinate) break;
    for (const std::vector<std::string>& frame : frames) {
      const std::size_t k = frame.size();
      const std::size_t be = i + k;
      const std::size_t participle_at = be + 1;
      // With a k-word frame, "be" sits at i + k and the participle at i + k + 1. Spans keeps
      // punctuation out of the middle, so "should, be sent" does not match.
      if (participle_at >= n || !Spans(clause, static_cast<int>(i), static_cast<int>(k + 2))) continue;
      bool framed = clause[be].Folded == "be";
      for (std::size_t f = 0; framed && f < k; ++f) framed = clause[i + f].Folded == frame[f];
      if (!framed) continue;
      const std::string& participle = clause[participle_at].Folded;
      const std::string stem = Stemmer::Stem(participle);
      std::string verb;
      for (const std::string& action : actions) {
        // Multi-word actions and an action spelt exactly like the participle are passed over; only
        // actions with the participle's stem remain.
        if (action == participle || action.find(' ') != std::string::npos || Stemmer::Stem(action) != stem) continue;
        if (action == stem) {
          verb = action;
          break;
        }
        if (verb.empty()) verb = action;  // ordinal order: the first wins after the stem itself
      }
      // No action shares the stem, so the next frame or position is tried.
      if (verb.empty()) continue;

      if (applied != nullptr) {
        std::string frame_words;
        for (std::size_t f = 0; f < k; ++f) frame_words += (f > 0 ? " " : "") + frame[f];
        applied->push_back(Concat({"structural:passive ", frame_words, " be ", participle, " -> ", verb}));
      }
      // The verb takes the clause's opening punctuation and the first subject word loses it, so
      // "(the report should be sent" becomes "(send the report". The frame, "be" and the
      // participle are dropped.
      std::vector<Word> recast;
      Word active;
      active.Lead = clause[0].Lead;
      active.Core = verb;
      active.Folded = verb;
      active.Written = true;
      recast.push_back(std::move(active));
      for (std::size_t s = 0; s < i; ++s) {
        recast.push_back(clause[s]);
        if (s == 0) recast.back().Lead.clear();
      }
      // When the participle ends the clause, its trail moves onto the last subject word. Dropping
      // it would merge this clause with the next, because Rewrite counts clauses by Ends().
      if (participle_at + 1 < n) {
        recast.insert(recast.end(), clause.begin() + static_cast<long>(participle_at) + 1, clause.end());
      } else {
        recast.back() = WithTrail(recast.back(), clause[participle_at].Trail);
      }
      return recast;
    }
  }
  return clause;
}

std::vector<Word> Normaliser::Passive(const std::vector<Word>& words, const OrdinalSet& actions,
                                      std::vector<std::string>* applied) {
  // Each frame is cut into words once per call, so "ought to" becomes {"ought", "to"} and is
  // compared word by word.
  std::vector<std::vector<std::string>> frames;
  for (const std::string_view frame : PassiveFrames) frames.push_back(CutAtSpaces(frame));
  std::vector<Word> result;
  std::vector<Word> clause;
  // A clause closes at each word that Ends() and at the turn's last word. Each clause is recast on
  // its own and the results are joined in order.
  for (std::size_t k = 0; k < words.size(); ++k) {
    clause.push_back(words[k]);
    if (words[k].Ends() || k + 1 == words.size()) {
      const std::vector<Word> recast = PassiveClause(clause, frames, actions, applied);
      result.insert(result.end(), recast.begin(), recast.end());
      clause.clear();
    }
  }
  return result;
}

std::string Normaliser::Rewrite(std::string_view utterance, const HostVocabulary* vocabulary, std::string_view agent,
                                const OrdinalSet& declared, const OrdinalSet& actions,
                                const OrdinalSet& parameterWords, std::vector<std::string>* applied) {
  // An empty turn returns empty before any vocabulary or reader is touched.
  if (utterance.empty()) return {};
  const HostVocabulary& host = vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
  return Rewrite(utterance, *host.Reader(), agent, declared, actions, parameterWords, applied);
}

std::string Normaliser::Rewrite(std::string_view utterance, const Selector::Reader& reader, std::string_view agent,
                                const OrdinalSet& declared, const OrdinalSet& actions,
                                const OrdinalSet& parameterWords, std::vector<std::string>* applied) {
  if (utterance.empty()) return {};
  const HostVocabulary& host = reader.Vocabulary();
  std::vector<Word> words = Split(utterance);
  // The passive recast runs first; its words are marked Written, so the span loop below copies
  // them as they stand.
  if (host.StructuralRules()) words = Passive(words, actions, applied);

  // Every agent's readings: those of another agent are passed over where a
  // span finds them.
  const ReadingIndex& index = reader.Rewritings();
  const std::vector<Reading>& readings = index.Readings;
  const auto for_agent = [agent](const Reading& reading) { return reading.Agent == "*" || reading.Agent == agent; };
  // -1 means not asked yet. Applies is asked lazily, only of readings that some span's key finds,
  // and at most once each.
  std::vector<signed char> applies(readings.size(), -1);  // Applies, once per reading
  const auto reading_applies = [&](std::size_t r) {
    if (applies[r] < 0) applies[r] = Applies(readings[r], declared, actions, reader) ? 1 : 0;
    return applies[r] == 1;
  };

  // Values is computed on the words after the passive recast, so its positions line up with
  // `words`.
  const std::vector<bool> values = Values(words, parameterWords, reader);
  // Negative words per clause, kept up to date as spans are replaced; a span
  // never crosses a clause end, so clauses keep their bounds.
  std::vector<std::size_t> clause_of(words.size());
  // clause_of[k] is the clause number of word k; the number grows after each word that Ends(). For
  // "don't send. send it", clause 0 counts the negative and clause 1 counts none.
  std::vector<int> negatives(1, 0);
  for (std::size_t k = 0; k < words.size(); ++k) {
    clause_of[k] = negatives.size() - 1;
    if (Selector::Negative(words[k].Folded)) ++negatives.back();
    if (words[k].Ends()) negatives.push_back(0);
  }

  std::vector<Word> out;
  out.reserve(words.size());
  std::size_t i = 0;
  while (i < words.size()) {
    const Word& word = words[i];
    if (word.Written || values[i]) {
      out.push_back(word);
      ++i;
      continue;
    }
    std::size_t used = readings.size();
    std::size_t used_length = 0;
    // Lengths run from the longest possible down to 1 and stop at the first length that yields a
    // reading. A longer phrase row therefore beats a shorter term row at the same start.
    for (std::size_t length = std::min(index.Longest, words.size() - i); length >= 1 && used == readings.size();
         --length) {
      if (!Spans(words, static_cast<int>(i), static_cast<int>(length))) continue;
      if (std::any_of(values.begin() + static_cast<long>(i), values.begin() + static_cast<long>(i + length),
                      [](bool value) { return value; })) {
        continue;
      }
      // The key joins the folded words with single blanks, the form the index keys take.
      std::string key = words[i].Folded;
      for (std::size_t k = 1; k < length; ++k) key += " " + words[i + k].Folded;
      const auto matching = index.ByWords.find(key);
      if (matching == index.ByWords.end()) continue;
      std::vector<std::size_t> candidates;
      for (const std::size_t r : matching->second) {
        const Reading& reading = readings[r];
        if (!for_agent(reading) || !reading_applies(r)) continue;
        // Structural readings (framing, question forms) are withheld in any clause that still
        // holds a negative word.
        if (reading.Source == "structural" && negatives[clause_of[i]] > 0) continue;
        candidates.push_back(r);
      }
      if (candidates.empty()) continue;
      int strongest = 0;
      for (const std::size_t r : candidates) strongest = std::max(strongest, Strength(readings[r]));
      // Only the candidates of the highest Strength are kept.
      std::erase_if(candidates, [&](std::size_t r) { return Strength(readings[r]) != strongest; });
      const std::string& target = readings[candidates.front()].Target;
      // Tied candidates naming different targets make this length ambiguous; `used` stays unset
      // and a shorter length is tried. The first tied candidate is taken in index-list order.
      if (std::all_of(candidates.begin(), candidates.end(),
                      [&](std::size_t r) { return readings[r].Target == target; })) {
        used = candidates.front();
        used_length = length;
      }
    }
    if (used == readings.size()) {
      out.push_back(word);
      ++i;
      continue;
    }
    const Reading& reading = readings[used];
    if (applied != nullptr) applied->push_back(reading.Describe());
    Word written;
    written.Lead = words[i].Lead;
    // An empty target writes the request marker "please".
    written.Core = reading.Target.empty() ? std::string(RequestMarker) : reading.Target;
    written.Folded = written.Core;
    // The first word's lead and the last word's trail frame the replacement; Spans allowed no
    // punctuation between them.
    written.Trail = words[i + used_length - 1].Trail;
    written.Written = true;
    // Negatives of the replaced words are subtracted and the target's own added, so a later
    // structural match in this clause sees the updated count. The span never crosses a clause end,
    // so clause_of[i] covers all of it.
    int& clause_negatives = negatives[clause_of[i]];
    for (std::size_t k = i; k < i + used_length; ++k) clause_negatives -= Selector::Negative(words[k].Folded) ? 1 : 0;
    clause_negatives += Selector::Negative(written.Folded) ? 1 : 0;
    out.push_back(std::move(written));
    i += used_length;
  }

  std::string text;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k > 0) text += ' ';
    // Typed keeps each word's lead and trail, so punctuation survives; words are joined by single
    // spaces.
    text += out[k].Typed();
  }
  return text;
}

}  // namespace kiv
