// What the user is told about one answer: the outcome word, whether the turn
// is a hard miss, the words that matched and those that did not, the tools
// to choose from, the values still needed, related tools, the next remedy,
// and one English reply sentence (Render).
//
// Every sentence is built by fixed templates from the selection's own words
// and the tool and parameter names, spoken as their segments joined with
// blanks. A Guidance is built from a selection on demand and never changes;
// it copies what it reads, so later edits of the selection do not show.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/selection.h"

namespace kiv {

// The next thing the user should do; written by name.
enum class Remedy { None = 0, Supply = 1, Choose = 2, Rephrase = 3, Defer = 4 };

// "None", "Supply", "Choose", "Rephrase", "Defer".
std::string_view NameOf(Remedy remedy);

class Guidance {
 public:
  static constexpr std::string_view Resolved = "resolved";
  static constexpr std::string_view Incomplete = "incomplete";
  static constexpr std::string_view Ambiguous = "ambiguous";
  static constexpr std::string_view UnmetObject = "unmet_object";
  static constexpr std::string_view UnmetAction = "unmet_action";
  static constexpr std::string_view Unread = "unread";
  // The outcome words in the order the outcome rules test them.
  static constexpr std::array<std::string_view, 6> Outcomes = {
      Resolved, Incomplete, Ambiguous, UnmetObject, UnmetAction, Unread};
  // The most related or offered tools named in a sentence or kept in
  // Selection::Related.
  static constexpr int RelatedCap = 8;

  explicit Guidance(const Selection& answer);

  std::string Outcome;
  bool IsHard = false;
  // The tool when the outcome is resolved or incomplete.
  std::string Tool;
  std::vector<std::string> Matched;
  std::string MatchedAxis;
  std::vector<std::string> Unmatched;
  // The candidates when ambiguous; else the tool awaiting confirmation.
  std::vector<std::string> Candidates;
  // The missing parameters when incomplete.
  std::vector<std::string> Missing;
  // Related tools, for a hard miss only.
  std::vector<std::string> RelatedTools;
  int RelatedMore = 0;
  Remedy Next = Remedy::None;

  // The reply sentence.
  std::string Render() const;

  // The name's segments joined with blanks; with skip_first, without the
  // first segment.
  static std::string Spoken(std::string_view name, bool skip_first = false);
  // "" for none; the word for one; "a, b and c" for more (no comma before the
  // conjunction).
  static std::string Joined(const std::vector<std::string>& words, std::string_view conjunction);
  // Joined of the names spoken, made without a list of them.
  static std::string JoinedSpoken(const std::vector<std::string>& names, std::string_view conjunction);
  // The plural of the phrase's last word (made singular, then plural):
  // "order line" -> "order lines"; "" unchanged.
  static std::string Many(std::string_view phrase);

 private:
  std::string ConfirmSentence() const;
  std::string AmbiguitySentence() const;
  std::string UnmetObjectSentence() const;
  std::string UnmetActionSentence() const;
  std::string UnmetDoubtClause() const;
  std::string DoubtSentence() const;
  std::string Offer() const;
  std::string FurtherRelated() const;
  std::string DoubtedHead() const;

  std::vector<std::string> action_words_;
  std::vector<std::string> object_words_;
  std::string verb_word_;
  std::string confirm_;
  bool refused_ = false;
  std::string doubted_verb_;
  std::string doubted_thing_;
  std::vector<std::string> doubted_tools_;
  std::string generic_verb_;
  std::vector<std::string> slips_;
  std::vector<std::string> offered_;
};

}  // namespace kiv
