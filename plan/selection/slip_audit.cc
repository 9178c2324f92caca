// The slip audit: how the terms of one group of agents' tools survive
// typing slips when the reader reads them back.
#include <algorithm>

#include "plan/selection/first_letter.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/ladder_reports.h"
#include "plan/vocabulary/stemmer.h"

namespace kiv::Selector {

namespace {

// Terms shorter than this are never respelt, so never audited.
constexpr std::size_t kRespellable = 4;
// Terms longer than this are also audited for English words two slips away.
constexpr std::size_t kTwoSlipLength = 7;
// Declared words this long are tried typed apart.
constexpr std::size_t kSplittable = 6;

// True only for a non-empty string made wholly of the ASCII letters a to z; an uppercase letter,
// digit, space or any non-ASCII byte makes it false.
bool AllLetters(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The UTF-16 length equals the byte count for any word that passes AllLetters, so "list" (4)
// qualifies and "add" (3) does not.
bool Respellable(std::string_view word) { return Utf16Length(word) >= kRespellable && AllLetters(word); }

// A linear search keeps the list in insertion order and drops repeats, so a source reaching one
// typed string by two different slips is recorded once.
void AddOnce(std::vector<std::string>& list, const std::string& word) {
  if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

// Words are joined by single spaces with none leading or trailing; an empty list gives an empty
// string.
std::string Spaced(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// Builds one report line in the form "typed -> read: reason".
std::string BrokenLine(std::string_view typed, std::string_view read, std::string_view reason) {
  return std::string(typed) + " -> " + std::string(read) + ": " + std::string(reason);
}

}  // namespace

// Two-way merge that walks both reaches in OrdinalLess order, which is the order each must already
// be in. A key found in both keeps the first reach's sources and then adds the second's that are
// new: first {ab: [x]} and second {ab: [y, x]} give ab: [x, y].
std::vector<std::pair<std::string, std::vector<std::string>>> Reader::Merged(const Reach& first,
                                                                             const Reach& second) {
  std::vector<std::pair<std::string, std::vector<std::string>>> merged;
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() || b != second.end()) {
    // Take from the first reach when the second is used up or the first's key is strictly smaller.
    if (b == second.end() || (a != first.end() && OrdinalLess{}(a->first, b->first))) {
      merged.emplace_back(a->first, a->second);
      ++a;
    } else if (a == first.end() || OrdinalLess{}(b->first, a->first)) {
      merged.emplace_back(b->first, b->second);
      ++b;
    } else {
      // Equal keys: both iterators advance together, so each key appears once in the result.
      std::vector<std::string> words = a->second;
      for (const std::string& word : b->second) AddOnce(words, word);
      merged.emplace_back(a->first, std::move(words));
      ++a;
      ++b;
    }
  }
  return merged;
}

// Slips every respellable term and verb by one edit and reads each resulting string back with
// Respelt. Each string is classed as read, English or ambiguous, and readings that are wrong,
// shared or English are reported. It then checks long terms at two slips, run-together compounds
// and words typed apart. A null lexicon or table acts as empty. When `twoSlips` or `verbReach` is
// given, it is filled on first use and reused later.
SlipAudit Reader::AuditSlips(const Rows& visible, const TermTable* table, const WordLookup* lexicon,
                             OrdinalMap<TwoSlipMap>* twoSlips, Reach* verbReach) const {
  // A function-local static, so the reference taken for a null lexicon stays valid.
  static const WordLookup kNoWords;
  const WordLookup& words = lexicon != nullptr ? *lexicon : kNoWords;
  SlipAudit audit;

  // `declared` gathers every visible row's Does and To words; `notSlips` gathers the rows' words
  // marked as not slips and, below, the table's verb ones.
  OrdinalSet declared;
  OrdinalSet notSlips;
  for (const ToolTerms* row : visible) {
    declared.insert(row->Does.begin(), row->Does.end());
    declared.insert(row->To.begin(), row->To.end());
    notSlips.insert(row->NotSlips.begin(), row->NotSlips.end());
  }
  static const std::vector<std::string> kNoVerbs;
  const std::vector<std::string>& verbs = table != nullptr ? table->Verbs() : kNoVerbs;
  if (table != nullptr) notSlips.insert(table->VerbNotSlips().begin(), table->VerbNotSlips().end());
  std::vector<std::string> terms;
  for (const std::string& word : declared) {
    if (Respellable(word)) terms.push_back(word);
  }
  std::vector<std::string> verbList;
  for (const std::string& verb : verbs) {
    if (Respellable(verb)) verbList.push_back(verb);
  }
  // `own` covers every declared word and verb, short ones included, so an English lookup can
  // ignore words that are forms of the group's own vocabulary.
  OrdinalSet own = declared;
  own.insert(verbs.begin(), verbs.end());
  // Stems are computed once for each audited term and verb; stemOf computes any other word's stem
  // on demand.
  OrdinalMap<std::string> stems;
  for (const std::string& word : terms) stems.emplace(word, Stemmer::Stem(word));
  for (const std::string& word : verbList) stems.emplace(word, Stemmer::Stem(word));
  audit.Terms = static_cast<int>(terms.size());
  audit.Verbs = static_cast<int>(verbList.size());

  // Maps each string one slip from a source to the sources that produce it, and each plural
  // spelling of that string to the same sources. With `sameFirst`, slips that change the first
  // unit are skipped: deleting the "l" of "list" gives "ist", which is dropped.
  auto reachOf = [](const std::vector<std::string>& sources, bool sameFirst, Reach& reach) {
    for (const std::string& source : sources) {
      for (const std::string& slipped : Reader::Slips(source)) {
        if (sameFirst && slipped.front() != source.front()) continue;
        AddOnce(reach[slipped], source);
        for (const std::string& plural : Reader::Unsingular(slipped)) AddOnce(reach[plural], source);
      }
    }
  };
  Reach termReach;
  reachOf(terms, false, termReach);
  Reach ownVerbReach;
  // A caller's reach that is already filled is used as is; an empty one is filled here, so
  // repeated audits slip the verbs only once.
  Reach& verbsReached = verbReach != nullptr ? *verbReach : ownVerbReach;
  if (verbsReached.empty()) reachOf(verbList, true, verbsReached);

  auto hasOwnForm = [&](std::string_view word) {
    const std::vector<std::string> forms = Forms(word);
    return std::any_of(forms.begin(), forms.end(), [&](const std::string& form) { return own.contains(form); });
  };
  // A typed string counts as English when one of its lemmas is in the lexicon and is not a form of
  // a declared term or verb.
  auto englishWord = [&](std::string_view typed) {
    for (const std::string& lemma : Lemmas(typed)) {
      if (words.Contains(lemma) && !hasOwnForm(lemma)) return true;
    }
    return false;
  };
  auto stemOf = [&](const std::string& word) {
    const auto known = stems.find(word);
    return known != stems.end() ? known->second : Stemmer::Stem(word);
  };

  OrdinalSet reached;
  for (const auto& [typed, sources] : Merged(termReach, verbsReached)) {
    ++audit.Strings;
    bool ambiguous = false;
    // A string is ambiguous only when its sources have differing stems; sources that share a stem,
    // such as a term and its plural, do not count.
    for (const std::string& source : sources) ambiguous = ambiguous || stemOf(source) != stemOf(sources.front());
    ambiguous = ambiguous && sources.size() > 1;
    const OrdinalSet read = Respelt(typed, declared, notSlips, verbs);
    if (!read.empty()) {
      ++audit.Read;
      // When several words are read, only the first in ordinal order is checked against the
      // sources.
      const std::string& word = *read.begin();
      reached.insert(stemOf(word));
      // Reports a reading that is not among the words whose slips produced this string.
      if (std::find(sources.begin(), sources.end(), word) == sources.end()) {
        audit.Broken.push_back(BrokenLine(typed, word, "NoSlip"));
      }
      if (ambiguous) {
        std::vector<std::string> sorted = sources;
        std::sort(sorted.begin(), sorted.end(), OrdinalLess{});
        audit.Broken.push_back(BrokenLine(typed, word, "Several " + Spaced(sorted)));
      }
      if (englishWord(typed)) audit.Broken.push_back(BrokenLine(typed, word, "English"));
      continue;
    }
    // An unread string counts as English when one of its lemmas is marked as not a slip; otherwise
    // it counts as ambiguous only if its sources disagree, and is left uncounted if neither holds.
    const std::vector<std::string> lemmas = Lemmas(typed);
    if (std::any_of(lemmas.begin(), lemmas.end(), [&](const std::string& l) { return notSlips.contains(l); })) {
      ++audit.English;
    } else if (ambiguous) {
      ++audit.Ambiguous;
    }
  }
  // A term is slip-blind when no read string led back to its stem.
  for (const std::string& term : terms) {
    if (!reached.contains(stemOf(term))) audit.SlipBlind.push_back(term);
  }

  // Only terms over seven units are checked for English words two slips away. The per-term result
  // is cached in `twoSlips` when one is given, and computed afresh otherwise.
  for (const std::string& term : terms) {
    if (Utf16Length(term) <= kTwoSlipLength) continue;
    TwoSlipMap computed;
    const TwoSlipMap* near = nullptr;
    if (twoSlips != nullptr) {
      auto known = twoSlips->find(term);
      if (known == twoSlips->end()) known = twoSlips->emplace(term, TwoSlipsEnglish(term, words)).first;
      near = &known->second;
    } else {
      computed = TwoSlipsEnglish(term, words);
      near = &computed;
    }
    for (const auto& [english, forms] : *near) {
      // English words that are forms of the group's own vocabulary are not counted.
      if (hasOwnForm(english)) continue;
      for (const std::string& form : forms) {
        ++audit.TwoSlipEnglish;
        const OrdinalSet read = Respelt(form, declared, notSlips, verbs);
        if (!read.empty()) {
          audit.Broken.push_back(BrokenLine(form, Spaced({read.begin(), read.end()}), "English"));
        }
      }
    }
  }

  std::vector<ToolTerms> rows;
  rows.reserve(visible.size());
  // Compounds takes rows by value, so the visible rows are copied.
  for (const ToolTerms* row : visible) rows.push_back(*row);
  const OrdinalSet compounds = Compounds(rows);
  // Each compound with its spaces removed, plus that joined string's plural spellings from
  // Unsingular, is tried as a run-together typing.
  OrdinalSet runTogether;
  for (const std::string& compound : compounds) {
    std::string joined = compound;
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    for (const std::string& plural : Reader::Unsingular(joined)) runTogether.insert(plural);
    runTogether.insert(std::move(joined));
  }
  for (const std::string& typed : runTogether) {
    const std::vector<std::string> joins = Unjoined(typed, compounds, declared, notSlips, verbs);
    if (!joins.empty()) ++audit.Joined;
    // JoinedRead counts only strings with exactly one way to split them apart and no one-slip
    // reading.
    if (joins.size() == 1 && Respelt(typed, declared, notSlips, verbs).empty()) {
      ++audit.JoinedRead;
      if (englishWord(typed)) audit.Broken.push_back(BrokenLine(typed, joins[0], "English"));
    }
  }

  static const OrdinalSet kNoHeads;
  reading::ByFirstLetter by_letter(*this, declared);
  // Each declared ASCII word of six or more letters is cut at every point that leaves at least two
  // letters on each side. For "delete" the cuts fall at 2, 3 and 4: "de lete", "del ete", "dele
  // te".
  for (const std::string& word : declared) {
    if (Utf16Length(word) < kSplittable || !AllLetters(word)) continue;
    for (std::size_t cut = 2; cut + 2 <= word.size(); ++cut) {
      const std::vector<std::string> pair{word.substr(0, cut), word.substr(cut)};
      if (Apart(pair, 0, by_letter, kNoHeads)) ++audit.Split;
      if (!Rejoined(pair, 0, by_letter, kNoHeads).empty()) ++audit.SplitRead;
    }
  }
  return audit;
}

}  // namespace kiv::Selector
