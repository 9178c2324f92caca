#include "plan/selection/near_word_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <unordered_map>
#include <unordered_set>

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

std::uint64_t HashOf(std::string_view text) {
  const std::uint64_t base = Base();
  std::uint64_t hash = 0;
  for (const char letter : text) hash = AddMod(MulMod(hash, base), ValueOf(letter));
  return hash;
}

// Spreads a hash's bits for the slot and filter positions.
std::uint64_t Mixed(std::uint64_t hash) {
  hash ^= hash >> 31;
  hash *= 0x9E3779B97F4A7C15ULL;
  hash ^= hash >> 29;
  return hash;
}

bool AllLetters(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The nineteen letters no regular inflection adds or takes away, each given
// a bit: the ten of the low half, then the nine of the high half, common
// letters shared between the halves so that their buckets are alike in size.
constexpr std::string_view kLowLetters = "arlmubvkxq";
constexpr std::string_view kHighLetters = "otcphfwjz";
constexpr int kLowBits = 10;
constexpr std::uint32_t kLowMask = (1U << kLowBits) - 1;
constexpr std::size_t kHighValues = std::size_t{1} << 9;

constexpr std::array<std::int8_t, 26> kSetBit = [] {
  std::array<std::int8_t, 26> bits{};
  for (auto& bit : bits) bit = -1;
  for (std::size_t i = 0; i < kLowLetters.size(); ++i) bits[kLowLetters[i] - 'a'] = static_cast<std::int8_t>(i);
  for (std::size_t i = 0; i < kHighLetters.size(); ++i)
    bits[kHighLetters[i] - 'a'] = static_cast<std::int8_t>(kLowBits + i);
  return bits;
}();

// The word's letters among the nineteen. Bytes that are not a to z stand
// for no letter, as the UTF-16 units they belong to do not.
std::uint32_t SetOf(std::string_view word) {
  std::uint32_t set = 0;
  for (const char c : word) {
    if (c < 'a' || c > 'z') continue;
    const int bit = kSetBit[static_cast<std::size_t>(c - 'a')];
    if (bit >= 0) set |= 1U << bit;
  }
  return set;
}

// Buckets of word positions by one half of their sets, laid end to end.
void Bucket(const std::vector<std::uint32_t>& sets, std::size_t values, std::uint32_t (*half)(std::uint32_t),
            std::vector<std::uint32_t>& at, std::vector<std::uint32_t>& positions) {
  at.assign(values + 1, 0);
  for (const std::uint32_t set : sets) ++at[half(set) + 1];
  for (std::size_t v = 0; v < values; ++v) at[v + 1] += at[v];
  positions.assign(sets.size(), 0);
  std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
  for (std::uint32_t i = 0; i < sets.size(); ++i) positions[next[half(sets[i])]++] = i;
}

// Bit counts up to two without a population-count instruction, which the
// build does not assume.
bool AtMostOneBit(std::uint32_t bits) { return (bits & (bits - 1)) == 0; }
bool AtMostTwoBits(std::uint32_t bits) {
  bits &= bits - 1;
  return AtMostOneBit(bits);
}

std::uint32_t LowHalf(std::uint32_t set) { return set & kLowMask; }
std::uint32_t HighHalf(std::uint32_t set) { return set >> kLowBits; }

}  // namespace

NearWordIndex::NearWordIndex(const WordLookup& words) {
  const std::vector<std::string_view>& list = words.Words();
  // Both filled from the words of a lexicon a request names: keyed hashes.
  std::unordered_map<std::string_view, std::uint32_t, WordHash> position;
  position.reserve(list.size());
  for (std::uint32_t i = 0; i < list.size(); ++i) position.try_emplace(list[i], i);

  // Every string one slip could reach a word from. A word c is among the
  // Lemmas of u only when u is c, c + "s", "es", "ed", "d" or "ing", c less
  // its "y" + "ies", or c less its "e" + "ing"; and u is s or an Unsingular
  // spelling of s only when s is u, u less one or two units, or u less "ies"
  // + "y". Each is then checked forward, as the search itself reaches words.
  std::unordered_set<std::string, WordHash, std::equal_to<>> strings;
  strings.reserve(list.size() * 12);
  for (const std::string_view view : list) {
    if (view.empty() || !AllLetters(view)) continue;  // a slip of letters reaches only words of letters
    const std::string word(view);
    std::vector<std::string> spellings = {word, word + "s", word + "es", word + "ed", word + "d", word + "ing"};
    const std::string stem = word.substr(0, word.size() - 1);
    if (word.ends_with('y')) spellings.push_back(stem + "ies");
    if (word.ends_with('e')) spellings.push_back(stem + "ing");
    for (const std::string& spelling : spellings) {
      strings.insert(spelling);
      strings.insert(spelling.substr(0, spelling.size() - 1));
      if (spelling.size() >= 2) strings.insert(spelling.substr(0, spelling.size() - 2));
      if (spelling.ends_with("ies")) strings.insert(spelling.substr(0, spelling.size() - 3) + "y");
    }
  }
  entries_.reserve(strings.size());
  hashes_.reserve(strings.size());
  keys_.reserve(strings.size() * 10);
  reached_.reserve(strings.size());
  std::vector<std::uint32_t> reached;
  const auto reach = [&](std::string_view spelling) {
    for (const std::string& lemma : Reader::Lemmas(spelling)) {
      if (const auto found = position.find(lemma); found != position.end()) reached.push_back(found->second);
    }
  };
  for (const std::string& text : strings) {
    reached.clear();
    reach(text);
    for (const std::string& plural : Reader::Unsingular(text)) reach(plural);
    if (reached.empty()) continue;
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    AddKey(text, HashOf(text), reached);
  }
  keys_.shrink_to_fit();
  entries_.shrink_to_fit();
  hashes_.shrink_to_fit();
  reached_.shrink_to_fit();
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(entries_.size() * 2, 16));
  slots_.assign(slots, 0);
  // Sixteen bits a string, two of them set: about one miss in a hundred
  // goes on to the slots.
  filter_.assign(std::bit_ceil(std::max<std::size_t>(entries_.size() * 16, 64)) / 64, 0);
  const std::uint64_t filter_mask = filter_.size() * 64 - 1;
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    const std::uint64_t mixed = Mixed(hashes_[e]);
    std::size_t slot = (mixed >> 20) & (slots - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (slots - 1);
    slots_[slot] = e + 1;
    for (const std::uint64_t bit : {mixed & filter_mask, (mixed >> 32) & filter_mask})
      filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }

  sets_.reserve(list.size());
  for (const std::string_view word : list) sets_.push_back(SetOf(word));
  Bucket(sets_, std::size_t{1} << kLowBits, LowHalf, low_at_, low_);
  Bucket(sets_, kHighValues, HighHalf, high_at_, high_);
}

std::shared_ptr<const NearWordIndex> NearWordIndex::Of(const WordLookup& words) {
  return words.Derived<NearWordIndex>([&words] { return std::make_shared<const NearWordIndex>(words); });
}

void NearWordIndex::AddKey(std::string_view text, std::uint64_t hash, const std::vector<std::uint32_t>& reached) {
  Key key;
  key.text = keys_.size();
  key.length = static_cast<std::uint32_t>(text.size());
  key.reached = static_cast<std::uint32_t>(reached_.size());
  key.count = static_cast<std::uint32_t>(reached.size());
  keys_.append(text);
  reached_.insert(reached_.end(), reached.begin(), reached.end());
  entries_.push_back(key);
  hashes_.push_back(hash);
}

bool NearWordIndex::MayHold(std::uint64_t hash) const {
  const std::uint64_t mixed = Mixed(hash);
  const std::uint64_t mask = filter_.size() * 64 - 1;
  for (const std::uint64_t bit : {mixed & mask, (mixed >> 32) & mask}) {
    if ((filter_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

template <typename Text>
void NearWordIndex::Reach(std::uint64_t hash, const Text& text, std::vector<std::uint32_t>& near) const {
  if (!MayHold(hash)) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = (Mixed(hash) >> 20) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint32_t e = slots_[slot] - 1;
    if (hashes_[e] != hash) continue;
    const Key& key = entries_[e];
    if (std::string_view(keys_).substr(key.text, key.length) != text()) continue;
    near.insert(near.end(), reached_.begin() + key.reached, reached_.begin() + key.reached + key.count);
    return;
  }
}

void NearWordIndex::OneSlipNear(std::string_view term, std::vector<std::uint32_t>& near) const {
  if (entries_.empty()) return;
  const std::size_t n = term.size();
  const std::uint64_t base = Base();
  // before[i]: the hash of the first i letters; after[i]: of the letters
  // from i on; power[k]: the base to the k.
  std::vector<std::uint64_t> before(n + 1, 0), after(n + 1, 0), power(n + 2, 1);
  for (std::size_t k = 1; k < power.size(); ++k) power[k] = MulMod(power[k - 1], base);
  for (std::size_t i = 0; i < n; ++i) before[i + 1] = AddMod(MulMod(before[i], base), ValueOf(term[i]));
  for (std::size_t i = n; i-- > 0;) after[i] = AddMod(MulMod(ValueOf(term[i]), power[n - 1 - i]), after[i + 1]);
  std::string text;
  // Each deletion, insertion and swap of SlipSequence, hashed from the two
  // sides of the edit; the string is made only when the index may hold it.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t hash = AddMod(MulMod(before[i], power[n - 1 - i]), after[i + 1]);
    Reach(hash, [&] { return text.assign(term.substr(0, i)).append(term.substr(i + 1)); }, near);
  }
  for (std::size_t i = 0; i <= n; ++i) {
    const std::uint64_t head = AddMod(MulMod(before[i], power[n + 1 - i]), after[i]);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      const std::uint64_t hash = AddMod(head, MulMod(ValueOf(letter), power[n - i]));
      Reach(
          hash,
          [&] { return text.assign(term.substr(0, i)).append(1, letter).append(term.substr(i)); }, near);
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (term[i] == term[i + 1]) continue;
    std::uint64_t hash = MulMod(before[i], power[n - i]);
    hash = AddMod(hash, MulMod(ValueOf(term[i + 1]), power[n - i - 1]));
    hash = AddMod(hash, MulMod(ValueOf(term[i]), power[n - i - 2]));
    hash = AddMod(hash, after[i + 2]);
    Reach(
        hash,
        [&] {
          text.assign(term);
          std::swap(text[i], text[i + 1]);
          return std::string_view(text);
        },
        near);
  }
}

void NearWordIndex::TwoSlipCandidates(std::string_view term, std::vector<std::uint32_t>& out) const {
  const std::uint32_t set = SetOf(term);
  const std::uint32_t low = LowHalf(set);
  const std::uint32_t high = HighHalf(set);
  const auto near = [&](std::uint32_t word) { return AtMostTwoBits(sets_[word] ^ set); };
  // Words whose low half is at most one letter from the term's.
  for (int flip = -1; flip < kLowBits; ++flip) {
    const std::uint32_t value = flip < 0 ? low : low ^ (1U << flip);
    for (std::uint32_t k = low_at_[value]; k < low_at_[value + 1]; ++k)
      if (near(low_[k])) out.push_back(low_[k]);
  }
  // The others whose high half is.
  for (int flip = -1; flip < static_cast<int>(kHighLetters.size()); ++flip) {
    const std::uint32_t value = flip < 0 ? high : high ^ (1U << flip);
    for (std::uint32_t k = high_at_[value]; k < high_at_[value + 1]; ++k) {
      const std::uint32_t word = high_[k];
      if (!AtMostOneBit(LowHalf(sets_[word]) ^ low) && near(word)) out.push_back(word);
    }
  }
}

std::size_t NearWordIndex::Bytes() const {
  const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
  return keys_.capacity() + bytes(entries_) + bytes(hashes_) + bytes(reached_) + bytes(slots_) + bytes(filter_) +
         bytes(sets_) + bytes(low_at_) + bytes(low_) + bytes(high_at_) + bytes(high_) + sizeof(*this);
}

}  // namespace kiv::Selector
