#include "plan/selection/near_word_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <map>
#include <random>
#include <span>
#include <string>
#include <unordered_map>

#include "plan/selection/reader.h"

namespace kiv::Selector {
namespace {

// Strings are hashed as polynomials modulo the prime 2^61 - 1 in a base
// drawn once per process, so that neither a lexicon nor a request can choose
// strings whose hashes collide; the letters a to z count 1 to 26.
__extension__ using Wide = unsigned __int128;
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  const std::uint64_t sum = static_cast<std::uint64_t>(product & kPrime) + static_cast<std::uint64_t>(product >> 61);
  return sum >= kPrime ? sum - kPrime : sum;
}

std::uint64_t AddMod(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum >= kPrime ? sum - kPrime : sum;
}

std::uint64_t Base() {
  static const std::uint64_t base = [] {
    std::random_device device;
    const std::uint64_t drawn = (std::uint64_t{device()} << 32) | device();
    return drawn % (kPrime - 1024) + 512;
  }();
  return base;
}

std::uint64_t ValueOf(char letter) { return static_cast<std::uint64_t>(letter - 'a' + 1); }

// The hash of a text `hash` stands for with `letter` after it.
std::uint64_t Extended(std::uint64_t hash, char letter) { return AddMod(MulMod(hash, Base()), ValueOf(letter)); }

// Spreads a hash's bits for the filter's block and the bits in it.
std::uint64_t Mixed(std::uint64_t hash) {
  hash ^= hash >> 31;
  hash *= 0x9E3779B97F4A7C15ULL;
  hash ^= hash >> 29;
  return hash;
}

// What a string's hash less one unit is mixed with for the unit's place.
std::uint64_t PlaceKey(std::size_t place) { return (place + 1) * 0xD6E8FEB86659FD93ULL; }

bool AllLetters(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The nineteen letters no regular inflection adds or takes away, each given
// a place, in this order.
constexpr std::string_view kKeptLetters = "abcfhjklmopqrtuvwxz";
constexpr std::size_t kKept = kKeptLetters.size();
static_assert(kKept == 19);

// The seven letters an inflection adds or takes away.
constexpr std::string_view kInflectionLetters = "deginsy";

constexpr std::array<std::int8_t, 26> kKeptPlace = [] {
  std::array<std::int8_t, 26> places{};
  for (auto& place : places) place = -1;
  for (std::size_t i = 0; i < kKeptLetters.size(); ++i) places[kKeptLetters[i] - 'a'] = static_cast<std::int8_t>(i);
  return places;
}();

// A multiset of the nineteen letters is hashed as the sum, modulo 2^64, of
// a weight per letter drawn once per process, so that adding or taking away
// a letter is one addition and no one can choose words whose multisets
// share a hash (a shared hash costs a count test, never a word missed).
const std::array<std::uint64_t, kKept>& Weights() {
  static const std::array<std::uint64_t, kKept> weights = [] {
    std::random_device device;
    std::array<std::uint64_t, kKept> drawn{};
    for (std::uint64_t& weight : drawn) weight = (std::uint64_t{device()} << 32) | device();
    return drawn;
  }();
  return weights;
}

// The hash of the multiset of the nineteen letters among the word's bytes a
// to z; the bytes of other characters are no letters, as the UTF-16 units
// they make are not.
std::uint64_t MultisetOf(std::string_view word) {
  const std::array<std::uint64_t, kKept>& weights = Weights();
  std::uint64_t hash = 0;
  for (const char c : word) {
    if (c < 'a' || c > 'z') continue;
    const int place = kKeptPlace[static_cast<std::size_t>(c - 'a')];
    if (place >= 0) hash += weights[static_cast<std::size_t>(place)];
  }
  return hash;
}

// The bitmap bit and first table slot of a multiset's hash, from bits of
// the hash that neither uses for the other.
constexpr int kPresentBits = 20;  // 2^20 bits, 128 KB
std::uint64_t PresentBit(std::uint64_t hash) { return hash >> (64 - kPresentBits); }
// Whether a bitmap of kPresentBits may hold the hash.
std::uint64_t Holds(const std::vector<std::uint64_t>& bitmap, std::uint64_t hash) {
  const std::uint64_t bit = PresentBit(hash);
  return (bitmap[bit / 64] >> (bit % 64)) & 1;
}

// A two-slip candidate's counts of the seven letters, and the counts an
// inflection of it would need to match the term's, are compared as bytes of
// a word, each count c made min(c, 3) + 4, each needed count n made
// clamp(n, -4, 3) + 4. Clamping is a step of slope at most one, so the
// difference of two clamped counts is never more than the true one and a
// word is never turned away that the search would keep; a word's counts are
// held at 3 alike.
constexpr int kHeldCount = 3;
constexpr int kCountBias = 4;

// The bytes of the two-bit counts `counts` holds (those of d e g i n s y, in
// that order), from two tables of the low eight bits and the next six.
constexpr std::array<std::uint64_t, 256> kCountBytesLow = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::size_t bits = 0; bits < table.size(); ++bits) {
    for (std::size_t i = 0; i < 4; ++i) table[bits] |= ((bits >> (2 * i)) & 3) << (8 * i);
  }
  return table;
}();
constexpr std::array<std::uint64_t, 64> kCountBytesHigh = [] {
  std::array<std::uint64_t, 64> table{};
  for (std::size_t bits = 0; bits < table.size(); ++bits) {
    for (std::size_t i = 0; i < 3; ++i) table[bits] |= ((bits >> (2 * i)) & 3) << (8 * (i + 4));
  }
  return table;
}();
constexpr std::uint64_t kSevenBytes = 0x00FFFFFFFFFFFFFFULL;
constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

std::uint64_t CountBytes(std::uint32_t counts) {
  return kCountBytesLow[counts & 0xFF] + kCountBytesHigh[(counts >> 8) & 0x3F] +
         (kEachByte & kSevenBytes) * kCountBias;
}

// The counts of d e g i n s y a word would need for its inflection of
// `change` to have the term's `counts`.
std::uint64_t Targets(const std::array<int, 26>& counts, const std::array<std::int8_t, 7>& change) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < kInflectionLetters.size(); ++i) {
    const int needed = counts[static_cast<std::size_t>(kInflectionLetters[i] - 'a')] - change[i];
    bytes |= static_cast<std::uint64_t>(std::clamp(needed, -kCountBias, kHeldCount) + kCountBias) << (8 * i);
  }
  return bytes;
}

// The sum of the differences of the bytes of a and b, each at most 127:
// each byte of a - b and of b - a is made with its top bit set first, so no
// borrow crosses a byte, and the one whose top bit stays set is kept.
int ByteDistance(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kTop = kEachByte * 0x80;
  const std::uint64_t a_less_b = (a | kTop) - b;
  const std::uint64_t b_less_a = (b | kTop) - a;
  const std::uint64_t a_more = ((a_less_b & kTop) >> 7) * 0xFF;  // 0xFF in each byte where a >= b
  const std::uint64_t apart = ((a_less_b & a_more) | (b_less_a & ~a_more)) & ~kTop;
  return static_cast<int>((apart * kEachByte) >> 56);
}

}  // namespace

NearWordIndex::NearWordIndex(const WordLookup& words, std::size_t filter_bytes) {
  const std::vector<std::string_view>& list = words.Words();

  // Every string one slip could reach a word from. A word c is among the
  // Lemmas of u only when u is c, c + "s", "es", "ed", "d" or "ing", c less
  // its "y" + "ies", or c less its "e" + "ing"; and u is s or an Unsingular
  // spelling of s only when s is u, u less one or two units, or u less "ies"
  // + "y". Only their hashes are taken, from the hashes of each spelling's
  // beginnings; a search checks the strings it finds forward. The words are
  // walked twice, to count the strings and then to set their bits, so that
  // no list of hashes is held (a million short words took 20 million).
  std::string spelling;
  const auto each_spelling = [&spelling, &list](const auto& use) {
    for (const std::string_view word : list) {
      if (word.empty() || !AllLetters(word)) continue;  // a slip of letters reaches only words of letters
      for (const std::string_view suffix : {"", "s", "es", "ed", "d", "ing"}) {
        spelling.assign(word).append(suffix);
        use(false);
      }
      const std::string_view stem = std::string_view(word).substr(0, word.size() - 1);
      if (word.ends_with('y')) {
        spelling.assign(stem).append("ies");
        use(false);
      }
      if (word.ends_with('e')) {
        spelling.assign(stem).append("ing");
        use(false);
      }
      use(true);  // the word's last
    }
  };
  // The strings the spellings below give, repeats within a word included,
  // counted from the spellings' lengths without making them: three for
  // each spelling of two units or more (the whole, less one, less two), one
  // more for each ending in "ies"; and the units of those strings, one
  // deletion each.
  std::size_t strings = 0;
  std::size_t deletions = 0;
  const auto count_spelling = [&strings, &deletions](std::size_t length, bool ies) {
    strings += 1 + std::min<std::size_t>(length, 2) + (ies ? 1 : 0);
    deletions += length + (length >= 1 ? length - 1 : 0) + (length >= 2 ? length - 2 : 0) + (ies ? length - 2 : 0);
  };
  for (const std::string_view word : list) {
    if (word.empty() || !AllLetters(word)) continue;
    const std::size_t length = word.size();
    count_spelling(length, word.ends_with("ies"));         // the word
    count_spelling(length + 1, word.ends_with("ie"));      // + s
    count_spelling(length + 2, word.ends_with('i'));       // + es
    count_spelling(length + 2, false);                     // + ed
    count_spelling(length + 1, false);                     // + d
    count_spelling(length + 3, false);                     // + ing
    if (word.ends_with('y')) count_spelling(length + 1 + 1, true);  // less y, + ies
    if (word.ends_with('e')) count_spelling(length - 1 + 3, false);  // less e, + ing
  }
  // Sixteen bits a string taken (repeats included, so more for each string),
  // three of them set in one block: about one string in 800 of a random
  // term's is made and checked, a filter of 1 MiB for the shipped lexicon
  // (290,000 strings taken). Most strings checked are true members that
  // reach no word, which a filter of hashes alone cannot tell from the
  // others. Past filter_bytes the filter fills up: a million distinct words
  // of one to five letters take 20 million strings, 40 MB at sixteen bits.
  // The second filter holds each string less one unit with the unit's
  // place: an insertion at place i into a term can make a string of the
  // first only when the second holds the term with i. Eight bits a deletion
  // (repeats included) up to filter_bytes: 4 MiB for the shipped lexicon's
  // 2.6 million, about one look-up in 400 let through. It is left out at
  // fewer than four bits, where it would let nearly everything through (a
  // million short words take 60 million), and every insertion is looked up
  // in the first.
  const std::size_t most_bits = std::bit_floor(std::max<std::size_t>(filter_bytes, 8) * 8);
  const auto bits_for = [most_bits](std::size_t entries, std::size_t bits_each) {
    return std::min(std::bit_ceil(std::max<std::size_t>(entries * bits_each, 64)), most_bits);
  };
  one_slip_ = Filter(bits_for(strings, 16));
  if (const std::size_t bits = bits_for(deletions, 8); bits >= deletions * 4) inserted_ = Filter(bits);
  std::vector<std::uint64_t> begun;  // begun[k]: the hash of the first k units
  std::vector<std::uint64_t> power;  // power[k]: the base to the k
  std::vector<std::uint64_t> taken;  // the word's hashes so far, each once (11 to 17 of 18 to 26)
  std::string ies_y;  // a spelling's "ies" ending as "y"
  // The bits to set, a batch at a time with their blocks fetched ahead: a
  // block is nearly always a cache miss, and setting each at once had them
  // follow one another (a third of the index's making).
  constexpr std::size_t kBatch = 64;
  std::array<std::pair<Filter*, std::uint64_t>, kBatch> batch;
  std::size_t batched = 0;
  const auto set_batch = [&batch, &batched] {
    for (std::size_t k = 0; k < batched; ++k) batch[k].first->Set(batch[k].second);
    batched = 0;
  };
  const auto set_later = [&](Filter& filter, std::uint64_t mixed) {
    filter.Fetch(mixed);
    batch[batched++] = {&filter, mixed};
    if (batched == kBatch) set_batch();
  };
  // Takes the string of `hash`, the first `length` units of `text`, once a
  // word: its three bits, and each of its deletions with its place.
  const auto take = [&](std::uint64_t hash, std::string_view text, std::size_t length) {
    if (std::find(taken.begin(), taken.end(), hash) != taken.end()) return;
    taken.push_back(hash);
    set_later(one_slip_, Mixed(hash));
    if (inserted_.empty()) return;
    // The hash of the text less its unit at place j: the units before j
    // moved one place down, those after kept.
    std::uint64_t after = 0;  // of the units from j + 1 on
    for (std::size_t j = length; j-- > 0;) {
      const std::uint64_t deleted = AddMod(MulMod(begun[j], power[length - 1 - j]), after);
      set_later(inserted_, Mixed(deleted ^ PlaceKey(j)));
      after = AddMod(MulMod(ValueOf(text[j]), power[length - 1 - j]), after);
    }
  };
  each_spelling([&](bool last) {
    if (last) {
      taken.clear();
      return;
    }
    const std::size_t n = spelling.size();
    begun.assign(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) begun[k + 1] = Extended(begun[k], spelling[k]);
    while (power.size() < n + 1) power.push_back(power.empty() ? 1 : MulMod(power.back(), Base()));
    take(begun[n], spelling, n);
    if (n >= 1) take(begun[n - 1], spelling, n - 1);
    if (n >= 2) take(begun[n - 2], spelling, n - 2);
    if (spelling.ends_with("ies")) {
      ies_y.assign(spelling, 0, n - 3).push_back('y');
      begun[n - 2] = Extended(begun[n - 3], 'y');
      take(begun[n - 2], ies_y, n - 2);
    }
  });
  set_batch();

  // Each word's inflections as changes to the seven counts, from the forms
  // themselves. The inflections turn only on a word's last two bytes (s, x,
  // z, ch, sh, a y after a consonant, e, ee), so the changes are worked out
  // for the first word of each ending and shared with the others.
  std::map<std::vector<std::uint8_t>, std::uint8_t> kinds;   // each form's change, to the kind
  std::map<std::array<std::int8_t, 7>, std::uint8_t> known_changes;  // to its place in changes_
  std::unordered_map<std::uint32_t, std::uint8_t> by_ending;
  std::vector<std::uint8_t> kind_of(list.size(), kNoForms);
  std::vector<std::array<std::int8_t, 7>> changes;
  std::vector<std::uint8_t> kind_changes;
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    const std::string_view word = list[i];
    // A byte from the end, or 256 past the word's start.
    const auto byte = [&word](std::size_t back) -> std::uint32_t {
      return back < word.size() ? static_cast<unsigned char>(word[word.size() - 1 - back]) : 256;
    };
    const std::uint32_t ending = byte(0) | (byte(1) << 9);
    const auto known = by_ending.find(ending);
    if (known != by_ending.end() && known->second == kNoForms) continue;  // no word of this ending is told
    const Shape shape = ShapeOf(word);
    const auto held = [](std::uint8_t count) { return count >= 254; };
    if (std::any_of(shape.counts.begin(), shape.counts.end(), held)) continue;
    if (known != by_ending.end()) {
      kind_of[i] = known->second;
      continue;
    }
    changes.clear();
    bool told = true;
    for (const std::string& form : Reader::Inflected(word)) {
      const Shape made = ShapeOf(form);
      std::array<std::int8_t, 7> change{};
      for (std::size_t k = 0; k < 26; ++k) {
        const int by = made.counts[k] - shape.counts[k];
        const std::size_t at = kInflectionLetters.find(static_cast<char>('a' + k));
        if (at == std::string_view::npos) {
          told = told && by == 0;
        } else if (by < -100 || by > 100) {
          told = false;
        } else {
          change[at] = static_cast<std::int8_t>(by);
        }
      }
      told = told && made.others == shape.others && changes.size() < 32;
      changes.push_back(change);
    }
    // A kind is one byte and a change one of kMostChanges: past them (no
    // lexicon of English words has more than a few) the words of a new
    // ending are not told, and the search makes their forms as the plain
    // search does.
    if (!told) continue;
    const std::size_t fresh = static_cast<std::size_t>(std::count_if(
        changes.begin(), changes.end(), [&](const auto& change) { return !known_changes.contains(change); }));
    kind_changes.clear();
    if (changes_.size() + fresh <= kMostChanges) {
      for (const auto& change : changes) {
        const auto place = known_changes.try_emplace(change, static_cast<std::uint8_t>(changes_.size()));
        if (place.second) changes_.push_back(change);
        kind_changes.push_back(place.first->second);
      }
    }
    if (kind_changes.size() != changes.size() || (kinds.size() >= kNoForms && !kinds.contains(kind_changes))) {
      by_ending.emplace(ending, kNoForms);
      continue;
    }
    const auto kind = kinds.try_emplace(kind_changes, static_cast<std::uint8_t>(kinds.size())).first;
    kind_of[i] = kind->second;
    by_ending.emplace(ending, kind->second);
  }
  forms_.resize(kinds.size());
  for (auto& [forms, kind] : kinds) forms_[kind] = forms;

  // The words grouped by the multisets of their nineteen letters, in the
  // order of the multisets' hashes. A word with more than two units that
  // are not letters is never two slips from a term of letters through any
  // inflection, and is left out.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_multiset;  // hash, position
  // Per word, from its shape counted once: its units that are not letters
  // and counts of the seven letters as grouped_counts_ holds them, and bit
  // k set for each of the nineteen letters it has, of place k.
  std::vector<std::uint16_t> counts_of(list.size());
  std::vector<std::uint32_t> kept_of(list.size());
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    const Shape shape = ShapeOf(list[i]);
    if (shape.others > 2) continue;
    by_multiset.emplace_back(MultisetOf(list[i]), i);
    std::uint32_t counts = shape.others << 14;
    for (std::size_t k = 0; k < kInflectionLetters.size(); ++k) {
      const std::uint32_t count = shape.counts[static_cast<std::size_t>(kInflectionLetters[k] - 'a')];
      counts |= std::min<std::uint32_t>(count, kHeldCount) << (2 * k);
    }
    counts_of[i] = static_cast<std::uint16_t>(counts);
    for (std::uint32_t letters = shape.letters; letters != 0; letters &= letters - 1) {
      const int place = kKeptPlace[static_cast<std::size_t>(std::countr_zero(letters))];
      if (place >= 0) kept_of[i] |= 1U << place;
    }
  }
  std::sort(by_multiset.begin(), by_multiset.end());
  std::vector<std::uint64_t> groups;
  grouped_.reserve(by_multiset.size());
  grouped_kinds_.reserve(by_multiset.size());
  grouped_counts_.reserve(by_multiset.size());
  for (const auto& [hash, word] : by_multiset) {
    if (groups.empty() || groups.back() != hash) {
      groups.push_back(hash);
      group_at_.push_back(static_cast<std::uint32_t>(grouped_.size()));
    }
    grouped_.push_back(word);
    grouped_kinds_.push_back(kind_of[word]);
    grouped_counts_.push_back(counts_of[word]);
  }
  group_at_.push_back(static_cast<std::uint32_t>(grouped_.size()));
  group_at_.shrink_to_fit();
  present_.assign((std::size_t{1} << kPresentBits) / 64, 0);
  directory_bits_ = std::bit_width(std::max<std::size_t>(groups.size(), 16)) - 1;
  directory_.assign((std::size_t{1} << directory_bits_) + 1, 0);
  group_keys_.reserve(groups.size());
  shorter_.assign(present_.size(), 0);
  const std::array<std::uint64_t, kKept>& weights = Weights();
  const auto set = [](std::vector<std::uint64_t>& bitmap, std::uint64_t hash) {
    bitmap[PresentBit(hash) / 64] |= std::uint64_t{1} << (PresentBit(hash) % 64);
  };
  for (std::size_t group = 0; group < groups.size(); ++group) {
    const std::uint64_t hash = groups[group];
    set(present_, hash);
    // Its multiset less each letter it holds, from each of its words (two
    // multisets sharing a hash may not share letters).
    for (std::uint32_t at = group_at_[group]; at < group_at_[group + 1]; ++at) {
      for (std::uint32_t letters = kept_of[grouped_[at]]; letters != 0; letters &= letters - 1)
        set(shorter_, hash - weights[static_cast<std::size_t>(std::countr_zero(letters))]);
    }
    ++directory_[(hash >> (64 - directory_bits_)) + 1];
    group_keys_.push_back(static_cast<std::uint32_t>(hash));
  }
  for (std::size_t d = 1; d < directory_.size(); ++d) directory_[d] += directory_[d - 1];
}

std::shared_ptr<const NearWordIndex> NearWordIndex::Of(const WordLookup& words) {
  return words.Derived<NearWordIndex>([&words] { return std::make_shared<const NearWordIndex>(words); });
}

NearWordIndex::Filter::Filter(std::size_t bits)
    : words_(bits / 64, 0),
      block_words_(std::min<std::size_t>(words_.size(), kBlockWords)),
      block_mask_(words_.size() / block_words_ - 1) {}

std::array<std::uint64_t, 3> NearWordIndex::Filter::BitsOf(std::uint64_t mixed) const {
  const std::uint64_t mask = block_words_ * 64 - 1;
  return {mixed & mask, (mixed >> 9) & mask, (mixed >> 18) & mask};
}

void NearWordIndex::Filter::Set(std::uint64_t mixed) {
  std::uint64_t* const block = words_.data() + BlockAt(mixed);
  for (const std::uint64_t bit : BitsOf(mixed)) block[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool NearWordIndex::Filter::Holds(std::uint64_t mixed) const {
  const std::uint64_t* const block = words_.data() + BlockAt(mixed);
  const std::array<std::uint64_t, 3> bits = BitsOf(mixed);
  return ((block[bits[0] / 64] >> (bits[0] % 64)) & (block[bits[1] / 64] >> (bits[1] % 64)) &
          (block[bits[2] / 64] >> (bits[2] % 64)) & 1) != 0;
}

void NearWordIndex::Reach(const WordLookup& words, std::string_view spelling, std::vector<std::uint32_t>& near) {
  const auto reach = [&](std::string_view from) {
    for (const std::string& lemma : Reader::Lemmas(from)) {
      if (const std::uint32_t found = words.Find(lemma); found != WordLookup::kNowhere) near.push_back(found);
    }
  };
  reach(spelling);
  for (const std::string& plural : Reader::Unsingular(spelling)) reach(plural);
}

void NearWordIndex::OneSlipNear(const WordLookup& words, std::string_view term,
                                std::vector<std::uint32_t>& near) const {
  if (words.empty() || one_slip_.empty()) return;
  const std::size_t n = term.size();
  const std::uint64_t base = Base();
  // before[i]: the hash of the first i letters; after[i]: of the letters
  // from i on; power[k]: the base to the k.
  // Held on the stack for terms of up to 62 letters, nearly all of them.
  std::array<std::uint64_t, 64> held_before{}, held_after{}, held_power{};
  std::vector<std::uint64_t> long_before, long_after, long_power;
  if (n + 2 > held_power.size()) {
    long_before.resize(n + 1);
    long_after.resize(n + 1);
    long_power.resize(n + 2);
  }
  const bool held = n + 2 <= held_power.size();
  const std::span<std::uint64_t> before(held ? held_before.data() : long_before.data(), n + 1);
  const std::span<std::uint64_t> after(held ? held_after.data() : long_after.data(), n + 1);
  const std::span<std::uint64_t> power(held ? held_power.data() : long_power.data(), n + 2);
  before[0] = 0;
  after[n] = 0;
  power[0] = 1;
  for (std::size_t k = 1; k < power.size(); ++k) power[k] = MulMod(power[k - 1], base);
  for (std::size_t i = 0; i < n; ++i) before[i + 1] = AddMod(MulMod(before[i], base), ValueOf(term[i]));
  for (std::size_t i = n; i-- > 0;) after[i] = AddMod(MulMod(ValueOf(term[i]), power[n - 1 - i]), after[i + 1]);

  // Each deletion, insertion and swap of SlipSequence, hashed from the two
  // sides of the edit; the insertions only at the places the second filter
  // holds (a term of nine letters makes 277 edits, and looks up about 27).
  // The edits are taken a batch at a time: each one's block of the filter
  // is fetched as it is hashed, and the batch tested after, so that the
  // filter's cache misses (a block in L3 for nearly every edit) overlap
  // rather than follow one another. The string is made only for an edit the
  // filter may hold.
  enum class Kind : std::uint8_t { kDelete, kInsert, kSwap };
  struct Edit {
    std::uint64_t mixed;
    std::size_t at;
    Kind kind;
    char letter;
  };
  constexpr std::size_t kBatch = 64;
  std::array<Edit, kBatch> batch;
  std::size_t batched = 0;
  std::string text;
  const auto test = [&] {
    for (std::size_t k = 0; k < batched; ++k) {
      const Edit& edit = batch[k];
      if (!one_slip_.Holds(edit.mixed)) continue;
      const std::size_t i = edit.at;
      switch (edit.kind) {
        case Kind::kDelete:
          text.assign(term.substr(0, i)).append(term.substr(i + 1));
          break;
        case Kind::kInsert:
          text.assign(term.substr(0, i)).append(1, edit.letter).append(term.substr(i));
          break;
        case Kind::kSwap:
          text.assign(term);
          std::swap(text[i], text[i + 1]);
          break;
      }
      Reach(words, text, near);
    }
    batched = 0;
  };
  const auto add = [&](std::uint64_t hash, std::size_t at, Kind kind, char letter) {
    const std::uint64_t mixed = Mixed(hash);
    one_slip_.Fetch(mixed);
    batch[batched++] = Edit{mixed, at, kind, letter};
    if (batched == kBatch) test();
  };
  for (std::size_t i = 0; i < n; ++i)
    add(AddMod(MulMod(before[i], power[n - 1 - i]), after[i + 1]), i, Kind::kDelete, 0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (term[i] == term[i + 1]) continue;
    std::uint64_t hash = MulMod(before[i], power[n - i]);
    hash = AddMod(hash, MulMod(ValueOf(term[i + 1]), power[n - i - 1]));
    hash = AddMod(hash, MulMod(ValueOf(term[i]), power[n - i - 2]));
    hash = AddMod(hash, after[i + 2]);
    add(hash, i, Kind::kSwap, 0);
  }
  for (std::size_t i = 0; i <= n; ++i) {
    // Only at a place where an insertion may make a string of the first
    // filter; at every place when there is no second filter.
    if (!inserted_.empty() && !inserted_.Holds(Mixed(before[n] ^ PlaceKey(i)))) continue;
    // The letters a to z count 1 to 26: each insertion's hash is the one
    // before it plus the base to the power of the letter's place.
    const std::uint64_t step = power[n - i];
    std::uint64_t hash = AddMod(MulMod(before[i], power[n + 1 - i]), after[i]);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      hash = AddMod(hash, step);
      add(hash, i, Kind::kInsert, letter);
    }
  }
  test();
}

NearWordIndex::Shape NearWordIndex::ShapeOf(std::string_view word) {
  Shape shape;
  const auto count = [&shape](auto unit) {
    if (unit >= 'a' && unit <= 'z') {
      const auto k = static_cast<std::size_t>(unit - 'a');
      if (shape.counts[k] < 255) ++shape.counts[k];
      shape.letters |= 1U << k;
    } else {
      ++shape.others;
    }
  };
  // Counted as bytes in one pass, a word of ASCII being one unit a byte;
  // at the first byte that is not, counted again as UTF-16 units. Counting
  // is most of what a two-slip candidate costs.
  for (const char byte : word) {
    if (static_cast<unsigned char>(byte) >= 0x80) {
      shape = Shape();
      const std::u16string units = ToUtf16(word);
      for (const char16_t unit : units) count(unit);
      shape.length = static_cast<std::uint32_t>(units.size());
      return shape;
    }
    count(byte);
  }
  shape.length = static_cast<std::uint32_t>(word.size());
  return shape;
}

void NearWordIndex::TwoSlipCandidates(std::string_view term, std::vector<Candidate>& out) const {
  if (grouped_.empty()) return;
  const std::array<std::uint64_t, kKept>& weights = Weights();
  // The term's counts of the nineteen letters (held to 255, as a word's
  // shape holds them) and of the seven; its units that are not letters
  // count for nothing, as the search's count test has it.
  std::array<int, kKept> counts{};
  std::array<int, 26> all_counts{};
  std::uint64_t hash = 0;
  for (const char c : term) {
    if (c < 'a' || c > 'z') continue;
    ++all_counts[static_cast<std::size_t>(c - 'a')];
    const int place = kKeptPlace[static_cast<std::size_t>(c - 'a')];
    if (place < 0) continue;
    hash += weights[static_cast<std::size_t>(place)];
    if (counts[static_cast<std::size_t>(place)] < 255) ++counts[static_cast<std::size_t>(place)];
  }
  // Every multiset at most two letters from the term's is sought, each
  // once: the term's own; one of its letters taken away or one added; two
  // taken away; two added, or one taken away and another added. Each is
  // looked up in the bitmap of the groups' hashes, which turns nearly all
  // away; those it may hold are kept with their distance from the term's,
  // with no branch on the bits, so that the reads overlap. A multiset of
  // one added, two added, or one taken away and another added, is a
  // group's only if the term's, or the term's with one taken away or
  // added, is a group's less one letter (M = T + x has M - x = T; M = T + x
  // + y has M - y = T + x; M = T - a + x has M - x = T - a): those are
  // sought only where the bitmap of such multisets may hold it, about 70
  // bits read in all for a random term of nine letters rather than 340.
  std::array<std::size_t, kKept> held{};  // the places of the letters the term has
  std::size_t held_count = 0;
  for (std::size_t i = 0; i < kKept; ++i)
    if (counts[i] > 0) held[held_count++] = i;
  constexpr std::size_t kMostNear = 1 + kKept * (kKept + 1) / 2 + kKept + kKept * (kKept + 1) / 2 + kKept * kKept;
  std::array<std::uint64_t, kMostNear> hits;
  std::array<std::uint8_t, kMostNear> hit_distances;
  std::size_t hit_count = 0;
  const auto seek = [&](std::uint64_t sought, std::uint8_t distance) {
    hits[hit_count] = sought;
    hit_distances[hit_count] = distance;
    hit_count += Holds(present_, sought);
  };
  seek(hash, 0);
  for (std::size_t a = 0; a < held_count; ++a) seek(hash - weights[held[a]], 1);
  if (Holds(shorter_, hash)) {
    for (std::size_t i = 0; i < kKept; ++i) seek(hash + weights[i], 1);
  }
  for (std::size_t a = 0; a < held_count; ++a) {
    const std::uint64_t less = hash - weights[held[a]];
    if (counts[held[a]] >= 2) seek(less - weights[held[a]], 2);
    for (std::size_t b = a + 1; b < held_count; ++b) seek(less - weights[held[b]], 2);
    if (!Holds(shorter_, less)) continue;
    for (std::size_t i = 0; i < kKept; ++i)
      if (i != held[a]) seek(less + weights[i], 2);
  }
  for (std::size_t i = 0; i < kKept; ++i) {
    const std::uint64_t more = hash + weights[i];
    if (!Holds(shorter_, more)) continue;
    for (std::size_t j = i; j < kKept; ++j) seek(more + weights[j], 2);
  }
  // Then among the groups of its top bits. A word of a group found is
  // given when, with the multiset's distance and its units that are not
  // letters, the differences of some inflection's counts of the seven
  // letters from the term's may leave the whole within two; the search's
  // own tests follow, so a hash two multisets share costs only those
  // tests.
  std::array<std::uint64_t, kMostChanges> targets;  // per change made: the counts it would need, as bytes
  std::uint64_t targets_made = 0;
  const int shift = 64 - directory_bits_;
  for (std::size_t h = 0; h < hit_count; ++h) {
    const std::uint64_t sought = hits[h];
    const std::size_t top = sought >> shift;
    const auto key = static_cast<std::uint32_t>(sought);
    std::uint32_t group = directory_[top];
    const std::uint32_t end = directory_[top + 1];
    while (group < end && group_keys_[group] != key) ++group;
    if (group == end) continue;
    const int distance = hit_distances[h];
    for (std::uint32_t g = group_at_[group]; g < group_at_[group + 1]; ++g) {
      const std::uint8_t kind = grouped_kinds_[g];
      if (kind == kNoForms) {
        out.push_back({grouped_[g], ~std::uint32_t{0}});
        continue;
      }
      const std::uint32_t word_counts = grouped_counts_[g];
      const int most = 2 - distance - static_cast<int>(word_counts >> 14);
      if (most < 0) continue;
      const std::uint64_t own = CountBytes(word_counts);
      std::uint32_t within = 0;
      const std::vector<std::uint8_t>& forms = forms_[kind];
      for (std::size_t f = 0; f < forms.size(); ++f) {
        const std::uint8_t change = forms[f];
        if (((targets_made >> change) & 1) == 0) {
          targets[change] = Targets(all_counts, changes_[change]);
          targets_made |= std::uint64_t{1} << change;
        }
        if (ByteDistance(own, targets[change]) <= most) within |= std::uint32_t{1} << f;
      }
      if (within != 0) out.push_back({grouped_[g], within});
    }
  }
}

std::size_t NearWordIndex::Bytes() const {
  const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
  std::size_t forms = 0;
  for (const std::vector<std::uint8_t>& kind : forms_) forms += sizeof(kind) + kind.capacity();
  return one_slip_.Bytes() + inserted_.Bytes() + forms + bytes(changes_) + bytes(present_) + bytes(shorter_) +
         bytes(directory_) + bytes(group_keys_) + bytes(group_at_) + bytes(grouped_) + bytes(grouped_kinds_) +
         bytes(grouped_counts_) + sizeof(*this);
}

}  // namespace kiv::Selector
