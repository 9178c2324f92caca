/*
 * Guidance copies from one Selection the fields its outcome needs, picks a Remedy once in the
 * constructor, and never changes afterwards. Render picks one sentence in a fixed priority: a
 * pending confirmation, then a refusal, then the outcome word, then the deferred, doubted and
 * offered cases. Each private sentence builder reads only the copied fields. The static helpers
 * Spoken, Joined, JoinedSpoken and Many turn tool names and word lists into English lists and
 * plurals.
 */
#include "plan/selection/guidance.h"

#include <algorithm>

#include "plan/selection/word_forms.h"
#include "plan/support/text.h"

namespace kiv {
namespace {

// Puts one blank between words, with no comma or conjunction; an empty vector gives an empty
// string.
std::string JoinedWithBlanks(const std::vector<std::string>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined.push_back(' ');
    joined += words[i];
  }
  return joined;
}

// Skips empty words and words already present, so the list keeps first-seen order. The search is
// linear, so building a list of n words costs about n squared comparisons.
void AddOnce(std::vector<std::string>& list, std::string word) {
  if (word.empty() || std::find(list.begin(), list.end(), word) != list.end()) return;
  list.push_back(std::move(word));
}

// The first segments of the tools' names, without empty ones and repeats.
std::vector<std::string> FirstSegments(const std::vector<std::string>& tools) {
  std::vector<std::string> verbs;
  for (const std::string& tool : tools) {
    const std::vector<std::string> segments = WordForms::Segments(tool);
    if (!segments.empty()) AddOnce(verbs, segments.front());
  }
  return verbs;
}

}  // namespace

// The final return covers a value outside the five enumerators, such as an integer cast to Remedy.
std::string_view NameOf(Remedy remedy) {
  switch (remedy) {
    case Remedy::None: return "None";
    case Remedy::Supply: return "Supply";
    case Remedy::Choose: return "Choose";
    case Remedy::Rephrase: return "Rephrase";
    case Remedy::Defer: return "Defer";
  }
  return "None";
}

Guidance::Guidance(const Selection& answer)
    : Outcome(answer.Outcome()),
      IsHard(answer.IsHard()),
      Matched(answer.MatchedWords),
      MatchedAxis(answer.Axis),
      Unmatched(answer.OtherWords),
      action_words_(answer.ActionWords),
      object_words_(answer.ObjectWords),
      verb_word_(answer.VerbWord),
      confirm_(answer.Confirm),
      refused_(answer.Refused),
      doubted_thing_(answer.DoubtedThing),
      doubted_tools_(answer.DoubtedTools),
      slips_(answer.Slips) {
  // Tool stays empty for the other outcomes, so Render only names it on the resolved and
  // incomplete paths.
  if (Outcome == Resolved || Outcome == Incomplete) Tool = answer.Tool;
  // When a tool awaits confirmation and the outcome is not ambiguous, Candidates holds just that
  // tool, so callers find it in the same field.
  if (Outcome == Ambiguous)
    Candidates = answer.Candidates;
  else if (!answer.Confirm.empty())
    Candidates = {answer.Confirm};
  if (Outcome == Incomplete) Missing = answer.Missing;
  if (IsHard) {
    RelatedTools = answer.Related;
    RelatedMore = answer.RelatedMore;
  }
  // The doubt and offer fields are kept only for an unread outcome, so DoubtSentence and Offer
  // produce text only there.
  if (Outcome == Unread) {
    doubted_verb_ = answer.DoubtedVerb;
    offered_ = answer.Offered;
  }
  if (answer.GenericVerb) generic_verb_ = answer.VerbWord;

  // A pending confirmation is tested first, so it gives Choose even when the answer is also
  // refused. A refusal gives None whatever the outcome.
  if (!answer.Confirm.empty())
    Next = Remedy::Choose;
  else if (answer.Refused)
    Next = Remedy::None;
  else if (Outcome == Incomplete)
    Next = Remedy::Supply;
  else if (Outcome == Ambiguous)
    Next = Remedy::Choose;
  else if (Outcome == Unread)
    Next = answer.Deferred ? Remedy::Defer : Remedy::Rephrase;
  else
    Next = Remedy::None;
}

std::string Guidance::Spoken(std::string_view name, bool skip_first) {
  return WordForms::Spoken(name, skip_first);
}

// Example: {"a","b","c"} with "or" gives "a, b or c"; {"a","b"} gives "a or b"; one word comes
// back unchanged.
std::string Guidance::Joined(const std::vector<std::string>& words,
                             std::string_view conjunction) {
  if (words.empty()) return std::string();
  std::string joined = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (i + 1 < words.size()) {
      joined += ", ";
    } else {
      joined.push_back(' ');
      joined += conjunction;
      joined.push_back(' ');
    }
    joined += words[i];
  }
  return joined;
}

// Same list shape as Joined, but each name is spoken straight into the one result string instead
// of first building a vector of spoken names.
std::string Guidance::JoinedSpoken(const std::vector<std::string>& names, std::string_view conjunction) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Index 0 gets no separator, middle items get ", ", and the last item gets the conjunction
    // with a blank on each side.
    if (i > 0 && i + 1 < names.size()) {
      joined += ", ";
    } else if (i > 0) {
      joined.push_back(' ');
      joined += conjunction;
      joined.push_back(' ');
    }
    WordForms::AppendSpoken(joined, names[i]);
  }
  return joined;
}

std::string Guidance::Many(std::string_view phrase) {
  if (phrase.empty()) return std::string();
  const std::size_t blank = phrase.rfind(' ');
  // The cut falls just after the last blank. For "order line" the blank is at 5, so the cut is 6:
  // "order " is kept and only "line" is made singular, then plural. A phrase with no blank is
  // pluralised whole.
  const std::size_t cut = blank == std::string_view::npos ? 0 : blank + 1;
  return std::string(phrase.substr(0, cut)) +
         WordForms::Plural(WordForms::Singular(phrase.substr(cut)));
}

// The order of these tests decides which sentence wins. A confirmation or refusal overrides any
// outcome, and the defer and doubt branches are reached only when no earlier outcome word matched.
std::string Guidance::Render() const {
  if (!confirm_.empty()) return ConfirmSentence();
  if (refused_) return "All right, I won't do that.";
  if (Outcome == Resolved) return "I can do that with " + Tool + ".";
  if (Outcome == Incomplete)
    return "I can " + Spoken(Tool) + " -- I need the " + JoinedSpoken(Missing, "and") + ".";
  if (Outcome == Ambiguous) return AmbiguitySentence();
  if (Outcome == UnmetObject) return UnmetObjectSentence();
  if (Outcome == UnmetAction) return UnmetActionSentence();
  if (Next == Remedy::Defer) {
    if (!doubted_verb_.empty()) return UnmetDoubtClause() + ", so I can't help with that here.";
    return "I can't help with that here." + Offer();
  }
  if (!doubted_verb_.empty()) return DoubtSentence();
  const std::string offer = Offer();
  // Offer returns its text with a leading blank, or an empty string, so it is appended directly.
  if (!offer.empty()) return "I didn't recognise anything in that." + offer + " Which do you mean?";
  return "I didn't recognise anything in that, and nothing here can be asked for.";
}

std::string Guidance::ConfirmSentence() const {
  const std::string question = "Do you mean to " + Spoken(confirm_) + "?";
  std::vector<std::string> readings;
  // Each slip has the form "typed -> read". Only a slip that splits into exactly two parts becomes
  // a reading, e.g. "invioce -> invoice" gives "\"invioce\" as \"invoice\"".
  for (const std::string& slip : slips_) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // start advances by 4, the length of " -> ", so the next search begins just after the arrow.
    for (std::size_t at; (at = slip.find(" -> ", start)) != std::string::npos; start = at + 4)
      parts.push_back(slip.substr(start, at - start));
    parts.push_back(slip.substr(start));
    if (parts.size() == 2) readings.push_back("\"" + parts[0] + "\" as \"" + parts[1] + "\"");
  }
  if (!readings.empty()) return question + " I read " + Joined(readings, "and") + ".";
  // thing is the confirmed tool's name without its first segment. The four endings below choose
  // between it and the generic verb according to which of the two is empty.
  const std::string thing = Spoken(confirm_, true);
  if (generic_verb_.empty() && thing.empty())
    return question + " It changes something, and you did not say to.";
  if (generic_verb_.empty())
    return question + " You named the " + thing + " but not what to do with it, and that changes it.";
  if (thing.empty())
    return question + " \"" + generic_verb_ + "\" does not say what to do, and that changes it.";
  return question + " \"" + generic_verb_ + "\" does not say what to do with the " + thing +
         ", and that changes it.";
}

std::string Guidance::AmbiguitySentence() const {
  const std::string question = "Do you mean " + JoinedSpoken(Candidates, "or") + "?";
  // Exactly two candidates read "both"; any other count reads "each of them".
  const std::string ending = Candidates.size() == 2 ? "both." : "each of them.";
  if (Matched.empty()) return question + " What you said fits " + ending;
  return question + " \"" + ToLowerInvariant(JoinedWithBlanks(Matched)) + "\" fits " + ending;
}

std::string Guidance::FurtherRelated() const {
  // Example: RelatedMore 1 gives " 1 more related tool is not listed."; 3 gives " 3 more related
  // tools are not listed.".
  if (RelatedMore == 0) return std::string();
  return Concat({" ", std::to_string(RelatedMore),
                 RelatedMore == 1 ? " more related tool is" : " more related tools are",
                 " not listed."});
}

std::string Guidance::UnmetObjectSentence() const {
  // The verb is the first action word in lower case. Each related tool becomes a plural object
  // phrase without its first segment, with repeats dropped.
  const std::string verb =
      action_words_.empty() ? std::string() : ToLowerInvariant(action_words_.front());
  std::vector<std::string> objects;
  for (const std::string& tool : RelatedTools) AddOnce(objects, Many(Spoken(tool, true)));
  const std::string thing =
      Unmatched.empty() ? "that" : "the " + ToLowerInvariant(JoinedWithBlanks(Unmatched));
  // With no verb or no object phrase, a generic sentence is used instead of listing what can be
  // done.
  if (verb.empty() || objects.empty())
    return "Nothing here can do that to " + thing + "." + FurtherRelated();
  return "I can " + verb + " " + Joined(objects, "and") + ", but nothing here can " + verb + " " +
         thing + "." + FurtherRelated();
}

std::string Guidance::UnmetActionSentence() const {
  const std::string thing =
      object_words_.empty() ? "that" : Many(ToLowerInvariant(object_words_.front()));
  // The related tools' first name segments serve as the verbs this place can apply to the object.
  const std::vector<std::string> verbs = FirstSegments(RelatedTools);
  // When the match axis is "both", the first action word is named as the thing asked; otherwise
  // the reader's verb word is used.
  const std::string asked =
      MatchedAxis == "both" && !action_words_.empty() ? action_words_.front() : verb_word_;
  const std::string tail = asked.empty()
                               ? ", but not what was asked of them."
                               : ", but nothing here can " + ToLowerInvariant(asked) + " them.";
  if (verbs.empty()) return "Nothing here can do that to " + thing + "." + FurtherRelated();
  return "I can " + Joined(verbs, "or") + " " + thing + tail + FurtherRelated();
}

std::string Guidance::DoubtedHead() const {
  // The head is the doubted thing up to its first blank, or the whole thing when it has no blank.
  const std::size_t blank = doubted_thing_.find(' ');
  return blank == std::string::npos ? doubted_thing_ : doubted_thing_.substr(0, blank);
}

std::string Guidance::UnmetDoubtClause() const {
  return "Nothing here can " + ToLowerInvariant(doubted_verb_) + " " + Many(DoubtedHead());
}

std::string Guidance::DoubtSentence() const {
  const std::vector<std::string> verbs = FirstSegments(doubted_tools_);
  // The sentence offers the reading that verb plus thing is itself a name. The verbs of the
  // doubted tools, when there are any, are then listed as actions on the plural head.
  const std::string body = UnmetDoubtClause() + ". If \"" + ToLowerInvariant(doubted_verb_) +
                           " " + doubted_thing_ + "\" is what the " + DoubtedHead() +
                           " is called, say what to do with it";
  if (verbs.empty()) return body + ".";
  return body + ": I can " + Joined(verbs, "or") + " " + Many(DoubtedHead()) + ".";
}

std::string Guidance::Offer() const {
  std::vector<std::string> names;
  // At most RelatedCap names are spoken, and names that speak as empty are dropped.
  const std::size_t shown = std::min<std::size_t>(offered_.size(), RelatedCap);
  for (std::size_t i = 0; i < shown; ++i) {
    std::string spoken = Spoken(offered_[i]);
    if (!spoken.empty()) names.push_back(std::move(spoken));
  }
  if (names.empty()) return std::string();
  // When everything offered fits within the cap, the names are joined with "or". Otherwise they
  // are comma-listed and the rest are counted: 10 offered with a cap of 8 gives ", and 2 more.".
  if (offered_.size() <= static_cast<std::size_t>(RelatedCap))
    return " I can " + Joined(names, "or") + ".";
  std::string listed;
  for (const std::string& name : names) {
    if (!listed.empty()) listed += ", ";
    listed += name;
  }
  return Concat({" I can ", listed, ", and ", std::to_string(offered_.size() - RelatedCap),
                 " more."});
}

}  // namespace kiv
