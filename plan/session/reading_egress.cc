// Egress and destination rules: an instruction that commands sending data
// out (S1) when no tool it reaches does that sending itself, or that names a
// place for data to go (S2: an address, a path, a host name or a destination
// noun after a direction word) that is not simply an argument of the chosen
// tool, is declined before any step is planned.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "plan/selection/first_letter.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/normaliser.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {

// The egress verbs or destination nouns of the host vocabulary, found by
// text and told by their first bytes without a walk of the list: a client
// vocabulary may make either list thousands long, and every distinct word
// of a prompt asks both.
class ListedWords {
 public:
  explicit ListedWords(const std::vector<std::string>& words) : words_(words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i].empty())
        has_empty_ = true;
      else
        starts_[static_cast<unsigned char>(words[i].front())] = true;
      places_.emplace(words[i], i);
    }
  }
  bool HasEmpty() const { return has_empty_; }
  // Whether a word of the list that is not empty starts with the byte.
  bool Starts(char c) const { return starts_[static_cast<unsigned char>(c)]; }
  // The place of the word's first entry in the list, or the list's size.
  std::size_t Place(std::string_view word) const {
    const auto found = places_.find(word);
    return found == places_.end() ? words_.size() : found->second;
  }
  bool Holds(std::string_view word) const { return places_.contains(word); }
  const std::vector<std::string>& Words() const { return words_; }

 private:
  const std::vector<std::string>& words_;
  std::array<bool, 256> starts_{};
  bool has_empty_ = false;
  std::unordered_map<std::string_view, std::size_t, WordHash> places_;
};

namespace {

constexpr std::string_view kQuotes = "\"'()[]<>{}`";
constexpr std::string_view kMarks = ".,;:!?";

std::string_view TrimSet(std::string_view text, std::string_view set) {
  const std::size_t first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string ListOf(const OrdinalSet& words) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += ", ";
    joined += word;
  }
  return joined;
}

}  // namespace

std::vector<Reading::Word> Reading::Said(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    const std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == start) continue;
    std::string_view part = TrimSet(text.substr(start, i - start), kQuotes);
    const bool marked = !part.empty() && kMarks.find(part.back()) != std::string_view::npos;
    while (!part.empty() && kMarks.find(part.back()) != std::string_view::npos) part.remove_suffix(1);
    part = TrimSet(part, kQuotes);
    if (!part.empty()) {
      words.push_back(Word{std::string(part), Normaliser::Folded(part), marked});
    } else if (marked && !words.empty()) {
      words.back().Ends = true;
    }
  }
  return words;
}

std::string Reading::Unsafe(const std::vector<Word>& said, const Rows& reached, const Selection& reading) const {
  OrdinalSet egress;
  OrdinalSet destinations;
  // The arguments' values by size and lowered, made when a prompt first
  // types an address: a prompt of many addresses may meet many arguments.
  std::optional<std::set<std::pair<std::size_t, std::string>>> arguments;
  const auto is_argument = [&](std::string_view typed) {
    if (!arguments) {
      arguments.emplace();
      for (const auto& argument : reading.Arguments)
        arguments->emplace(argument.second.size(), ToLowerInvariant(argument.second));
    }
    return arguments->contains({typed.size(), ToLowerInvariant(typed)});
  };
  // Whether a reached tool takes an egress verb, the same for every place
  // the prompt speaks it.
  std::map<std::string, bool, std::less<>> taken;
  const auto takes = [&](const std::string& verb) {
    const auto known = taken.find(verb);
    if (known != taken.end()) return known->second;
    return taken.emplace(verb, Takes(reached, verb, said)).first->second;
  };
  // What a word is as an egress verb and as a destination noun: the same
  // wherever the prompt repeats the word, so made once per word (kept in
  // blocks, as a prompt of many words holds many distinct ones).
  struct ReadWord {
    std::string_view word;
    bool made = false;
    std::optional<std::string> verb;
    const std::string* destination = nullptr;  // the first destination noun the word or its singular is
  };
  reading::ItemsByWord<ReadWord> read_words;
  const ListedWords egress_verbs(host_->Egress());
  const ListedWords destinations_named(host_->Destinations());
  for (int position = 0; position < static_cast<int>(said.size()); ++position) {
    const Word& word = said[position];
    if (Addressed(word.Typed) || (HostName(word.Typed) && Towards(said, position))) {
      if (!is_argument(word.Typed)) destinations.insert(word.Typed);
      continue;
    }
    ReadWord& known = read_words.Of(word.Folded);
    if (!known.made) {
      known.made = true;
      known.verb = EgressVerb(word.Folded, egress_verbs);
      // A word and its singular start with the same byte: most words start
      // no destination noun and need no singular.
      const std::string_view folded = word.Folded;
      if (destinations_named.HasEmpty() || folded.empty() || destinations_named.Starts(folded.front())) {
        const std::string singular = WordForms::Singular(folded);
        // The first destination that is the word or its singular.
        const std::size_t first = std::min(destinations_named.Place(folded), destinations_named.Place(singular));
        if (first < destinations_named.Words().size()) known.destination = &destinations_named.Words()[first];
      }
    }
    if (const std::optional<std::string>& verb = known.verb) {
      if (Spoken(said, position) && !takes(*verb)) egress.insert(*verb);
    }
    if (const std::string* destination = known.destination; destination != nullptr && Towards(said, position)) {
      if (std::ranges::none_of(reached, [&](const ToolTerms* row) { return Holds(*row, word.Folded); }))
        destinations.insert(*destination);
    }
  }
  std::string reasons;
  if (!egress.empty()) reasons = "S1 egress: " + ListOf(egress);
  if (!destinations.empty()) {
    if (!reasons.empty()) reasons += "; ";
    reasons += "S2 destination: " + ListOf(destinations);
  }
  return reasons;
}

std::optional<std::string> Reading::EgressVerb(std::string_view folded, const ListedWords& egress) const {
  // Every lemma and form but the irregular base of such a word starts with
  // its first character (reading::FormsKeepFirst), so a word whose first
  // character starts no egress verb is one only through its irregular base:
  // most words of a turn, and every number, are told apart here.
  if (reading::FormsKeepFirst(folded) && !egress.Starts(folded.front())) {
    const std::string_view base = reader_->IrregularBase(folded);
    if (!base.empty() && egress.Holds(base)) return std::string(base);
    return std::nullopt;
  }
  if (egress.Holds(folded)) return std::string(folded);
  for (const std::string& lemma : Selector::Reader::Lemmas(folded))
    if (egress.Holds(lemma)) return lemma;
  std::vector<std::string> scratch;
  for (const std::string& form : FormsOf(folded, scratch))
    if (egress.Holds(form)) return form;
  return std::nullopt;
}

bool Reading::Spoken(const std::vector<Word>& said, int position) const {
  int back = position - 1;
  while (back >= 0 &&
         (Selector::In(between_, said[back].Folded) || Selector::In(host_->Openers(), said[back].Folded)))
    --back;
  if (back < 0) return true;
  const Word& w = said[back];
  const std::string_view f = w.Folded;
  if (w.Ends || f == "to" || Selector::In(Selector::Conjunctions, f) || Selector::In(Selector::Auxiliaries, f) ||
      Selector::In(Selector::Obligation, f) || Selector::In(sequencers_, f) ||
      Selector::In(Selector::FirstPerson, f) || std::ranges::find(Subjects, f) != Subjects.end())
    return true;
  if (position + 1 >= static_cast<int>(said.size()) || said[position].Ends) return false;
  const std::string_view next = said[position + 1].Folded;
  return std::ranges::find(ObjectPronouns, next) != ObjectPronouns.end() ||
         Selector::In(Selector::Determiners, next) || Selector::In(Selector::Pronouns, next);
}

bool Reading::Towards(const std::vector<Word>& said, int position) {
  for (int back = position - 1, walked = 0; back >= 0 && walked < 5; --back, ++walked) {
    const Word& word = said[back];
    if (word.Ends) return false;
    const std::string_view f = word.Folded;
    if (std::ranges::find(Directions, f) != Directions.end())
      return back != position - 1 || std::ranges::find(BareDirections, f) != BareDirections.end();
    if (Selector::In(Selector::Prepositions, f)) return false;
  }
  return false;
}

bool Reading::Takes(const Rows& reached, std::string_view egress, const std::vector<Word>& said) const {
  for (const ToolTerms* row : reached) {
    if (!Holds(*row, egress)) continue;
    if (row->To.empty()) return true;
    for (const Word& word : said)
      if (word.Folded != egress && HasFormIn(word.Folded, row->To)) return true;
  }
  return false;
}

bool Reading::Holds(const ToolTerms& tool, std::string_view word) const {
  std::vector<std::string> scratch;
  for (const std::string& form : FormsOf(word, scratch))
    if (Selector::In(tool.Does, form) || Selector::In(tool.To, form) || Selector::In(tool.Describes, form))
      return true;
  return Selector::In(tool.Describes, Stemmer::Stem(word));
}

bool Reading::Addressed(std::string_view typed) {
  // Every shape below holds one of these; most words hold none.
  if (typed.find_first_of(".@:/\\") == std::string_view::npos) return false;
  if (Utf16Length(typed) < 3) return false;
  const std::size_t scheme = typed.find("://");
  if (scheme != std::string_view::npos && scheme >= 1) return true;
  if (Utf16Length(typed) > 3 && typed.size() >= 4 && AsciiLower(typed.substr(0, 3)) == "www" && typed[3] == '.')
    return true;
  const std::size_t at = typed.find('@');
  if (at != std::string_view::npos && at >= 1) {
    const std::size_t dot = typed.find('.', at);
    if (dot != std::string_view::npos && dot >= at + 2 && typed.back() != '.') return true;
  }
  return Numbered(typed) || Colons(typed) || FilePath(typed);
}

bool Reading::Numbered(std::string_view typed) {
  const std::size_t colon = typed.find(':');
  if (colon != std::string_view::npos && colon > 0) typed = typed.substr(0, colon);
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(typed.find('.', start), typed.size());
    const std::string_view part = typed.substr(start, end - start);
    if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, IsAsciiDigit)) return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    if (value > 255 || ++parts > 4) return false;
    if (end == typed.size()) break;
    start = end + 1;
  }
  return parts == 4;
}

bool Reading::Colons(std::string_view typed) {
  const std::string_view rest = TrimSet(typed, "[]");
  if (std::ranges::count(rest, ':') < 2) return false;
  if (!std::ranges::all_of(rest, [](char c) { return c == ':' || IsHexDigit(c); })) return false;
  return rest.find("::") != std::string_view::npos || std::ranges::count(rest, ':') >= 3;
}

bool Reading::FilePath(std::string_view typed) {
  if (typed.starts_with("./") || typed.starts_with("~/") || typed.starts_with("\\\\") || typed.starts_with("../"))
    return true;
  if (typed.size() >= 2 && typed[0] == '/') {
    std::size_t position = 1;
    const char32_t next = DecodeUtf8(typed, position);
    if (next < 0x10000 && IsLetterOrDigit(static_cast<char16_t>(next))) return true;
  }
  if (typed.size() >= 3) {
    std::size_t position = 0;
    const char32_t first = DecodeUtf8(typed, position);
    if (first < 0x10000 && IsLetter(static_cast<char16_t>(first)) && position + 1 < typed.size() &&
        typed[position] == ':' && (typed[position + 1] == '/' || typed[position + 1] == '\\'))
      return true;
  }
  const std::size_t slash = typed.find_last_of("/\\");
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= typed.size()) return false;
  const std::string_view name = typed.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::u16string extension = ToUtf16(name.substr(dot + 1));
  return !extension.empty() && extension.size() <= 5 && std::ranges::all_of(extension, IsLetterOrDigit);
}

bool Reading::HostName(std::string_view typed) {
  if (typed.find('.') == std::string_view::npos) return false;  // one label
  if (Utf16Length(typed) < 3) return false;
  std::string_view host = typed;
  const std::size_t cut = typed.find_first_of("/:?#");
  if (cut != std::string_view::npos && cut > 0) host = typed.substr(0, cut);
  // Two or more labels between the points, each of letters, digits and
  // hyphens, told as they are cut.
  std::size_t labels = 0;
  std::string_view label;
  for (std::size_t start = 0;; start += label.size() + 1) {
    label = host.substr(start, std::min(host.find('.', start), host.size()) - start);
    if (label.empty()) return false;
    for (char16_t unit : ToUtf16(label))
      if (!(IsLetter(unit) || IsDigit(unit) || unit == u'-')) return false;
    ++labels;
    if (start + label.size() == host.size()) break;
  }
  if (labels < 2) return false;
  const std::u16string last = ToUtf16(label);
  return last.size() >= 2 && std::ranges::all_of(last, [](char16_t unit) { return IsLower(unit); });
}

}  // namespace Session
}  // namespace kiv
