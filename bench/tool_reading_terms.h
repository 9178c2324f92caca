// The word sets the turn parser prepares for one tool, shared by the
// benchmarks that read turns against a ten-parameter tool.
#pragma once

#include <string>
#include <utility>

#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {

// Collects, once per tool, the word sets a turn is read against, so that the benchmarks do not
// rebuild them on every reading.
struct ToolReadingTerms {
  // Declared first so it is bound before the constructor body, which asks it which segments are
  // closed-class.
  const Selector::Reader& reader = *HostVocabulary::Shared().Reader();
  ToolTerms tool;
  OrdinalSet actions, objects, declared, names, parameter_words, heads;

  explicit ToolReadingTerms(ToolTerms read) : tool(std::move(read)) {
    actions.insert(tool.Does.begin(), tool.Does.end());
    objects.insert(tool.To.begin(), tool.To.end());
    // The union of actions and objects, taken only after both are filled.
    declared = actions;
    declared.insert(objects.begin(), objects.end());
    names.insert(Selector::Reader::Folded(tool.Name));
    for (const auto& need : tool.Needs) {
      // Each need counts both as a name and as a parameter word, in folded form.
      const std::string folded = Selector::Reader::Folded(need);
      names.insert(folded);
      parameter_words.insert(folded);
      const auto segments = WordForms::Segments(need);
      for (const auto& segment : segments) {
        if (!reader.IsClosedClass(segment)) parameter_words.insert(segment);
      }
      // Only the last segment of a need can be a head, and only when it is not closed-class.
      if (!segments.empty() && !reader.IsClosedClass(segments.back())) heads.insert(segments.back());
    }
  }
};

}  // namespace kiv
