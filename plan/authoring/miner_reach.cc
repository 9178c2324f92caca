#include "plan/authoring/miner_reach.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "plan/selection/normaliser.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::VocabularyMiner {
namespace {

using Words = std::vector<std::string>;

// A slip is at most two units left out, added or swapped (a replaced unit
// counts as two): two words that far apart share a spelling made by leaving
// out at most two characters of each.
constexpr int kSlips = 2;
// The reader splits a word run together of letters only when it is longer
// than five units, and joins two neighbours only when together they are.
constexpr std::size_t kJoinedOver = 5;
// The reader respells only words of letters alone: one slip from a word of
// at least four units, two from one of over seven.
constexpr std::size_t kSlipFrom = 4;
constexpr std::size_t kTwoSlipsOver = 7;

// The slips the reader may read in a typed word: none in a short word or
// one with any unit that is not a letter.
int SlipsIn(std::string_view word) {
  if (!std::all_of(word.begin(), word.end(), IsAsciiLower)) return 0;
  if (word.size() > kTwoSlipsOver) return kSlips;
  return word.size() >= kSlipFrom ? 1 : 0;
}

// The ASCII characters at which the reader's lexer ends a word: its
// separators and the terminators that also end a clause.
constexpr std::array<bool, 128> kCuts = [] {
  std::array<bool, 128> cuts{};
  for (const char c : Selector::Separators) cuts[static_cast<unsigned char>(c)] = true;
  for (const char c : Selector::Terminators) cuts[static_cast<unsigned char>(c)] = true;
  return cuts;
}();

// The text's words, cut where the reader's lexer cuts a turn: at those
// ASCII characters and at white space past ASCII (no-break, thin,
// ideographic space, line and paragraph separators). Every other
// character, a broken one too, is part of a word, as it is to the lexer.
Words Pieces(std::string_view lowered) {
  Words pieces;
  std::size_t start = 0;
  const auto end_piece = [&](std::size_t end) {
    if (end > start) pieces.emplace_back(lowered.substr(start, end - start));
  };
  for (std::size_t position = 0; position < lowered.size();) {
    const std::size_t at = position;
    bool cut;
    if (static_cast<unsigned char>(lowered[at]) >= 0x80) {
      const char32_t character = DecodeUtf8(lowered, position);
      cut = character < 0x10000 && IsWhiteSpace(static_cast<char16_t>(character));
    } else {
      cut = kCuts[static_cast<unsigned char>(lowered[position++])];
    }
    if (!cut) continue;
    end_piece(at);
    start = position;
  }
  end_piece(lowered.size());
  return pieces;
}

// The byte offsets at which the word's characters start.
std::vector<std::size_t> Starts(std::string_view word) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

// The word and every spelling made by leaving out up to `left` of its
// characters, into `into`.
void Deletions(const std::string& word, int left, std::unordered_set<std::string>& into) {
  if (!into.insert(word).second || left == 0 || word.empty()) return;
  const std::vector<std::size_t> starts = Starts(word);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : word.size();
    Deletions(word.substr(0, starts[k]) + word.substr(end), left - 1, into);
  }
}

template <typename List>
void AddAll(const List& list, Words& into) {
  into.insert(into.end(), std::begin(list), std::end(list));
}

// The words of `a` not in `b` and of `b` not in `a`.
void Differences(const Words& a, const Words& b, Words& into) {
  if (a == b) return;
  const std::unordered_set<std::string_view> in_a(a.begin(), a.end()), in_b(b.begin(), b.end());
  for (const std::string& word : a)
    if (!in_b.contains(word)) into.push_back(word);
  for (const std::string& word : b)
    if (!in_a.contains(word)) into.push_back(word);
}

// The idioms, each with its six lists.
std::array<const VocabularyIdiom*, 8> IdiomsOf(const HostVocabulary& host) {
  const VocabularyIdioms& idioms = host.Idioms();
  return {&idioms.WhatHappened(), &idioms.Summarise(), &idioms.HowDoing(), &idioms.MarkAs(),
          &idioms.GoAhead(),      &idioms.IsRight(),   &idioms.Relation(), &idioms.Container()};
}
enum Idiom { kWhatHappened, kSummarise, kHowDoing, kMarkAs, kGoAhead, kIsRight, kRelation, kContainer };

std::array<const Words*, 6> ListsOf(const VocabularyIdiom& idiom) {
  return {&idiom.Verbs(), &idiom.Nouns(), &idiom.Words(), &idiom.Phrases(), &idiom.Adjectives(), &idiom.Fillers()};
}

// The words an idiom read whole needs in the turn before it reads that
// list: "what" for what-happened, "how" for how-doing, "which" or "what"
// for the relation (either is enough to stand for the turn), the
// summarise verbs for summarise, the judging openers for is-right.
Words CuesOf(Idiom idiom, const HostVocabulary& host) {
  switch (idiom) {
    case kWhatHappened: return {"what"};
    case kHowDoing: return {"how"};
    case kRelation: return {"which", "what"};
    case kSummarise: return host.Idioms().Summarise().Verbs();
    case kIsRight: return {"is", "does", "are"};
    default: return {};
  }
}

// Every word an idiom list read word by word needs in the turn
// (WordCuesOf's), each with its place: the bit of Reach::cues_in_.
constexpr std::string_view kCues[] = {"what", "how", "is", "does", "are", "which"};

// The words an idiom needs in the turn before it reads this list word by
// word, none where it asks none: the clause must open with "what" for the
// what-happened verbs, with "how" for the how-doing words, with "is",
// "does" or "are" for the is-right adjectives and fillers, and with
// "which" or "what" for the relation verbs.
Words WordCuesOf(Idiom idiom, std::size_t list) {
  if (idiom == kWhatHappened && list == 0) return {"what"};
  if (idiom == kHowDoing && list == 2) return {"how"};
  if (idiom == kIsRight && (list == 4 || list == 5)) return {"is", "does", "are"};
  if (idiom == kRelation && list == 0) return {"which", "what"};
  return {};
}

// Whether the idiom reads this list whole (the first of its words the
// tools declare, or the first that is an action) rather than word by word.
bool ReadWhole(Idiom idiom, std::size_t list) {
  if (list == 1) return idiom == kWhatHappened || idiom == kSummarise || idiom == kHowDoing || idiom == kRelation;
  return list == 0 && idiom == kIsRight;
}

// The word's spellings without slips: as written, its stem, singular and
// forms, lowered. A token is read as a kin word only through a form it
// shares with it, so two words sharing none of these are never kin.
Words ExactKeys(std::string_view word, const Selector::Reader& forms) {
  Words keys = {std::string(word), Stemmer::Stem(word), WordForms::Singular(word)};
  for (const std::string& form : forms.Forms(word)) keys.push_back(ToLowerInvariant(form));
  return keys;
}

// Whether the parts of the vocabulary no mined row writes are alike.
bool RestAlike(const HostVocabulary& a, const HostVocabulary& b) {
  if (a.Slips() != b.Slips() || a.StructuralRules() != b.StructuralRules() || a.ReadingVerb() != b.ReadingVerb())
    return false;
  if (a.Senses().size() != b.Senses().size() || a.Irregular().size() != b.Irregular().size() ||
      a.QuestionForms().size() != b.QuestionForms().size())
    return false;
  for (std::size_t i = 0; i < a.Senses().size(); ++i)
    if (a.Senses()[i].Verbs() != b.Senses()[i].Verbs() || a.Senses()[i].Reads() != b.Senses()[i].Reads() ||
        a.Senses()[i].Plain() != b.Senses()[i].Plain())
      return false;
  for (std::size_t i = 0; i < a.Irregular().size(); ++i)
    if (a.Irregular()[i].Form() != b.Irregular()[i].Form() || a.Irregular()[i].Base() != b.Irregular()[i].Base())
      return false;
  for (std::size_t i = 0; i < a.QuestionForms().size(); ++i)
    if (a.QuestionForms()[i].Phrase() != b.QuestionForms()[i].Phrase() ||
        a.QuestionForms()[i].Canonical() != b.QuestionForms()[i].Canonical())
      return false;
  using List = const std::vector<std::string>& (HostVocabulary::*)() const;
  static constexpr List kLists[] = {
      &HostVocabulary::Wanting,    &HostVocabulary::Demanding,   &HostVocabulary::Openers,
      &HostVocabulary::Light,      &HostVocabulary::Generic,     &HostVocabulary::Attributes,
      &HostVocabulary::Getting,    &HostVocabulary::Enumerating, &HostVocabulary::Naming,
      &HostVocabulary::Containing, &HostVocabulary::Files,       &HostVocabulary::CurrencyUnits,
      &HostVocabulary::Calculations, &HostVocabulary::Comparisons, &HostVocabulary::Drawing,
      &HostVocabulary::Egress,     &HostVocabulary::Destinations, &HostVocabulary::Framing};
  for (const List list : kLists)
    if ((a.*list)() != (b.*list)()) return false;
  const VocabularyParameterKinds &ka = a.ParameterKinds(), &kb = b.ParameterKinds();
  const VocabularyDates &da = a.Dates(), &db = b.Dates();
  return ka.Identity() == kb.Identity() && ka.BareIdentity() == kb.BareIdentity() && ka.Label() == kb.Label() &&
         ka.NameLike() == kb.NameLike() && ka.Name() == kb.Name() && ka.Scope() == kb.Scope() &&
         ka.Type() == kb.Type() && ka.Currency() == kb.Currency() && ka.NamedThings() == kb.NamedThings() &&
         da.Months() == db.Months() && da.Units() == db.Units() && da.Relative() == db.Relative() &&
         da.Periods() == db.Periods() && da.DateSegments() == db.DateSegments() &&
         da.FromSegments() == db.FromSegments() && da.ToSegments() == db.ToSegments() &&
         da.AsSegments() == db.AsSegments() && a.Sequences().Sequencers() == b.Sequences().Sequencers() &&
         a.Sequences().Between() == b.Sequences().Between();
}

// The spellings under which the reader may read a text's words, as the
// index files a turn's: by the slips a word may be read with (none, one,
// two), the near spellings of its words; and every spelling of them
// without slips. A word's spellings are made once however many texts hold
// it.
class TextKeys {
 public:
  explicit TextKeys(const Selector::Reader& forms) : forms_(forms) {}

  struct Keys {
    std::array<std::unordered_set<std::string>, kSlips + 1> near;
    std::unordered_set<std::string> exact;
  };

  Keys Of(const Words& pieces) {
    Keys keys;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const std::string& piece = pieces[i];
      Add(piece, SlipsIn(piece), keys);
      // Two neighbours the reader may read as one word (rejoined when
      // together over five units, or across an apostrophe: "what's" is
      // read "whats").
      if (i + 1 < pieces.size()) {
        const std::string joined = piece + pieces[i + 1];
        Add(joined, joined.size() > kJoinedOver ? SlipsIn(joined) : 0, keys);
      }
      // A long word the reader may read as two run together: each head and
      // tail of it, as written and in its forms.
      if (piece.size() > kJoinedOver)
        for (std::size_t cut = 1; cut < piece.size(); ++cut) {
          Add(piece.substr(0, cut), 0, keys);
          Add(piece.substr(cut), 0, keys);
        }
    }
    return keys;
  }

  // The word's spellings without slips (ExactKeys).
  const Words& Exact(const std::string& word) {
    auto [at, fresh] = exact_of_.try_emplace(word);
    if (fresh) at->second = ExactKeys(word, forms_);
    return at->second;
  }

 private:
  // A word is filed with as many slips as the reader may read in it: a
  // word of `n` units, and so its stem and forms, under SlipsIn(n); and as
  // it is, without slips.
  void Add(const std::string& piece, int slips, Keys& keys) {
    const Words& spellings = Exact(piece);
    keys.exact.insert(spellings.begin(), spellings.end());
    auto [at, fresh] = slipped_of_[static_cast<std::size_t>(slips)].try_emplace(piece);
    if (fresh) {
      std::unordered_set<std::string> slipped;
      for (const std::string& key : spellings) Deletions(key, slips, slipped);
      at->second.assign(slipped.begin(), slipped.end());
    }
    keys.near[static_cast<std::size_t>(slips)].insert(at->second.begin(), at->second.end());
  }

  const Selector::Reader& forms_;
  std::unordered_map<std::string, Words> exact_of_;
  std::array<std::unordered_map<std::string, Words>, kSlips + 1> slipped_of_;
};

// The words of the reading verb, folded.
Words VerbWords(const HostVocabulary& host) {
  Words verb;
  for (std::string& word : CutAtSpaces(Normaliser::Folded(host.ReadingVerb())))
    if (!word.empty()) verb.push_back(std::move(word));
  return verb;
}

}  // namespace

Reach::Reach(const std::vector<std::string_view>& turns, std::shared_ptr<const Selector::Reader> forms,
             const TermTable* table, const std::vector<const OrdinalSet*>& declared)
    : forms_(std::move(forms)),
      has_declared_(table != nullptr),
      has_kin_index_(table != nullptr && declared.size() == turns.size()) {
  if (table != nullptr)
    for (const ToolTerms& row : *table) {
      declared_.insert(row.Does.begin(), row.Does.end());
      declared_.insert(row.To.begin(), row.To.end());
    }
  texts_.reserve(turns.size());
  TextKeys spellings(*forms_);
  for (std::uint32_t c = 0; c < turns.size(); ++c) {
    texts_.push_back(ToLowerInvariant(turns[c]));
    const Words pieces = Pieces(texts_.back());
    const TextKeys::Keys keys = spellings.Of(pieces);
    for (std::size_t slips = 0; slips < keys.near.size(); ++slips)
      for (const std::string& key : keys.near[slips]) cases_of_[slips][key].push_back(c);
    for (const std::string& key : keys.exact) exact_cases_of_[key].push_back(c);
    if (!has_kin_index_) continue;
    // The words a kin group may be asked about: those naming no declared
    // term of the case's tools, and two neighbours read as one word.
    std::unordered_set<std::string> kin_keys;
    const auto add_kin = [&](const std::string& word) {
      if (reading::NamesTerm(*forms_, word, *declared[c])) return;
      const Words& exact = spellings.Exact(word);
      kin_keys.insert(exact.begin(), exact.end());
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      add_kin(pieces[i]);
      if (i + 1 < pieces.size()) add_kin(pieces[i] + pieces[i + 1]);
    }
    for (const std::string& key : kin_keys) kin_cases_of_[key].push_back(c);
  }
  if (has_kin_index_) {
    std::vector<const OrdinalSet*> distinct(declared.begin(), declared.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const OrdinalSet* terms : distinct) views_.push_back(*terms);
  }
}

bool Reach::Declared(std::string_view word) const {
  if (declared_.contains(word)) return true;
  for (const std::string& form : forms_->Forms(word))
    if (declared_.contains(form) || declared_.contains(ToLowerInvariant(form))) return true;
  return declared_.contains(ToLowerInvariant(word));
}

Reach::Keys Reach::KeysOf(std::string_view word, int slips) const {
  Keys keys;
  for (const std::string& piece : Pieces(ToLowerInvariant(word)))
    for (std::string& key : ExactKeys(piece, *forms_)) {
      if (Utf16Length(key) < kSlipFrom) {
        keys.exact.insert(std::move(key));
      } else {
        Deletions(key, slips, keys.near);
      }
    }
  return keys;
}

void Reach::Rebase(const HostVocabulary& current) {
  Relations relations;
  // A vocabulary gains a row at a time: about as many keys as the last.
  relations.links_of.reserve(relations_.links_of.size());
  relations.links.reserve(relations_.links.size() + 1);
  relations.kin.reserve(relations_.kin.size() + 1);
  std::vector<std::string> keys;
  const auto link = [&](Words words, const Words& from, bool kin = false) {
    const auto id = static_cast<std::uint32_t>(relations.links.size());
    relations.links.push_back(std::move(words));
    relations.kin.push_back(kin ? 1 : 0);
    keys.clear();
    for (const std::string& word : from) {
      for (std::string& piece : Pieces(ToLowerInvariant(word))) {
        keys.push_back(Stemmer::Stem(piece));
        for (const std::string& form : forms_->Forms(piece)) keys.push_back(ToLowerInvariant(form));
        keys.push_back(std::move(piece));
      }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::string& key : keys) relations.links_of[std::move(key)].push_back(id);
  };
  // A kin group: any of its words reaches them all.
  for (const VocabularyGroup& group : current.Kin()) link(group.Words(), group.Words(), true);
  // A term or phrase row: a turn holding its words is read as holding its
  // target, so a turn holding them changes where the target is read
  // differently. A change to its own words reaches the turns holding them,
  // and nothing through the target: a turn holding the target alone never
  // asks the row.
  for (const HostTerm& row : current.Terms()) link({row.From()}, {row.To()});
  for (const HostPhrase& row : current.Phrases()) link({row.Phrase()}, {row.Canonical()});
  // A phrasal verb: its verb and particle are read as the verb it reads as.
  for (const VocabularyPhrasal& row : current.Phrasal()) link({row.Verb(), row.Particle()}, {row.ReadsAs()});
  // An idiom read whole puts one of its words into the turn (or turns the
  // turn's verb into one): reaching that word reaches the idiom's cues.
  const auto idioms = IdiomsOf(current);
  for (std::size_t i = 0; i < idioms.size(); ++i) {
    const auto lists = ListsOf(*idioms[i]);
    for (std::size_t l = 0; l < lists.size(); ++l)
      if (ReadWhole(static_cast<Idiom>(i), l)) link(CuesOf(static_cast<Idiom>(i), current), *lists[l]);
  }
  // The reading verb is what the inserting idioms read their noun with.
  Words cues;
  for (const Idiom idiom : {kWhatHappened, kSummarise, kHowDoing, kRelation}) AddAll(CuesOf(idiom, current), cues);
  link(cues, {current.ReadingVerb()});
  relations_ = std::move(relations);
  WriteCues(current);
}

std::uint8_t Reach::CuesIn(const std::string& text) {
  auto [at, fresh] = cues_in_.try_emplace(text, 0);
  if (!fresh) return at->second;
  // The text read as a turn's words are, by the keys a cue is looked up
  // with (Reached).
  const TextKeys::Keys keys = TextKeys(*forms_).Of(Pieces(ToLowerInvariant(text)));
  for (std::size_t k = 0; k < std::size(kCues); ++k) {
    bool held = false;
    for (int slips = 0; slips <= kSlips && !held; ++slips)
      for (const std::string& key : KeysOf(kCues[k], slips).near)
        held = held || keys.near[static_cast<std::size_t>(slips)].contains(key);
    for (const std::string& key : KeysOf(kCues[k], 0).exact) held = held || keys.exact.contains(key);
    if (held) at->second = static_cast<std::uint8_t>(at->second | (1U << k));
  }
  return at->second;
}

void Reach::WriteCues(const HostVocabulary& current) {
  cue_writers_.clear();
  if (!has_kin_index_) return;
  const Words verb = VerbWords(current);
  // Marks the cases as holding each cue of `cues`: those holding the
  // span's words (as typed: rows are matched so), or every case.
  const auto write = [&](std::uint8_t cues, const std::string& span, bool every) {
    if (cues == 0) return;
    std::vector<char> holding(texts_.size(), every ? 1 : 0);
    if (!every) Spanned(CutAtSpaces(span), true, verb, holding);
    for (std::size_t k = 0; k < std::size(kCues); ++k) {
      if ((cues & (1U << k)) == 0) continue;
      std::vector<char>& marks = cue_writers_[std::string(kCues[k])];
      marks.resize(texts_.size(), 0);
      for (std::size_t c = 0; c < marks.size(); ++c) marks[c] = static_cast<char>(marks[c] | holding[c]);
    }
  };
  // A term, phrase or question row puts its target in place of the words
  // it matches before the idioms are read, and its target is read as typed
  // words are (never rewritten by a row again).
  for (const HostTerm& row : current.Terms()) write(CuesIn(row.To()), row.From(), false);
  for (const HostPhrase& row : current.Phrases()) write(CuesIn(row.Canonical()), row.Phrase(), false);
  for (const VocabularyQuestion& form : current.QuestionForms())
    write(CuesIn(form.Canonical()), form.Phrase(), false);
  // A kin group reads a token as its declared words, and a phrasal verb
  // its two words as the verb it reads as, wherever a row may have written
  // them: one whose words hold a cue counts as writing it into every turn.
  for (const VocabularyGroup& group : current.Kin())
    for (const std::string& word : group.Words()) write(CuesIn(word), {}, true);
  for (const VocabularyPhrasal& row : current.Phrasal()) write(CuesIn(row.ReadsAs()), {}, true);
}

std::vector<std::uint32_t> Reach::Of(const HostVocabulary& current, const HostVocabulary& trial) const {
  const Relations& relations = relations_;
  std::vector<std::uint32_t> all;
  const auto every = [&] {
    all.resize(texts_.size());
    for (std::uint32_t c = 0; c < all.size(); ++c) all[c] = c;
    return all;
  };
  if (!RestAlike(current, trial)) return every();

  // The changed words: every word of a kin group, term, phrase or phrasal
  // row that is not the same in both (by place, so a group removed before
  // others changes them all), and the words added to or dropped from an
  // idiom's lists, with its cues when it reads the list whole.
  Words changed;
  const auto rows = [&](const auto& a, const auto& b, const auto& words_of) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const Words wa = i < a.size() ? words_of(a[i]) : Words();
      const Words wb = i < b.size() ? words_of(b[i]) : Words();
      if (wa == wb) continue;
      AddAll(wa, changed);
      AddAll(wb, changed);
    }
  };
  // A kin group is read as a set: a token holding a form of one of its
  // words is read as those of its words that name a term the tools declare.
  // So a word added to or dropped from a group changes the turns near that
  // word, and the turns near the group's other words only when it names a
  // declared term (in one of its forms) or no table was given.
  //
  // Closer still: the reader asks the kin groups (and the known words they
  // add) only of a token that names no term its tools declare, and only
  // through a form it shares with a group's word. So where each case's
  // declared terms are known, a declared word added or dropped, and the
  // group's other words, reach just the turns holding such a token
  // (`kin_only`); an undeclared word added or dropped is changed as above.
  Words kin_only;
  // Words of idiom lists read in a clause opening with one of their cues.
  std::vector<std::pair<Words, std::string>> cued;
  const std::size_t groups = std::max(current.Kin().size(), trial.Kin().size());
  for (std::size_t i = 0; i < groups; ++i) {
    const Words none;
    const Words& wa = i < current.Kin().size() ? current.Kin()[i].Words() : none;
    const Words& wb = i < trial.Kin().size() ? trial.Kin()[i].Words() : none;
    if (wa == wb) continue;
    Words moved;
    Differences(wa, wb, moved);
    if (has_declared_ && std::none_of(moved.begin(), moved.end(), [&](const std::string& w) { return Declared(w); })) {
      AddAll(moved, changed);
    } else if (has_kin_index_) {
      for (const std::string& word : moved)
        if (!Declared(word)) changed.push_back(word);
      AddAll(wa, kin_only);
      AddAll(wb, kin_only);
    } else {
      AddAll(wa, changed);
      AddAll(wb, changed);
    }
  }
  // A term or phrase row is read only where the turn's words hold its
  // span (the words of its "from" or "phrase", folded, side by side) and
  // its target is never rewritten again, so a changed row reaches only the
  // turns holding every word of its span (the order of the words is not
  // asked). Its kind, target and agent change nothing else. The words are
  // matched as typed, never respelt nor in another form: where each case's
  // declared terms are known they are looked up as written, elsewhere near
  // as above. Each span is kept with whether it is read as written.
  std::vector<std::pair<Words, bool>> spans;
  const auto span_rows = [&](const auto& a, const auto& b, const auto& same, const auto& span_of) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (i < a.size() && i < b.size() && same(a[i], b[i])) continue;
      if (i < a.size()) spans.emplace_back(CutAtSpaces(span_of(a[i])), has_kin_index_);
      if (i < b.size()) spans.emplace_back(CutAtSpaces(span_of(b[i])), has_kin_index_);
    }
  };
  span_rows(
      current.Terms(), trial.Terms(),
      [](const HostTerm& x, const HostTerm& y) {
        return x.Kind() == y.Kind() && x.From() == y.From() && x.To() == y.To() && x.Agent() == y.Agent();
      },
      [](const HostTerm& t) { return t.From(); });
  span_rows(
      current.Phrases(), trial.Phrases(),
      [](const HostPhrase& x, const HostPhrase& y) {
        return x.Kind() == y.Kind() && x.Phrase() == y.Phrase() && x.Canonical() == y.Canonical() &&
               x.Agent() == y.Agent();
      },
      [](const HostPhrase& p) { return p.Phrase(); });
  // A phrasal verb is read where a token is its verb and the next its
  // particle, both as written; the two are known words besides (no slip is
  // read in them). So where each case's declared terms are known, a changed
  // row reaches the turns holding both its words, near as a span's, and,
  // as a kin word would, those holding a form of either that names no
  // declared term. What it reads as is read as it was.
  if (has_kin_index_) {
    const auto& a = current.Phrasal();
    const auto& b = trial.Phrasal();
    const auto same = [](const VocabularyPhrasal& x, const VocabularyPhrasal& y) {
      return x.Verb() == y.Verb() && x.Particle() == y.Particle() && x.ReadsAs() == y.ReadsAs();
    };
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      if (i < a.size() && i < b.size() && same(a[i], b[i])) continue;
      for (const auto* row : {i < a.size() ? &a[i] : nullptr, i < b.size() ? &b[i] : nullptr}) {
        if (row == nullptr) continue;
        spans.emplace_back(Words{row->Verb(), row->Particle()}, false);
        kin_only.push_back(row->Verb());
        kin_only.push_back(row->Particle());
      }
    }
  } else {
    rows(current.Phrasal(), trial.Phrasal(),
         [](const VocabularyPhrasal& p) { return Words{p.Verb(), p.Particle(), p.ReadsAs()}; });
  }
  // What the reader takes from an idiom's list read whole: its first word,
  // and the first word the case's tools declare (in a form, for the
  // relation). A change leaving both alike for every case's tools reaches
  // no turn through the cues. The judging verbs are matched against the
  // action terms alone, which are not kept here.
  const auto read_alike = [&](Idiom idiom, const Words& a, const Words& b) {
    if (!has_kin_index_ || idiom == kIsRight) return false;
    if (a.empty() != b.empty() || (!a.empty() && a.front() != b.front())) return false;
    for (const OrdinalSet& declared : views_) {
      const auto first = [&](const Words& list) {
        return std::find_if(list.begin(), list.end(), [&](const std::string& word) {
          return idiom == kRelation ? reading::NamesTerm(*forms_, word, declared) : declared.contains(word);
        });
      };
      const auto x = first(a), y = first(b);
      if ((x == a.end()) != (y == b.end()) || (x != a.end() && *x != *y)) return false;
    }
    return true;
  };
  const auto idioms_a = IdiomsOf(current), idioms_b = IdiomsOf(trial);
  for (std::size_t i = 0; i < idioms_a.size(); ++i) {
    const auto lists_a = ListsOf(*idioms_a[i]), lists_b = ListsOf(*idioms_b[i]);
    const auto idiom = static_cast<Idiom>(i);
    for (std::size_t l = 0; l < lists_a.size(); ++l) {
      if (*lists_a[l] == *lists_b[l]) continue;
      // A list read whole and read alike changes nothing: it is read
      // nowhere word by word.
      if (ReadWhole(idiom, l) && read_alike(idiom, *lists_a[l], *lists_b[l])) continue;
      // A list read only in a clause opening with its cues reaches the
      // turns near both a word added or dropped and one of the cues.
      if (Words cues = WordCuesOf(idiom, l); has_kin_index_ && !cues.empty()) {
        Words moved;
        Differences(*lists_a[l], *lists_b[l], moved);
        for (std::string& word : moved) cued.emplace_back(cues, std::move(word));
      } else {
        Differences(*lists_a[l], *lists_b[l], changed);
      }
      if (ReadWhole(idiom, l)) {
        AddAll(CuesOf(idiom, current), changed);
        AddAll(CuesOf(idiom, trial), changed);
      }
    }
  }
  // Closed over the current vocabulary's links: a link that holds a reached
  // word reaches all of its words.
  std::unordered_set<std::string> reached;
  std::vector<char> linked(relations.links.size(), 0);
  Words queue;
  const auto reach = [&](const std::string& word) {
    if (reached.insert(word).second) queue.push_back(word);
  };
  // The links holding a form of the word, each taken once: all of them, or
  // all but the kin groups.
  const auto follow = [&](const std::string& word, bool kin_groups) {
    for (const std::string& piece : Pieces(ToLowerInvariant(word))) {
      Words keys = {piece, Stemmer::Stem(piece)};
      AddAll(forms_->Forms(piece), keys);
      for (const std::string& key : keys) {
        const auto found = relations.links_of.find(ToLowerInvariant(key));
        if (found == relations.links_of.end()) continue;
        for (const std::uint32_t id : found->second) {
          if (linked[id] != 0 || (!kin_groups && relations.kin[id] != 0)) continue;
          linked[id] = 1;
          for (const std::string& linked_word : relations.links[id]) reach(linked_word);
        }
      }
    }
  };
  // A word read differently only as a kin word changes no other kin group's
  // reading; a row rewriting the turn into it (a term, phrase or phrasal
  // row, an inserting idiom) reaches the turns holding the row's words.
  const std::unordered_set<std::string> kin_words(kin_only.begin(), kin_only.end());
  for (const std::string& word : kin_words) follow(word, false);
  // A turn rewritten into an idiom's word (by a row, a kin group or a slip
  // read as it) holds a word near it or one its links reach.
  for (const auto& [cues, word] : cued) follow(word, true);
  for (const std::string& word : changed) reach(word);
  while (!queue.empty()) {
    const std::string word = std::move(queue.back());
    queue.pop_back();
    follow(word, true);
  }

  // A turn the reader finds nothing in is read again as a noun phrase, with
  // the reading verb put before it ("show" and the turn): a changed word
  // near that verb reaches every turn, and a span may begin with it. An
  // idiom's cued words are read only in a clause opening with a cue, never
  // with that verb.
  const Words verb = VerbWords(current);
  for (const std::string& word : verb) {
    const int slips = SlipsIn(word);
    // The verb's spellings with its slips, and as they are.
    std::unordered_set<std::string> near_verb, verb_as_is;
    for (std::string& key : ExactKeys(word, *forms_)) {
      Deletions(key, slips, near_verb);
      verb_as_is.insert(std::move(key));
    }
    for (const std::unordered_set<std::string>* words : {&std::as_const(reached), &kin_words})
      for (const std::string& changed_word : *words) {
        const Keys keys = KeysOf(changed_word, slips);
        for (const std::string& key : keys.near)
          if (near_verb.contains(key)) return every();
        for (const std::string& key : keys.exact)
          if (verb_as_is.contains(key)) return every();
      }
  }

  std::vector<char> marks(texts_.size(), 0);
  for (const std::string& word : reached) Reached(word, marks);
  for (const std::string& word : kin_words) KinReached(word, marks);
  std::vector<char> holding, near;
  for (const auto& [cues, word] : cued) {
    holding.assign(texts_.size(), 0);
    Reached(word, holding);
    // A cue is held by the turns near it and by those a current row
    // rewrites into holding it.
    near.assign(texts_.size(), 0);
    for (const std::string& cue : cues) {
      Reached(cue, near);
      if (const auto written = cue_writers_.find(cue); written != cue_writers_.end())
        for (std::size_t c = 0; c < near.size(); ++c) near[c] = static_cast<char>(near[c] | written->second[c]);
    }
    for (std::size_t c = 0; c < marks.size(); ++c) marks[c] = static_cast<char>(marks[c] | (holding[c] & near[c]));
  }
  for (const auto& [span, as_written] : spans) Spanned(span, as_written, verb, marks);
  for (std::uint32_t c = 0; c < marks.size(); ++c)
    if (marks[c] != 0) all.push_back(c);
  return all;
}

void Reach::Spanned(const std::vector<std::string>& span, bool as_written, const std::vector<std::string>& verb,
                    std::vector<char>& marks) const {
  // The cases near every word of the span (holding it, where it is read as
  // written); a word of characters the reader cuts at alone (an "&") is not
  // indexed, and a word of the reading verb stands before every turn read
  // as a noun phrase: they ask nothing of the turn.
  std::vector<char> holding(texts_.size(), 1), near;
  for (const std::string& word : span) {
    if (Pieces(ToLowerInvariant(word)).empty()) continue;
    if (std::find(verb.begin(), verb.end(), word) != verb.end()) continue;
    near.assign(texts_.size(), 0);
    if (as_written) {
      Holding(word, near);
    } else {
      Reached(word, near);
    }
    for (std::size_t c = 0; c < holding.size(); ++c) holding[c] = static_cast<char>(holding[c] & near[c]);
  }
  for (std::size_t c = 0; c < marks.size(); ++c) marks[c] = static_cast<char>(marks[c] | holding[c]);
}

void Reach::Reached(std::string_view word, std::vector<char>& marks) const {
  // Words `slips` apart share a spelling made by leaving out at most that
  // many characters of each; a turn's word is filed under the slips it may
  // be read with, so the changed word's spellings are looked up there.
  const auto mark = [&](const auto& cases_of, const std::unordered_set<std::string>& keys) {
    for (const std::string& key : keys) {
      const auto found = cases_of.find(key);
      if (found == cases_of.end()) continue;
      for (const std::uint32_t c : found->second) marks[c] = 1;
    }
  };
  for (int slips = 0; slips <= kSlips; ++slips) {
    const auto& cases_of = cases_of_[static_cast<std::size_t>(slips)];
    if (!cases_of.empty()) mark(cases_of, KeysOf(word, slips).near);
  }
  // A spelling too short to be read as a slip of anything, or anything as a
  // slip of it, reaches only the words spelt so.
  mark(exact_cases_of_, KeysOf(word, 0).exact);
}

void Reach::Holding(std::string_view word, std::vector<char>& marks) const {
  for (const std::string& piece : Pieces(ToLowerInvariant(word))) {
    const auto found = exact_cases_of_.find(piece);
    if (found == exact_cases_of_.end()) continue;
    for (const std::uint32_t c : found->second) marks[c] = 1;
  }
}

void Reach::KinReached(std::string_view word, std::vector<char>& marks) const {
  for (const std::string& piece : Pieces(ToLowerInvariant(word)))
    for (const std::string& key : ExactKeys(piece, *forms_)) {
      const auto found = kin_cases_of_.find(key);
      if (found == kin_cases_of_.end()) continue;
      for (const std::uint32_t c : found->second) marks[c] = 1;
    }
}

}  // namespace kiv::VocabularyMiner
