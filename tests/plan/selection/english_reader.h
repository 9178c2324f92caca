// The reader of the built-in English vocabulary, shared by the selection
// tests, and small builders of term sets and tool rows.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/support/text.h"

namespace kiv::testing_support {

const Selector::Reader& EnglishReader();

inline OrdinalSet Words(std::initializer_list<const char*> words) {
  OrdinalSet set;
  for (const char* word : words) set.insert(word);
  return set;
}

// Splits at single blanks; the tests' turns hold no other white space.
inline std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    if (c == ' ') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

// Views of the words, as the marker's word lists hold them.
inline std::vector<std::string_view> Views(const std::vector<std::string>& words) {
  return {words.begin(), words.end()};
}

}  // namespace kiv::testing_support

#include "plan/selection/marks.h"
#include "plan/selection/word_forms.h"

namespace kiv::testing_support {

// A turn marked and lexed against a few tools, as the turn parser does it:
// the tools' terms, names and parameter words, the marks, and the tokens of
// every clause in one list.
struct MarkedTurn {
  OrdinalSet actions, objects, declared;
  Selector::Reader::Marks marks;
  std::vector<std::string> turn;
};

inline MarkedTurn Mark(const Selector::Reader& reader, const std::string& utterance,
                       const std::vector<ToolTerms>& tools) {
  MarkedTurn marked;
  OrdinalSet names, parameter_words, heads;
  for (const auto& tool : tools) {
    marked.actions.insert(tool.Does.begin(), tool.Does.end());
    marked.objects.insert(tool.To.begin(), tool.To.end());
    names.insert(Selector::Reader::Folded(tool.Name));
    for (const auto& need : tool.Needs) {
      names.insert(Selector::Reader::Folded(need));
      parameter_words.insert(Selector::Reader::Folded(need));
      const auto segments = WordForms::Segments(need);
      for (const auto& segment : segments) {
        if (!reader.IsClosedClass(segment)) parameter_words.insert(segment);
      }
      if (!segments.empty() && !reader.IsClosedClass(segments.back())) heads.insert(segments.back());
    }
  }
  marked.declared = marked.actions;
  marked.declared.insert(marked.objects.begin(), marked.objects.end());
  marked.marks = reader.MarkReferences(utterance, marked.objects, marked.declared, names, parameter_words, heads);
  std::vector<std::string> conjoined;
  for (const auto& clause : Selector::Reader::Lexed(marked.marks.Text, conjoined)) {
    marked.turn.insert(marked.turn.end(), clause.Tokens.begin(), clause.Tokens.end());
  }
  return marked;
}

inline ToolTerms Tool(const std::string& name, std::vector<std::string> does, std::vector<std::string> to,
                      std::vector<std::string> needs, std::vector<std::vector<std::string>> parts = {}) {
  ToolTerms tool;
  tool.Name = name;
  tool.Does = std::move(does);
  tool.To = std::move(to);
  tool.Needs = std::move(needs);
  tool.ToParts = std::move(parts);
  return tool;
}

}  // namespace kiv::testing_support
