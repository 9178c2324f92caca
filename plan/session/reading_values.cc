// Values from results and context: a missing parameter filled from the
// results a listing call returned (picked by an ordinal in the turn) or from
// the values the session holds. Whether a held value fits a needed parameter
// is decided by the parameter names alone (Same): the last name segment is
// the kind of value, the segment before it the thing it belongs to.
#include <algorithm>

#include "plan/selection/forms_memo.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {
namespace {

// Builds a source for every current argument: the source recorded in Sources when there is one,
// else "turn". Because it walks Arguments, Sources entries for names that are not arguments are
// dropped.
OrdinalMap<std::string> SourcesOf(const Selection& answer) {
  OrdinalMap<std::string> sources;
  for (const auto& [name, value] : answer.Arguments) {
    const auto recorded = answer.Sources.find(name);
    sources.emplace(name, recorded != answer.Sources.end() ? recorded->second : "turn");
  }
  return sources;
}

// Rebuilds through Answer so that Missing is worked out again from the row's Needs against the
// enlarged held map. Rewrites and Verbal are copied back because Answer leaves them at a new
// selection's defaults. The question is not set here.
Selection Reanswered(const ToolTerms& row, const OrdinalMap<std::string>& held,
                     const OrdinalMap<std::string>& sources, const Selection& answer) {
  Selection remade = Answer(row, held, sources, answer.DecidedBy);
  remade.Rewrites = answer.Rewrites;
  remade.Verbal = answer.Verbal;
  return remade;
}

}  // namespace

// The last segment of the name; a name that yields no segments has the kind "".
std::string Reading::Kind(std::string_view parameter) {
  const std::vector<std::string> segments = WordForms::Segments(parameter);
  return segments.empty() ? "" : segments.back();
}

// The singular of the segment before the kind. A one-segment name borrows the singular of its
// tool's named head, and gets "" when there is no tool.
std::string Reading::Thing(const std::vector<std::string>& segments, const ToolTerms* tool) {
  if (segments.size() >= 2) return WordForms::Singular(segments[segments.size() - 2]);
  if (tool == nullptr) return "";
  return WordForms::Singular(Selector::Reader::NamedHead(*tool));
}

// A kind counts as generic when it is one of the reader's scope words, type words or identities.
bool Reading::Generic(std::string_view kind) const {
  return Selector::In(reader_->ScopeWords, kind) || Selector::In(reader_->TypeWords, kind) ||
         Selector::In(reader_->Identities, kind);
}

// A parameter is free text unless its segments are scope segments, it is a date parameter, or its
// kind is an identity or one of the host's named things.
bool Reading::FreeText(std::string_view parameter) const {
  // The name's segments, from the forms memo in force when there is one:
  // a reply may ask this of thousands of parameters.
  std::vector<std::string> scratch;
  const std::vector<std::string>& segments = reading::SegmentsOf(*reader_, parameter, scratch);
  if (reader_->IsScopeSegments(segments) || reader_->IsDateParameter(parameter)) return false;
  const std::string_view kind = segments.empty() ? std::string_view() : std::string_view(segments.back());
  return !Selector::In(reader_->Identities, kind) && !Selector::In(host_->ParameterKinds().NamedThings(), kind);
}

// The checks run in order. An empty held name never fits. Dates fit only when the names are
// exactly equal and the tools are the same. Otherwise the kinds must be equal. Two one-segment
// names with a non-generic kind fit by kind alone, except that free text fits only within the same
// tool. Every other pair needs equal, non-empty things.
bool Reading::Same(std::string_view need, const ToolTerms& tool, std::string_view held,
                   const ToolTerms* owner) const {
  if (held.empty()) return false;
  // When the owner is unknown, the tools never count as the same.
  const bool same_tool = owner != nullptr && owner->Name == tool.Name;
  if (reader_->IsDateParameter(need) || reader_->IsDateParameter(held)) return need == held && same_tool;
  const std::vector<std::string> needs = WordForms::Segments(need);
  const std::vector<std::string> helds = WordForms::Segments(held);
  if (needs.empty() || helds.empty() || needs.back() != helds.back()) return false;
  if (needs.size() == 1 && helds.size() == 1 && !Generic(needs.back()))
    return !FreeText(need) || same_tool;
  const std::string thing = Thing(needs, &tool);
  return !thing.empty() && thing == Thing(helds, owner);
}

// Indexes each value under the keys that First looks up, so no pairwise Same call is needed.
// Because emplace never replaces an entry, each key keeps the lowest index it was given.
Reading::HeldValues::HeldValues(const Reading& reading, const Turn& turn,
                                const std::vector<ContextValue>& values)
    : reading_(reading), values_(values) {
  // The cases of Same, from the held value's side; emplace keeps a key's
  // first value.
  for (std::size_t at = 0; at < values.size(); ++at) {
    const ContextValue& value = values[at];
    if (value.Parameter.empty()) continue;
    const ToolTerms* owner = turn.Row(value.Tool);
    // A date is keyed by its exact name and its owner tool, so a date whose tool is not in the
    // turn can never be found.
    if (reading.reader_->IsDateParameter(value.Parameter)) {
      if (owner != nullptr) dates_.emplace(Key{value.Parameter, owner->Name}, at);
      continue;
    }
    const std::vector<std::string> helds = WordForms::Segments(value.Parameter);
    if (helds.empty()) continue;
    const std::string& kind = helds.back();
    // One-segment names are also indexed by kind alone, and by kind and tool, for the one-segment
    // case of Same.
    if (helds.size() == 1) {
      bare_kinds_.emplace(kind, at);
      if (owner != nullptr) bare_owned_.emplace(Key{kind, owner->Name}, at);
    }
    std::string thing = Thing(helds, owner);
    if (thing.empty()) continue;
    // Only names of two or more segments go here, so a one-segment need is matched by thing only
    // against longer names, as Same does.
    if (helds.size() > 1) compound_things_.emplace(Key{kind, thing}, at);
    things_.emplace(Key{kind, std::move(thing)}, at);
  }
}

// Gives the lowest-indexed held value that fits the need, or null when none fits. The result
// points into values_.
const ContextValue* Reading::HeldValues::First(std::string_view need, const ToolTerms& tool) const {
  // kNone is the largest size_t, so std::min with it always yields any real index; for example,
  // min(kNone, 4) is 4.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const auto at = [](const auto& firsts, const auto& key) {
    const auto found = firsts.find(key);
    return found == firsts.end() ? kNone : found->second;
  };
  std::size_t first = kNone;
  if (reading_.reader_->IsDateParameter(need)) {
    first = at(dates_, Key{std::string(need), tool.Name});
  } else if (const std::vector<std::string> needs = WordForms::Segments(need); !needs.empty()) {
    const std::string& kind = needs.back();
    const std::string thing = Thing(needs, &tool);
    if (needs.size() == 1 && !reading_.Generic(kind)) {
      // A one-segment name against another: by kind, within the tool for
      // free text; against a longer name: by thing.
      first = reading_.FreeText(need) ? at(bare_owned_, Key{kind, tool.Name}) : at(bare_kinds_, kind);
      // Of a bare match and a compound match, the lower index wins.
      if (!thing.empty()) first = std::min(first, at(compound_things_, Key{kind, thing}));
    } else if (!thing.empty()) {
      first = at(things_, Key{kind, thing});
    }
  }
  return first == kNone ? nullptr : &values_[first];
}

// Fills one missing parameter from the results of the last reported call, picked by an ordinal in
// the utterance. Any failed check returns the answer unchanged.
Selection Reading::FromResults(const Turn& turn, std::string_view utterance, Selection answer,
                               const SessionContext* context) const {
  if (answer.Tool.empty() || answer.Missing.empty() || context == nullptr || context->Returned.empty() ||
      context->ReturnedBy.empty())
    return answer;
  const ToolTerms* row = turn.Row(answer.Tool);
  const ToolTerms* lister = turn.Row(context->ReturnedBy);
  if (row == nullptr || lister == nullptr) return answer;
  // When the lister's singular head is a scope word, the target is the first missing parameter
  // whose kind is a scope word. Otherwise it is the first whose kind is an identity and whose
  // thing equals that head.
  const std::string listed = WordForms::Singular(Selector::Reader::NamedHead(*lister));
  const bool scoped = Selector::In(reader_->ScopeWords, listed);

  std::string target;
  for (const std::string& missing : answer.Missing) {
    const std::string kind = Kind(missing);
    const bool fits = scoped ? Selector::In(reader_->ScopeWords, kind)
                             : Selector::In(reader_->Identities, kind) &&
                                   Thing(WordForms::Segments(missing), row) == listed;
    if (fits) {
      target = missing;
      break;
    }
  }
  if (target.empty()) return answer;

  const std::vector<std::string> tokens = Tokens(utterance);
  const std::string phrase = Listed(*lister);
  // Listed joins name segments with blanks; its words are those pieces.
  std::vector<std::string> listed_words;
  // find returns npos for the last piece; min clamps it to the size, and at becomes size + 1,
  // which ends the loop. Doubled blanks give empty pieces, and these are skipped.
  for (std::size_t at = 0; at <= phrase.size();) {
    const std::size_t end = std::min(phrase.find(' ', at), phrase.size());
    if (end > at) listed_words.emplace_back(phrase.substr(at, end - at));
    at = end + 1;
  }
  int found = -1;
  // Starts at 1 because an ordinal counts only after "the". It must be followed by nothing, "one",
  // a singular listed word or a closed-class word; the first such ordinal wins.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (!Selector::In(Selector::Ordinals, tokens[i]) || tokens[i - 1] != "the") continue;
    const std::string next = i + 1 < tokens.size() ? tokens[i + 1] : "";
    const bool fits = next.empty() || next == "one" || Selector::In(listed_words, WordForms::Singular(next)) ||
                      reader_->IsClosedClass(next);
    if (fits) {
      found = static_cast<int>(i);
      break;
    }
  }
  if (found < 0) return answer;

  const std::string& ordinal = tokens[found];
  const int count = static_cast<int>(context->Returned.size());
  int index = -1;
  // "last" and "latter" pick the final result and "former" the first. Any other ordinal picks its
  // place among the first ten Ordinals. For instance, place 2 selects Returned[2], and with only
  // two results it is out of range and the answer is kept.
  if (ordinal == "last" || ordinal == "latter") {
    index = count - 1;
  } else if (ordinal == "former") {
    index = 0;
  } else {
    for (int place = 0; place < 10; ++place)
      if (Selector::Ordinals[place] == ordinal) index = place;
  }
  if (index < 0 || index >= count) return answer;

  OrdinalMap<std::string> held = answer.Arguments;
  OrdinalMap<std::string> sources = SourcesOf(answer);
  // The chosen result replaces the target, and its source is recorded as "result".
  held.insert_or_assign(target, context->Returned[index]);
  sources.insert_or_assign(target, "result");
  return Reanswered(*row, held, sources, answer);
}

// Fills each missing parameter for which the session holds a fitting value, with the source
// "context". A parameter with no such value stays missing.
Selection Reading::FromContext(const Turn& turn, Selection answer, const SessionContext* context) const {
  if (answer.Tool.empty() || answer.Missing.empty() || context == nullptr || context->Values.empty())
    return answer;
  const ToolTerms* row = turn.Row(answer.Tool);
  if (row == nullptr) return answer;
  // The values the context holds for the missing parameters, found before
  // the answer's arguments and sources are copied to take them.
  const HeldValues values(*this, turn, context->Values);
  // Pointers into answer.Missing stay valid because answer is not changed before Reanswered
  // rebuilds it.
  std::vector<std::pair<const std::string*, const ContextValue*>> found;
  for (const std::string& missing : answer.Missing)
    if (const ContextValue* value = values.First(missing, *row)) found.emplace_back(&missing, value);
  if (found.empty()) return answer;
  OrdinalMap<std::string> held = answer.Arguments;
  OrdinalMap<std::string> sources = SourcesOf(answer);
  for (const auto& [missing, value] : found) {
    held.insert_or_assign(*missing, value->Value);
    sources.insert_or_assign(*missing, "context");
  }
  return Reanswered(*row, held, sources, answer);
}

}  // namespace Session
}  // namespace kiv
