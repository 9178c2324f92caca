// Replies to the answer left open: a cancellation, a yes or no to a held
// write, the choice of one of several tools, the missing values of one tool,
// a pick among offered values, and the resumption of the pending call once a
// value for another tool's offer is picked. Each reply is a new answer
// decided by "reply", or nothing when the turn is no reply of that kind.
#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "plan/selection/normaliser.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {
namespace {

constexpr std::string_view kTrim = ".,;:!?\"'()[]";

std::vector<std::string> Parts(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
  }
  return parts;
}

std::string Trimmed(std::string_view word) {
  const std::size_t first = word.find_first_not_of(kTrim);
  if (first == std::string_view::npos) return "";
  return std::string(word.substr(first, word.find_last_not_of(kTrim) - first + 1));
}

std::vector<std::string> ToolsOf(const Selection& selection) {
  if (!selection.Tool.empty()) return {selection.Tool};
  return selection.Candidates;
}

// The parameters a reply's loose values fill, in order: each value takes the
// first one left, or a pair of values the first scope and the first other
// one left, which leave under every place their names stand. Whether each
// is a scope is asked once, and the first left of each kind is found from
// where it was last found, as a reply may give thousands of values.
class OpenTargets {
 public:
  OpenTargets(const std::vector<std::string>& targets, const std::function<bool(const std::string&)>& scope)
      : targets_(targets), gone_(targets.size(), false), left_(targets.size()) {
    scope_.reserve(targets.size());
    for (std::size_t at = 0; at < targets.size(); ++at) {
      scope_.push_back(scope(targets[at]));
      places_[targets[at]].push_back(at);
    }
  }

  bool Empty() const { return left_ == 0; }

  // The first target left that is a scope (or that is not), or null.
  const std::string* First(bool scope) {
    std::size_t& at = first_[scope ? 1 : 0];
    while (at < targets_.size() && (gone_[at] || scope_[at] != scope)) ++at;
    return at < targets_.size() ? &targets_[at] : nullptr;
  }

  // The first target left, taken; there must be one.
  const std::string& TakeFront() {
    while (gone_[front_]) ++front_;
    gone_[front_] = true;
    --left_;
    return targets_[front_];
  }

  // Every place of the name taken.
  void TakeAll(std::string_view name) {
    for (const std::size_t at : places_[name]) {
      if (gone_[at]) continue;
      gone_[at] = true;
      --left_;
    }
  }

 private:
  const std::vector<std::string>& targets_;
  std::vector<bool> scope_;
  std::vector<bool> gone_;
  std::unordered_map<std::string_view, std::vector<std::size_t>, WordHash> places_;
  std::size_t left_;
  std::size_t front_ = 0;
  std::size_t first_[2] = {0, 0};
};

OrdinalMap<std::string> SourcesAll(const OrdinalMap<std::string>& values, std::string_view source) {
  OrdinalMap<std::string> sources;
  for (const auto& [name, value] : values) sources.emplace(name, std::string(source));
  return sources;
}

}  // namespace

bool Reading::Cancels(std::string_view utterance) const {
  constexpr std::size_t kMostTokens = 4;
  // A long turn is told from a head of it.
  if (utterance.size() > 256) {
    const std::optional<std::vector<std::string>> head = HeadTokens(utterance, 128);
    if (head && head->size() > kMostTokens) return false;
  }
  const std::vector<std::string> tokens = Tokens(utterance);
  if (tokens.empty() || tokens.size() > kMostTokens) return false;
  const VocabularyHarness& harness = host_->Harness();
  bool cancelling = false;
  for (const std::string& token : tokens) {
    const bool cancels = Selector::In(harness.Cancelling(), token);
    cancelling = cancelling || cancels;
    if (!cancels && !Selector::In(harness.Choosing(), token) && !Selector::In(harness.Closing(), token) &&
        token != "it" && token != "that" && token != "you")
      return false;
  }
  return cancelling;
}

std::optional<Selection> Reading::Confirmed(const Turn& turn, std::string_view utterance, const Selection& pending,
                                            const SessionContext& context) const {
  const ToolTerms* row = turn.VisibleRow(pending.Confirm);
  if (row == nullptr) return std::nullopt;
  const std::vector<std::string> tokens = Tokens(utterance);
  const VocabularyHarness& harness = host_->Harness();
  const auto only = [&](const std::vector<std::string>& list) {
    if (tokens.empty() || tokens.size() > 3) return false;
    bool any = false;
    for (const std::string& token : tokens) {
      const bool in = Selector::In(list, token);
      any = any || in;
      if (!in && !Selector::In(harness.Courtesy(), token)) return false;
    }
    return any;
  };
  if (only(harness.No())) {
    Selection refused;
    refused.Refused = true;
    return refused;
  }
  std::vector<std::string> words;
  for (const std::string& token : tokens)
    if (!Selector::In(harness.Courtesy(), token)) words.push_back(token);
  const std::vector<std::string> segments = WordForms::Segments(row->Name);
  const auto run = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& word : list) joined += word;
    return joined;
  };
  const bool names_tool = !words.empty() && (words == segments || run(words) == run(segments));
  if (!only(harness.Yes()) && !names_tool) return std::nullopt;
  OrdinalMap<std::string> values;
  if (!context.PendingTurn.empty()) {
    std::vector<std::string> loose;
    values = ValuesFor(turn, context.PendingTurn, *row, loose);
  }
  Selection answer = Answer(*row, values, SourcesAll(values, "turn"), "reply");
  answer.Rewrites = pending.Rewrites;
  return answer;
}

bool Reading::Anew(const Selection& fresh, const Selection& pending) {
  if (!fresh.Verbal) return false;
  const std::vector<std::string> tools = ToolsOf(fresh);
  if (tools.empty()) return false;
  const std::vector<std::string> pending_tools = ToolsOf(pending);
  return std::ranges::none_of(tools, [&](const std::string& tool) { return Selector::In(pending_tools, tool); });
}

std::optional<Selection> Reading::Reply(const Turn& turn, std::string_view utterance, const Selection& pending,
                                        const SessionContext& context) const {
  if (context.Pending.get() != &pending) return ReplyOnce(turn, utterance, pending, context);
  const std::string text(utterance);
  const auto [first, last] = turn.Replies.equal_range(text);
  for (auto it = first; it != last; ++it) {
    const Turn::ReplyRead& read = it->second;
    if (read.Pending.get() == &pending && read.PendingTurn == context.PendingTurn && read.Offered == context.Offered &&
        read.OfferedFor == context.OfferedFor && read.OfferedTool == context.OfferedTool)
      return read.Reply;
  }
  std::optional<Selection> reply = ReplyOnce(turn, utterance, pending, context);
  turn.Replies.emplace(text, Turn::ReplyRead{context.Pending, context.PendingTurn, context.Offered,
                                             context.OfferedFor, context.OfferedTool, reply});
  return reply;
}

std::optional<Selection> Reading::ReplyOnce(const Turn& turn, std::string_view utterance, const Selection& pending,
                                            const SessionContext& context) const {
  if (pending.Candidates.size() > 1) {
    std::vector<std::string> choices;
    for (const std::string& candidate : pending.Candidates)
      if (turn.VisibleNames.contains(candidate)) choices.push_back(candidate);
    std::string chosen = Picked(utterance, choices);
    OrdinalMap<std::string> arguments;
    std::optional<OrdinalMap<std::string>> from_pending;
    if (chosen.empty()) {
      int fitting = 0;
      std::string fit;
      OrdinalMap<std::string> fit_arguments;
      OrdinalMap<std::string> fit_pending;
      // What the reply, and the pending turn, give each choice: each read
      // once for all of them.
      std::vector<const ToolTerms*> rows;
      for (const std::string& choice : choices) rows.push_back(turn.VisibleRow(choice));
      // A choice needs of its loose values only those that fill its open
      // parameters, and whether there are more.
      std::vector<Selector::Reader::ToolValues> replied =
          reader_->ValuesForEach(turn.Table, utterance, turn.Visible, rows, true);
      std::vector<Selector::Reader::ToolValues> pended;
      if (!context.PendingTurn.empty())
        pended = reader_->ValuesForEach(turn.Table, context.PendingTurn, turn.Visible, rows, true);
      for (std::size_t c = 0; c < choices.size(); ++c) {
        const std::string& choice = choices[c];
        const ToolTerms* row = rows[c];
        if (row == nullptr) continue;
        std::vector<std::string>& loose = replied[c].loose;
        OrdinalMap<std::string> values = std::move(replied[c].values);
        OrdinalMap<std::string> earlier;
        if (!context.PendingTurn.empty()) earlier = std::move(pended[c].values);
        std::vector<std::string> unfilled;
        for (const std::string& need : row->Needs)
          if (!values.contains(need) && !earlier.contains(need)) unfilled.push_back(need);
        if (values.empty() && loose.empty()) continue;
        if (loose.size() < unfilled.size()) continue;
        ++fitting;
        fit = choice;
        for (std::size_t i = 0; i < unfilled.size() && i < loose.size(); ++i) values.emplace(unfilled[i], loose[i]);
        fit_arguments = std::move(values);
        fit_pending = std::move(earlier);
      }
      if (fitting == 1) {
        chosen = fit;
        arguments = std::move(fit_arguments);
        from_pending = std::move(fit_pending);
      }
    }
    if (chosen.empty()) {
      // A turn reads its tools as a set: when the choices are every tool
      // the turn sees, the turn itself reads among them, with the readings
      // it has made.
      const std::unordered_set<std::string_view, WordHash> distinct(choices.begin(), choices.end());
      std::optional<Turn> own;
      const Turn& among = distinct.size() == turn.VisibleNames.size()
                              ? turn
                              : own.emplace(turn.Table, choices, turn.Agent, *reader_);
      const Selection heard = Heard(among, utterance, nullptr);
      if (heard.Tool.empty()) return std::nullopt;
      chosen = heard.Tool;
      arguments = heard.Arguments;
    }
    const ToolTerms* row = turn.VisibleRow(chosen);
    if (row == nullptr) return std::nullopt;
    OrdinalMap<std::string> sources = SourcesAll(arguments, "reply");
    if (!context.PendingTurn.empty()) {
      if (!from_pending) {
        std::vector<std::string> unused;
        from_pending = ValuesFor(turn, context.PendingTurn, *row, unused);
      }
      for (const auto& [name, value] : *from_pending)
        if (arguments.emplace(name, value).second) sources.insert_or_assign(name, "turn");
    }
    return Answer(*row, arguments, sources, "reply");
  }

  const ToolTerms* row = turn.VisibleRow(pending.Tool);
  if (row == nullptr) return std::nullopt;
  OrdinalMap<std::string> held = pending.Arguments;
  OrdinalMap<std::string> sources;
  for (const auto& [name, value] : held) {
    const auto recorded = pending.Sources.find(name);
    sources.emplace(name, recorded != pending.Sources.end() ? recorded->second : "turn");
  }
  std::vector<std::string> loose;
  const OrdinalMap<std::string> values = ValuesFor(turn, utterance, *row, loose);
  for (const auto& [name, value] : values) {
    held.insert_or_assign(name, value);
    sources.insert_or_assign(name, "reply");
  }
  const int read = static_cast<int>(values.size());
  std::vector<std::string> open;
  for (const std::string& need : row->Needs)
    if (!held.contains(need)) open.push_back(need);
  const std::vector<std::string> parts = Parts(utterance);
  const auto answered = [&](const std::string& parameter, std::string value) {
    held.insert_or_assign(parameter, std::move(value));
    sources.insert_or_assign(parameter, "reply");
    return Answer(*row, held, sources, "reply");
  };

  if (read == 0 && open.size() == 1 && FreeText(open[0]) && parts.size() > 2 && !AboutTheQuestion(utterance))
    return answered(open[0], std::string(TrimWhiteSpace(utterance)));

  if (read == 0 && loose.empty() && parts.size() <= 3) {
    std::vector<std::string> typed;
    for (const std::string& parameter : open)
      if (Selector::In(reader_->TypeWords, Kind(parameter))) typed.push_back(parameter);
    if (typed.size() == 1) {
      std::vector<std::string> open_parts;
      for (const std::string& part : parts)
        if (!reader_->IsClosedClass(Normaliser::Folded(part))) open_parts.push_back(part);
      if (open_parts.size() == 1) return answered(typed[0], open_parts[0]);
    }
  }

  if (read == 0 && loose.empty() && !context.Offered.empty() && !open.empty() &&
      (context.OfferedFor.empty() || context.OfferedTool == row->Name)) {
    const std::string target = Selector::In(open, context.OfferedFor) ? context.OfferedFor : open[0];
    std::string pick = Picked(utterance, context.Offered);
    if (!pick.empty()) return answered(target, std::move(pick));
  }

  std::vector<std::string> targets;
  for (const std::string& need : row->Needs)
    if (!held.contains(need) && !reader_->IsDateParameter(need) && !FreeText(need)) targets.push_back(need);
  std::vector<std::string> givens = Given(utterance, loose);
  std::size_t counted = 0;
  for (const std::string& given : givens) counted += Selector::Reader::PairAt(given) >= 0 ? 2 : 1;
  if (targets.size() > 1 && counted != targets.size()) givens.clear();
  OpenTargets open_targets(targets, [&](const std::string& target) { return reader_->IsScope(target); });
  int filled = 0;
  for (const std::string& given : givens) {
    if (open_targets.Empty()) break;
    const int pair = Selector::Reader::PairAt(given);
    const std::string* scope = pair >= 0 ? open_targets.First(true) : nullptr;
    const std::string* other = pair >= 0 ? open_targets.First(false) : nullptr;
    if (scope != nullptr && other != nullptr) {
      const std::u16string units = ToUtf16(given);
      const std::string before = FromUtf16(std::u16string_view(units).substr(0, static_cast<std::size_t>(pair)));
      const std::string after = FromUtf16(std::u16string_view(units).substr(static_cast<std::size_t>(pair) + 1));
      held.insert_or_assign(*scope, before);
      sources.insert_or_assign(*scope, "reply");
      held.insert_or_assign(*other, after);
      sources.insert_or_assign(*other, "reply");
      open_targets.TakeAll(*scope);
      open_targets.TakeAll(*other);
    } else {
      const std::string& front = open_targets.TakeFront();
      held.insert_or_assign(front, given);
      sources.insert_or_assign(front, "reply");
    }
    ++filled;
  }
  if (read > 0 || filled > 0) return Answer(*row, held, sources, "reply");
  return std::nullopt;
}

std::vector<std::string> Reading::Given(std::string_view utterance, const std::vector<std::string>& loose) const {
  std::vector<std::string> typed;
  for (const std::string& part : Parts(utterance)) typed.push_back(Trimmed(part));
  // Where each part is first typed: a reply may give thousands of values.
  std::unordered_map<std::string_view, std::size_t, WordHash> first_typed;
  for (std::size_t i = 0; i < typed.size(); ++i) first_typed.emplace(typed[i], i);
  std::vector<std::string> kept;
  bool shaped = false;
  for (const std::string& value : loose) {
    const std::string folded = Normaliser::Folded(value);
    if (Selector::In(Selector::Ordinals, folded) || reader_->IsClosedClass(folded) || Selector::Negative(folded) ||
        Selector::In(host_->Harness().Hesitating(), folded))
      continue;
    const auto first = first_typed.find(value);
    if (first != first_typed.end() && first->second > 0 &&
        Selector::Negative(Normaliser::Folded(typed[first->second - 1])))
      continue;
    shaped = shaped || Shaped(value);
    kept.push_back(value);
  }
  // A negated reply gives no values, unless one of them is shaped as one.
  if (shaped) return kept;
  const std::vector<std::string> tokens = Tokens(utterance);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (Selector::Negative(tokens[i]) ||
        (Selector::In(Selector::NegatedAuxiliaries, tokens[i]) && i + 1 < tokens.size() && tokens[i + 1] == "t"))
      return {};
  return kept;
}

std::string Reading::Picked(std::string_view utterance, const std::vector<std::string>& offered) const {
  const std::vector<std::string> tokens = Tokens(utterance);
  if (tokens.empty() || offered.empty()) return "";
  if (tokens.size() == 1 && tokens[0].size() == 1 && tokens[0][0] >= '1' && tokens[0][0] <= '9') {
    const std::size_t at = static_cast<std::size_t>(tokens[0][0] - '1');
    return at < offered.size() ? offered[at] : "";
  }
  std::vector<std::string> ordinals;
  for (const std::string& token : tokens)
    if (Selector::In(Selector::Ordinals, token)) ordinals.push_back(token);
  if (ordinals.size() != 1) return "";
  const std::string& ordinal = ordinals[0];
  for (const std::string& token : tokens)
    if (token != ordinal && !reader_->IsClosedClass(token) && !Selector::In(host_->Harness().Choosing(), token))
      return "";
  std::size_t position = 0;  // one-based; 0 for none
  if (ordinal == "last" || ordinal == "latter") {
    position = offered.size();
  } else if (ordinal == "former") {
    position = 1;
  } else {
    for (std::size_t place = 0; place < 10; ++place)
      if (Selector::Ordinals[place] == ordinal) position = place + 1;
  }
  return position >= 1 && position <= offered.size() ? offered[position - 1] : "";
}

std::string Reading::Named(std::string_view utterance, const std::vector<std::string>& offered) const {
  std::vector<std::string> parts;
  for (const std::string& part : Parts(utterance)) {
    std::string trimmed = Trimmed(part);
    if (!trimmed.empty()) parts.push_back(std::move(trimmed));
  }
  // Each part and each offered value lowered once, the parts looked up by
  // their lowered text: a turn and an offer may each hold thousands.
  std::vector<std::string> lowered;
  for (const std::string& part : parts) lowered.push_back(ToLowerInvariant(part));
  const std::unordered_set<std::string_view, WordHash> typed(lowered.begin(), lowered.end());
  const std::string* named = nullptr;
  std::string named_lowered;
  for (const std::string& value : offered) {
    std::string value_lowered = ToLowerInvariant(value);
    if (!typed.contains(value_lowered)) continue;
    if (named != nullptr) return "";
    named = &value;
    named_lowered = std::move(value_lowered);
  }
  if (named == nullptr) return "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (lowered[i] == named_lowered) continue;
    const std::string folded = Normaliser::Folded(part);
    if (!reader_->IsClosedClass(folded) && !Selector::In(host_->Harness().Choosing(), folded)) return "";
  }
  return *named;
}

std::optional<ContextValue> Reading::Resumed(const Turn& turn, std::string_view utterance,
                                             const SessionContext* context) const {
  if (context == nullptr || context->Pending == nullptr) return std::nullopt;
  const Selection& pending = *context->Pending;
  if (pending.Tool.empty() || pending.Missing.empty() || context->Offered.empty() || context->OfferedFor.empty() ||
      context->OfferedTool == pending.Tool)
    return std::nullopt;
  if (turn.Row(pending.Tool) == nullptr || turn.Row(context->OfferedTool) == nullptr) return std::nullopt;
  std::string value = Picked(utterance, context->Offered);
  if (value.empty()) value = Named(utterance, context->Offered);
  if (value.empty()) return std::nullopt;
  return ContextValue{context->OfferedFor, value, context->OfferedTool, "typed"};
}

bool Reading::AboutTheQuestion(std::string_view utterance) const {
  if (Question(utterance)) return true;
  const std::vector<std::string> tokens = Tokens(utterance);
  return tokens.size() >= 2 && Selector::In(Selector::Pronouns, tokens[0]) &&
         Selector::In(Selector::Auxiliaries, tokens[1]);
}

}  // namespace Session
}  // namespace kiv
