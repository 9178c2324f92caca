// Splitting a turn into pieces: paragraphs and list markers, the cuts at
// sentence ends, sequencing words, "and" before a new verb and commas, and
// the gluing back of pieces cut too eagerly. Also the Reading's construction
// and the word helpers every part of the planner shares.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "plan/selection/forms_memo.h"
#include "plan/selection/normaliser.h"
#include "plan/selection/table_view.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {
namespace {

constexpr std::string_view kTrim = ".,;:!?\"'()[]";

bool IsSplitSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words of the text between blanks, as views of it.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSplitSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSplitSpace(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

template <typename Word>
std::string JoinWords(const std::vector<Word>& words) {
  std::string joined;
  for (const Word& word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

// Whether the first character of the word is a lower-case letter.
bool BeginsLower(std::string_view word) {
  if (word.empty()) return false;
  std::size_t position = 0;
  const char32_t first = DecodeUtf8(word, position);
  return first < 0x10000 && IsLower(static_cast<char16_t>(first));
}

}  // namespace

// ---- Construction and the visible tools ----

Reading::Reading(const HostVocabulary* host)
    : host_(host != nullptr ? host : &HostVocabulary::Shared()), reader_(host_->Reader()) {
  for (const std::string& word : host_->Openers()) openings_.insert(word);
  for (std::string_view word : Selector::RequestFrame) openings_.emplace(word);
  openings_.emplace("and");
  sequencers_ = host_->Sequences().Sequencers();
  for (std::string_view word : Selector::RequestFrame) between_.emplace_back(word);
  for (const std::string& word : host_->Sequences().Between()) between_.push_back(word);
}

Reading::Turn::Turn(const TermTable& table, std::span<const std::string> visible, std::string_view agent,
                    const Selector::Reader& reader)
    : Table(table),
      Visible(visible),
      Agent(agent),
      View(reader.Viewed(table, visible, Selector::Reader::ViewOf::Shown)),
      VisibleRows(View->Rows),
      ByName(View->ByName),
      VisibleNames(View->Visible),
      Actions(View->ActionTerms),
      Declared(View->DeclaredVerbs) {}

const ToolTerms* Reading::Turn::Row(std::string_view name) const {
  const auto found = ByName.find(name);
  return found == ByName.end() ? nullptr : found->second;
}

const ToolTerms* Reading::Turn::VisibleRow(std::string_view name) const {
  // A row is visible by its name, so the first visible row of a name is the
  // first row of that name in the table: found by name, not by a walk of
  // the rows for every candidate of a reading.
  return VisibleNames.contains(name) ? Row(name) : nullptr;
}

// ---- Words ----

std::vector<std::string> Reading::Tokens(std::string_view text) {
  std::vector<std::string> conjoined;
  std::vector<std::string> tokens;
  for (Selector::Clause& clause : Selector::Reader::Lexed(text, conjoined))
    for (std::string& token : clause.Tokens) tokens.push_back(std::move(token));
  return tokens;
}

std::optional<std::vector<std::string>> Reading::HeadTokens(std::string_view text, std::size_t length) {
  // The tokeniser reads left to right, and a word it has read changes no
  // token before the last one.
  if (text.find('(') != std::string_view::npos) return std::nullopt;
  const std::size_t cut = text.rfind(' ', length);
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  std::vector<std::string> tokens = Tokens(text.substr(0, cut + 1));
  if (!tokens.empty()) tokens.pop_back();
  return tokens;
}

std::string Reading::Opening(std::string_view text) const {
  const bool asides = text.find('(') != std::string_view::npos;
  for (std::size_t length = 512;; length *= 2) {
    if (asides || length >= text.size()) {
      // The whole text, handed over a clause at a time up to the first
      // that holds a word past the openings.
      std::string first;
      Selector::Reader::LexEach(text, [&](Selector::Clause& clause, const std::string&) {
        for (std::string& token : clause.Tokens) {
          if (openings_.contains(token)) continue;
          first = std::move(token);
          return false;
        }
        return true;
      });
      return first;
    }
    if (std::optional<std::vector<std::string>> head = HeadTokens(text, length)) {
      for (std::string& token : *head)
        if (!openings_.contains(token)) return std::move(token);
    }
  }
}

std::string Reading::Bare(std::string_view word) {
  static constexpr std::array<bool, 256> kTrimmed = [] {
    std::array<bool, 256> trimmed{};
    for (const char c : kTrim) trimmed[static_cast<unsigned char>(c)] = true;
    return trimmed;
  }();
  const auto trimmed = [](char c) { return kTrimmed[static_cast<unsigned char>(c)]; };
  std::size_t first = 0, last = word.size();
  while (first < last && trimmed(word[first])) ++first;
  if (first == last) return "";
  while (trimmed(word[last - 1])) --last;
  return Normaliser::Folded(word.substr(first, last - first));
}

const std::vector<std::string>& Reading::FormsOf(std::string_view word, std::vector<std::string>& scratch) const {
  if (reading::FormsMemo* memo = reading::FormsMemo::For(*reader_)) return memo->Of(word);
  scratch = reader_->Forms(word);
  return scratch;
}

bool Reading::HasFormIn(std::string_view word, const OrdinalSet& set) const {
  std::vector<std::string> scratch;
  return std::ranges::any_of(FormsOf(word, scratch), [&](const std::string& form) { return set.contains(form); });
}

bool Reading::HasFormIn(std::string_view word, std::span<const std::string> list) const {
  std::vector<std::string> scratch;
  return std::ranges::any_of(FormsOf(word, scratch),
                             [&](const std::string& form) { return Selector::In(list, form); });
}

// ---- Paragraphs ----

int Reading::Marker(std::string_view line) {
  if (line.size() > 1) {
    const char first = line[0];
    if ((first == '-' || first == '*' || first == '+') && line[1] == ' ') return 2;
    if (line.starts_with("\u2022 ")) return static_cast<int>(std::string_view("\u2022 ").size());
  }
  std::size_t digits = 0;
  while (digits < line.size() && digits < 4 && IsAsciiDigit(line[digits])) ++digits;
  if (digits == 0 || digits > 3) return 0;
  if (digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ')
    return static_cast<int>(digits) + 2;
  return 0;
}

std::vector<std::string> Reading::Paragraphs(std::string_view prompt) const {
  std::vector<std::string> paragraphs;
  std::vector<std::string> current;
  const auto close = [&] {
    if (current.empty()) return;
    paragraphs.push_back(JoinWords(current));
    current.clear();
  };
  std::size_t start = 0;
  while (start <= prompt.size()) {
    std::size_t end = prompt.find('\n', start);
    if (end == std::string_view::npos) end = prompt.size();
    std::string_view line = prompt.substr(start, end - start);
    // A CR LF pair ends a line as LF does.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimWhiteSpace(line);
    if (line.empty()) {
      close();
    } else {
      const int marker = Marker(line);
      if (marker > 0) {
        close();
        line = TrimWhiteSpace(line.substr(static_cast<std::size_t>(marker)));
      }
      if (!line.empty()) current.emplace_back(line);
    }
    start = end + 1;
  }
  close();
  return paragraphs;
}

// ---- Pieces ----

std::vector<Reading::Piece> Reading::Pieces(std::string_view utterance, const OrdinalSet& actions) const {
  const std::vector<std::string_view> words = SplitWords(utterance);
  const int count = static_cast<int>(words.size());
  std::vector<std::string> bare;
  bare.reserve(words.size());
  for (const std::string_view word : words) bare.push_back(Bare(word));
  const auto bare_at = [&](int i) -> std::string_view { return i < count ? std::string_view(bare[i]) : ""; };

  std::vector<Piece> pieces;
  std::vector<std::string_view> current;
  bool sequenced = false;
  bool joined = false;
  bool listing = false;
  const auto cut = [&](bool next, bool within) {
    if (current.empty()) {
      sequenced = sequenced || next;
      joined = joined && within && !next;
      return;
    }
    pieces.push_back(Piece{JoinWords(current), sequenced, joined});
    current.clear();
    sequenced = next;
    joined = within && !next;
  };
  const auto opens_request = [&](std::string_view word) {
    if (word.empty()) return false;
    return HasFormIn(word, actions) || reader_->Verbal(word) || std::ranges::find(Askers, word) != Askers.end();
  };
  const auto this_or_that = [](std::string_view word) { return word == "that" || word == "this"; };

  for (int i = 0; i < count; ++i) {
    const std::string_view w = words[i];
    const std::string_view b = bare[i];
    const char e = w.empty() ? ' ' : w.back();
    const bool lower_next = e == '.' && i + 1 < count && BeginsLower(words[i + 1]);
    if (w == "-" || w == "\u2013" || w == "\u2014" || (e == ':' && !current.empty())) {
      listing = true;
      if (e == ':') current.push_back(w);
      continue;
    }
    if (b == "then") {
      cut(true, false);
      continue;
    }
    if (b == "after" && this_or_that(bare_at(i + 1))) {
      cut(true, false);
      ++i;
      continue;
    }
    if (current.empty() && Selector::In(sequencers_, b)) {
      cut(true, false);
      continue;
    }
    if (b == "and" || b == "&" || b == "plus") {
      int j = i + 1;
      while (j < count && bare[j] != "then" && Selector::In(between_, bare[j])) ++j;
      const std::string_view l = bare_at(j);
      if (l == "then" || (!l.empty() && Selector::In(sequencers_, l))) {
        cut(true, false);
        i = j;
        continue;
      }
      if (l == "after" && this_or_that(bare_at(j + 1))) {
        cut(true, false);
        i = j + 1;
        continue;
      }
      if (current.empty()) continue;
      if (!listing && opens_request(l)) {
        cut(false, true);
        continue;
      }
    }
    current.push_back(w);
    if (e == '!' || e == '?' || (e == '.' && !lower_next)) {
      cut(false, false);
      listing = false;
    } else if ((e == ',' || e == ';') && !listing) {
      cut(false, true);
    }
  }
  cut(false, false);
  return pieces;
}

std::vector<Reading::Piece> Reading::Joined(const std::vector<Piece>& pieces, const OrdinalSet& actions,
                                            const OrdinalSet& declared) const {
  std::vector<Piece> merged;
  // Whether the last merged piece is a question, once asked. A question
  // stays one as pieces are glued to it, and a piece found to be none is
  // followed by a new piece unless something else glues it, so no run of
  // glued pieces is read again at each piece.
  std::optional<bool> asks;
  for (const Piece& piece : pieces) {
    bool glue = false;
    if (!merged.empty()) {
      glue = piece.Joined && !Requests(piece.Text, actions, declared);
      if (!glue && !piece.Sequenced) {
        if (!asks) asks = Question(merged.back().Text);
        glue = *asks && PointsBack(piece.Text);
      }
    }
    if (glue) {
      merged.back().Text += ' ';
      merged.back().Text += piece.Text;
      if (asks && !*asks) asks.reset();
      continue;
    }
    if (merged.size() == kMaxInstructions)
      throw Error(ErrorKind::kArgument,
                  "prompt: a turn is planned as at most " + std::to_string(kMaxInstructions) +
                      " instructions, and this one holds more; send them over several turns");
    merged.push_back(piece);
    asks.reset();
  }
  return merged;
}

// ---- Predicates ----

bool Reading::Question(std::string_view text) const {
  std::vector<std::string> conjoined;
  for (const Selector::Clause& clause : Selector::Reader::Lexed(text, conjoined))
    if (clause.Interrogative) return true;
  return false;
}

bool Reading::PointsBack(std::string_view text) const {
  const std::vector<std::string> tokens = Tokens(text);
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (std::ranges::find(Anaphors, tokens[i]) != Anaphors.end()) return true;
  return false;
}

bool Reading::Asks(std::string_view text) const {
  // Only a question mark makes a clause a question.
  if (text.find('?') == std::string_view::npos) {
    const std::string first = Opening(text);
    return !first.empty() && std::ranges::find(Askers, first) != Askers.end();
  }
  std::vector<std::string> conjoined;
  const std::vector<Selector::Clause> clauses = Selector::Reader::Lexed(text, conjoined);
  for (const Selector::Clause& clause : clauses)
    if (clause.Interrogative) return true;
  for (const Selector::Clause& clause : clauses)
    for (const std::string& token : clause.Tokens)
      if (!openings_.contains(token)) return std::ranges::find(Askers, token) != Askers.end();
  return false;
}

bool Reading::Requests(std::string_view text, const OrdinalSet& actions, const OrdinalSet& declared) const {
  const std::string first = Opening(text);
  if (first.empty()) return false;
  if (Selector::In(Selector::Determiners, first)) return false;
  if (std::ranges::find(Askers, first) != Askers.end()) return true;
  if (!HasFormIn(first, actions) && !reader_->Verbal(first)) return false;
  if (!HasFormIn(first, declared)) {
    const std::vector<std::string_view> parts = SplitWords(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (Bare(parts[i]) != first) continue;
      if (i + 1 < parts.size()) {
        std::string_view next = parts[i + 1];
        const std::size_t from = next.find_first_not_of(kTrim);
        next = from == std::string_view::npos ? std::string_view()
                                              : next.substr(from, next.find_last_not_of(kTrim) - from + 1);
        if (Shaped(next)) return false;
      }
      break;
    }
  }
  return !Inflected(first, actions);
}

bool Reading::Inflected(std::string_view word, const OrdinalSet& actions) const {
  if (!reader_->IrregularBase(word).empty() || Selector::Reader::IsParticiple(word)) return true;
  if (Utf16Length(word) < 4 || !word.ends_with('s') || word.ends_with("ss") || actions.contains(word))
    return false;
  const std::string_view less = word.substr(0, word.size() - 1);
  if (actions.contains(less)) return true;
  return reader_->Verbal(less);
}

bool Reading::Shaped(std::string_view value) {
  return std::ranges::any_of(value, [](char c) {
    return IsAsciiDigit(c) || c == '-' || c == '.' || c == '/' || c == '_';
  });
}

}  // namespace Session
}  // namespace kiv
