#include "plan/selection/word_forms.h"

#include "plan/vocabulary/word_lists.h"

namespace kiv {

std::vector<std::string> WordForms::Segments(std::string_view name) {
  std::vector<std::string> segments;
  std::string current;
  const auto finish = [&] {
    if (!current.empty()) segments.push_back(std::move(current));
    current.clear();
  };
  // Bytes of multi-byte characters are never ASCII, so reading bytes treats
  // every non-ASCII character as "every other character".
  for (char c : name) {
    if (c == '-' || c == '.' || c == '_') {
      finish();
    } else if (IsAsciiUpper(c)) {
      finish();
      current.push_back(AsciiLower(c));
    } else {
      current.push_back(c);
    }
  }
  finish();
  return segments;
}

std::string WordForms::Spoken(std::string_view name, bool skip_first) {
  std::string spoken;
  spoken.reserve(name.size());
  AppendSpoken(spoken, name, skip_first);
  return spoken;
}

void WordForms::AppendSpoken(std::string& out, std::string_view name, bool skip_first) {
  // The segments as Segments cuts them, joined by blanks as they are cut:
  // a question may speak thousands of names.
  std::size_t finished = 0;  // the segments cut so far, empty ones aside
  bool open = false;         // the segment being cut has a character
  bool written = false;      // a segment has been written
  const std::size_t first = skip_first ? 1 : 0;
  const auto finish = [&] {
    if (open) ++finished;
    open = false;
  };
  const auto add = [&](char c) {
    if (finished < first) {
      open = true;
      return;
    }
    if (!open && written) out.push_back(' ');
    open = true;
    written = true;
    out.push_back(c);
  };
  for (char c : name) {
    if (c == '-' || c == '.' || c == '_') {
      finish();
    } else if (IsAsciiUpper(c)) {
      finish();
      add(AsciiLower(c));
    } else {
      add(c);
    }
  }
}

std::string WordForms::Singular(std::string_view word) {
  if (Utf16Length(word) < 4 || !word.ends_with('s')) return std::string(word);
  const auto without = [&](std::size_t count) {
    return std::string(word.substr(0, word.size() - count));
  };
  if (word.ends_with("ies")) return without(3) + "y";
  if (word.ends_with("sses") || word.ends_with("shes") || word.ends_with("ches")) return without(2);
  if (word.ends_with("xes") || word.ends_with("zes")) return without(2);
  if (word.ends_with("ss") || word.ends_with("us") || word.ends_with("is")) return std::string(word);
  return without(1);
}

std::string WordForms::Plural(std::string_view word) {
  const std::string text(word);
  if (word.ends_with('s')) return text;
  if (word.ends_with('x') || word.ends_with('z')) return text + "es";
  if (word.ends_with("ch") || word.ends_with("sh")) return text + "es";
  if (word.size() >= 2 && word.ends_with('y') &&
      Selector::Vowels.find(word[word.size() - 2]) == std::string_view::npos)
    return text.substr(0, text.size() - 1) + "ies";
  return text + "s";
}

std::vector<std::string> WordForms::Spine(std::span<const std::string> tokens) {
  std::vector<std::string> spine;
  for (const std::string& token : tokens) {
    if (Selector::In(Selector::Subordinators, token)) break;
    spine.push_back(token);
  }
  return spine;
}

std::vector<std::string> WordForms::Forms(std::string_view token,
                                          std::string_view irregular_base) {
  // A word has at most five forms and most have one or two: room for four
  // at once, not grown one by one.
  std::vector<std::string> forms;
  forms.reserve(4);
  VisitForms(token, irregular_base, [&](std::string_view form) {
    forms.emplace_back(form);
    return false;
  });
  return forms;
}

bool WordForms::IsClosedClass(std::string_view word,
                              std::span<const std::string> volitional_words) {
  using namespace Selector;
  return In(Pronouns, word) || In(Determiners, word) || In(Auxiliaries, word) ||
         In(Subordinators, word) || In(Conjunctions, word) || In(WhWords, word) ||
         In(volitional_words, word) || In(RequestFrame, word) || In(Prepositions, word);
}

}  // namespace kiv
