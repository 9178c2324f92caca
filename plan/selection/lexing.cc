// The one tokeniser of the planning library: a turn becomes clauses of
// lower-cased tokens, split at terminators and conjunctions. Other
// subsystems compare its tokens with their own lists, so which characters end
// a token, which are lowered and how contractions read are fixed here.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::In;
using reading::NamesTerm;

namespace {

// What an ASCII character is to the lexer: part of a word, a separator
// that ends one, or a terminator that also ends the clause.
enum class Cut : unsigned char { kNone, kSeparator, kTerminator };

constexpr std::array<Cut, 128> kCuts = [] {
  std::array<Cut, 128> cuts{};
  for (const char c : Selector::Separators) cuts[static_cast<unsigned char>(c)] = Cut::kSeparator;
  for (const char c : Selector::Terminators) cuts[static_cast<unsigned char>(c)] = Cut::kTerminator;
  return cuts;
}();

}  // namespace

std::string Selector::Reader::WithoutAsides(std::string_view utterance) {
  if (utterance.find('(') == std::string_view::npos) return std::string(utterance);
  std::string copy;
  copy.reserve(utterance.size());
  int depth = 0;
  for (char c : utterance) {
    if (c == '(') {
      if (depth == 0) copy += ' ';
      ++depth;
    } else if (c == ')') {
      // Unbalanced parentheses are read as ordinary text.
      if (depth == 0) return std::string(utterance);
      --depth;
    } else if (depth == 0) {
      copy += c;
    }
  }
  return depth == 0 ? copy : std::string(utterance);
}

void Selector::Reader::LexEach(std::string_view utterance, const ClauseTaker& take) {
  // A turn without an aside is read as it is, not copied.
  std::string without_asides;
  std::string_view text = utterance;
  if (utterance.find('(') != std::string_view::npos) {
    without_asides = WithoutAsides(utterance);
    text = without_asides;
  }
  Selector::Clause current;
  std::string joiner;
  std::string word;
  bool more = true;  // whether `take` wants the clauses after the last

  auto emit = [&]() {
    if (!current.Tokens.empty() && more) more = take(current, joiner);
    current = Selector::Clause();
  };
  auto add_token = [&]() {
    std::vector<std::string>& tokens = current.Tokens;
    // what's -> whats
    if (word == "s" && !tokens.empty() && In(Selector::WhWords, tokens.back() + "s")) {
      tokens.back() += "s";
      return;
    }
    // I'm -> i am; they've -> they have. The clitic is looked for first:
    // few words are one, and the pronouns are many.
    if (!tokens.empty()) {
      for (std::size_t k = 0; k < std::size(Selector::Clitics); ++k) {
        if (std::string_view(Selector::Clitics[k]) != word) continue;
        if (In(Selector::Pronouns, tokens.back())) {
          tokens.emplace_back(Selector::Contracted[k]);
          return;
        }
        break;
      }
    }
    // Room for a clause of some length at once, as its tokens are many.
    if (tokens.empty()) tokens.reserve(16);
    tokens.push_back(word);
  };
  auto end_word = [&]() {
    if (word.empty()) return;
    if (In(Selector::Conjunctions, word)) {
      emit();
      joiner = word;
    } else {
      add_token();
    }
    word.clear();
  };

  for (std::size_t position = 0; position < text.size() && more;) {
    const char c = text[position];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // White space beyond ASCII (no-break, thin, ideographic space, line
      // and paragraph separators) parts words as the marker parts them, so a
      // value typed after it stays a token of its own.
      const std::size_t start = position;
      const char32_t character = DecodeUtf8(text, position);
      if (character < 0x10000 && IsWhiteSpace(static_cast<char16_t>(character))) {
        end_word();
      } else {
        word.append(text.substr(start, position - start));
      }
      continue;
    }
    ++position;
    const Cut cut = kCuts[static_cast<unsigned char>(c)];
    const bool terminator = cut == Cut::kTerminator;
    if (cut != Cut::kNone) {
      end_word();
      if (terminator) {
        if (c == '?') current.Interrogative = true;
        emit();
        joiner.clear();
      }
    } else {
      word += AsciiLower(c);
    }
  }
  if (!more) return;
  end_word();
  emit();
}

std::vector<Selector::Clause> Selector::Reader::Lexed(std::string_view utterance, std::vector<std::string>& conjoined) {
  std::vector<Selector::Clause> clauses;
  LexEach(utterance, [&](Selector::Clause& clause, const std::string& joiner) {
    clauses.push_back(std::move(clause));
    conjoined.push_back(joiner);
    return true;
  });
  return clauses;
}

std::vector<Selector::Clause> Selector::Reader::Clauses(std::string_view utterance, const OrdinalSet* actions,
                                                        const OrdinalSet* objects) const {
  std::vector<std::string> conjoined;
  std::vector<Selector::Clause> clauses = Lexed(utterance, conjoined);
  if (actions == nullptr) return clauses;
  return Rejoin(std::move(clauses), conjoined, actions, objects);
}

std::vector<Selector::Clause> Selector::Reader::Rejoin(std::vector<Selector::Clause> clauses,
                                                       const std::vector<std::string>& conjoined,
                                                       const OrdinalSet* actions, const OrdinalSet* objects) const {
  static const OrdinalSet kNone;
  reading::FormsMemo memo(*this);
  auto names_object = [&](const std::vector<std::string>& tokens, std::size_t from) {
    for (std::size_t k = from; k < tokens.size(); ++k) {
      if (NamesTerm(*this, tokens[k], *objects)) return true;
    }
    return false;
  };
  std::vector<Selector::Clause> result;
  result.reserve(clauses.size());
  // Whether the last clause of the result holds an object, kept up to date
  // as clauses merge into it: scanning the merged clause again at each merge
  // would cost the square of a long turn.
  bool last_has_object = false;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    Selector::Clause& clause = clauses[i];
    const std::string_view joiner = i < conjoined.size() ? std::string_view(conjoined[i]) : std::string_view();
    // Whether the clause opens a request is asked only of one a conjunction
    // joins to the one before.
    if (i > 0 && !joiner.empty() && !result.empty()) {
      Selector::Clause& last = result.back();
      const bool lacks_object = objects != nullptr && !last_has_object;
      if (lacks_object || !Opens(clause.Tokens, actions != nullptr ? *actions : kNone)) {
        // "delete the file and the folder" is one request.
        const std::size_t from = last.Tokens.size();
        last.Tokens.emplace_back(joiner);
        last.Tokens.insert(last.Tokens.end(), clause.Tokens.begin(), clause.Tokens.end());
        if (clause.Interrogative) last.Interrogative = true;
        if (objects != nullptr && !last_has_object) last_has_object = names_object(last.Tokens, from);
        continue;
      }
    }
    result.push_back(std::move(clause));
    last_has_object = objects != nullptr && names_object(result.back().Tokens, 0);
  }
  return result;
}

bool Selector::Reader::Opens(const std::vector<std::string>& tokens, const OrdinalSet& actions) const {
  for (const auto& token : tokens) {
    if (IsClosedClass(token)) continue;
    return NamesTerm(*this, token, actions);
  }
  return false;
}

}  // namespace kiv
