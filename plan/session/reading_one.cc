// Reading one instruction against the session: the selector's reading,
// then in a fixed order the reply to what is pending, a choice settled by
// the session's values, a "what about ..." after a call, a re-reading of a
// verbless question, the resumption of a pending call, values from results
// and from the context, a choice for "that <thing>", and the tool chain.
// Also the reading of a whole utterance that holds several requests.
#include <algorithm>
#include <iterator>

#include "plan/selection/forms_memo.h"
#include "plan/selection/marks.h"
#include "plan/selection/normaliser.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {
namespace {

// Whether the text spells an anaphor in any case: a token is one only where
// it does, as the tokeniser lowers letters and joins no two pieces of text.
bool SpellsAnaphor(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char first = AsciiLower(text[at]);
    for (const std::string_view anaphor : Anaphors) {
      if (anaphor.front() != first || text.size() - at < anaphor.size()) continue;
      std::size_t k = 1;
      while (k < anaphor.size() && AsciiLower(text[at + k]) == anaphor[k]) ++k;
      if (k == anaphor.size()) return true;
    }
  }
  return false;
}

// A context that keeps only what outlives an answered or dropped question.
std::shared_ptr<SessionContext> Kept(const SessionContext& old) {
  auto fresh = std::make_shared<SessionContext>();
  fresh->Values = old.Values;
  fresh->MaxHops = old.MaxHops;
  fresh->ReturnedBy = old.ReturnedBy;
  fresh->Returned = old.Returned;
  return fresh;
}

// The blanks at which the host's rewrites part words.
bool IsBlank(char c) { return Normaliser::Blanks.find(c) != std::string_view::npos; }

// The text without the ASCII blanks (space, tab, line ends, form feed) that
// end it, unless it is all blanks. The reader reads a text and the text
// without those blanks alike: every use it makes of the text is its words
// (split at blanks, the end of the text ending the last word as a blank
// does), whether it is empty, or the text with its white space trimmed.
std::string_view WithoutEndBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return end == 0 ? text : text.substr(0, end);
}

// The text without the ASCII blanks that start it, unless it is all blanks.
std::string_view WithoutLeadBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return start == text.size() ? text : text.substr(start);
}

// The words of the text between ASCII blanks, joined by one blank.
std::string WordsBetweenBlanks(std::string_view text) {
  std::string words;
  words.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end == at) break;
    if (!words.empty()) words += ' ';
    words.append(text, at, end - at);
    at = end;
  }
  return words;
}

}  // namespace

const Selection& Reading::Select(const Turn& turn, std::string_view text) const {
  // A turn of one instruction is read as the instruction and as the whole
  // prompt, which often differ only by the white space around them: one
  // reading serves both.
  text = WithoutEndBlanks(text);
  std::string key(text);
  const auto known = turn.Selected.find(key);
  if (known != turn.Selected.end()) return known->second;
  // White space before the text reaches the reader's marks only as white
  // space before the first word of the marked text, which no search of that
  // text sees unless it asks for a token such white space could answer (see
  // Marks::StartSearches); white space after it reaches them not at all. So
  // a reading that asked for none serves the text with any ASCII blanks
  // around it, and with other white space around it too when the host's
  // rewrites, which part words at ASCII blanks only, read both alike.
  const std::string_view trimmed = TrimWhiteSpace(text);
  std::string bare(trimmed.empty() ? text : trimmed);
  const bool blanks_only = WithoutLeadBlanks(text).size() == bare.size();
  if (const auto shared = turn.Trimmed.find(bare); shared != turn.Trimmed.end()) {
    if (blanks_only || reader_->HostsAlike(turn.Table, text, bare, turn.Visible, turn.Agent)) return *shared->second;
  }
  // Blanks between the words reach the reader as white space between words
  // of the marked text, and inside values of several words; the host's
  // rewrites and the reading of noun phrases see the words alone but for
  // the blank tests of Reader::ShownAlike. So a reading that read no white
  // space of the marked text (see Marks::SpaceReads) serves the same words
  // with other ASCII blanks between them: the lines of a prompt joined into
  // its one instruction.
  std::string words = WordsBetweenBlanks(text);
  if (const auto same = turn.Spaced.find(words);
      same != turn.Spaced.end() && Selector::Reader::ShownAlike(text, *same->second.first)) {
    return *same->second.second;
  }
  using Marks = Selector::Reader::Marks;
  const std::uint64_t searched = Marks::StartSearches(), spaces_read = Marks::SpaceReads();
  Selection reading = reader_->Select(turn.Table, text, turn.Visible, turn.Agent);
  const auto kept = turn.Selected.emplace(std::move(key), std::move(reading)).first;
  if (Marks::StartSearches() == searched && blanks_only) turn.Trimmed.emplace(std::move(bare), &kept->second);
  if (Marks::SpaceReads() == spaces_read && !words.empty()) {
    turn.Spaced.emplace(std::move(words), std::make_pair(&kept->first, &kept->second));
  }
  return kept->second;
}

OrdinalMap<std::string> Reading::ValuesFor(const Turn& turn, std::string_view text, const ToolTerms& row,
                                           std::vector<std::string>& loose) const {
  return reader_->ValuesFor(turn.Table, text, turn.Visible, &row, loose);
}

Selection Reading::ReadOne(const Turn& turn, std::string_view utterance, const SessionContext* given) const {
  // The memo keeps its readings in place for the turn's life.
  const Selection& r0 = Select(turn, utterance);
  Selection answer = r0;
  bool still_r0 = true;
  // Replacements of the context are new objects; the one given is never
  // changed.
  std::shared_ptr<const SessionContext> replaced;
  const SessionContext* context = given;

  if (context != nullptr && context->Pending != nullptr) {
    const Selection& pending = *context->Pending;
    if (Cancels(utterance)) {
      if (answer.IsNone()) answer.Refused = true;
      return answer;
    }
    bool dropped = false;
    if (!pending.Confirm.empty()) {
      std::optional<Selection> confirmed = Confirmed(turn, utterance, pending, *context);
      if (!confirmed) {
        replaced = Kept(*context);
        context = replaced.get();
        dropped = true;
      } else if (confirmed->IsNone()) {
        return *confirmed;
      } else {
        answer = std::move(*confirmed);
        still_r0 = false;
      }
    }
    if (!dropped && (!pending.Missing.empty() || pending.Candidates.size() > 1) && !Anew(r0, pending)) {
      if (std::optional<Selection> reply = Reply(turn, utterance, pending, *context)) {
        answer = std::move(*reply);
        still_r0 = false;
      } else {
        answer = r0;
        still_r0 = true;
      }
    }
  }

  if (answer.Candidates.size() > 1 && context != nullptr && !context->Values.empty()) {
    int resolved = 0;
    Selection settled;
    for (const std::string& candidate : answer.Candidates) {
      const ToolTerms* row = turn.VisibleRow(candidate);
      if (row == nullptr) continue;
      Selection filled = FromContext(turn, Bound(turn, utterance, *row), context);
      if (filled.IsResolved()) {
        ++resolved;
        settled = std::move(filled);
      }
    }
    if (resolved == 1) {
      answer = std::move(settled);
      still_r0 = false;
    }
  }

  if (answer.IsNone() && context != nullptr && About(utterance)) {
    const auto call = std::ranges::find_if(context->Values, [](const ContextValue& v) { return v.Source == "call"; });
    if (call != context->Values.end()) {
      if (const ToolTerms* row = turn.VisibleRow(call->Tool)) {
        Selection bound = Bound(turn, utterance, *row);
        if (!bound.Arguments.empty()) {
          answer = FromContext(turn, bound, context);
          still_r0 = false;
        }
      }
    }
  }

  const bool conversing = Conversing(context);
  if (conversing && answer.IsNone() && !answer.Verbal) {
    answer = Heard(turn, utterance, still_r0 ? &r0 : nullptr);
    still_r0 = false;
  }

  if (std::optional<ContextValue> value = Resumed(turn, utterance, context)) {
    auto resumed = std::make_shared<SessionContext>();
    resumed->Pending = context->Pending;
    resumed->PendingTurn = context->PendingTurn;
    resumed->MaxHops = context->MaxHops;
    resumed->ReturnedBy = context->ReturnedBy;
    resumed->Returned = context->Returned;
    resumed->Values.push_back(std::move(*value));
    resumed->Values.insert(resumed->Values.end(), context->Values.begin(), context->Values.end());
    const Selection& pending = *context->Pending;
    replaced = resumed;
    context = replaced.get();
    if (const ToolTerms* row = turn.Row(pending.Tool)) {
      answer = Answer(*row, pending.Arguments, pending.Sources, "reply");
      answer.Verbal = pending.Verbal;
      answer.Rewrites = pending.Rewrites;
    }
  }

  answer = FromResults(turn, utterance, std::move(answer), context);
  answer = FromContext(turn, std::move(answer), context);
  if (conversing) answer = Anaphora(turn, utterance, std::move(answer));
  answer.Plan = Chain(turn, answer, context);
  answer.Question = QuestionFor(&answer);
  return answer;
}

bool Reading::Conversing(const SessionContext* context) {
  return context != nullptr && (context->Pending != nullptr || !context->Values.empty() || !context->Returned.empty());
}

bool Reading::About(std::string_view utterance) {
  // Only the first two words matter: a long turn is lexed no further.
  std::vector<std::string> tokens;
  Selector::Reader::LexEach(utterance, [&](Selector::Clause& clause, const std::string&) {
    for (std::string& token : clause.Tokens) {
      if (tokens.size() == 2) break;
      tokens.push_back(std::move(token));
    }
    return tokens.size() < 2;
  });
  return tokens.size() >= 2 && (tokens[0] == "what" || tokens[0] == "how") && tokens[1] == "about";
}

Selection Reading::Bound(const Turn& turn, std::string_view utterance, const ToolTerms& row) const {
  std::vector<std::string> loose;
  const OrdinalMap<std::string> values = ValuesFor(turn, utterance, row, loose);
  OrdinalMap<std::string> sources;
  for (const auto& [name, value] : values) sources.emplace(name, "turn");
  return Answer(row, values, sources, "context");
}

Selection Reading::Heard(const Turn& turn, std::string_view utterance, const Selection* given) const {
  Selection reading = given != nullptr ? *given : Select(turn, utterance);
  if (given == nullptr && (!reading.IsNone() || reading.Verbal)) return reading;
  const std::string_view trimmed = TrimWhiteSpace(utterance);
  if (trimmed.find(' ') == std::string_view::npos && Shaped(trimmed)) return reading;
  std::vector<std::string> conjoined;
  const std::vector<Selector::Clause> clauses = Selector::Reader::Lexed(utterance, conjoined);
  bool any_token = false;
  bool interrogative = false;
  bool auxiliary = false;
  for (const Selector::Clause& clause : clauses) {
    any_token = any_token || !clause.Tokens.empty();
    interrogative = interrogative || clause.Interrogative;
    if (!reader_->AsksFor(clause.Tokens)) return reading;
    for (const std::string& token : clause.Tokens) auxiliary = auxiliary || Selector::In(Selector::Auxiliaries, token);
  }
  if (!any_token) return reading;
  if (auxiliary && !interrogative) return reading;
  std::string_view text = utterance;
  while (!text.empty() && IsWhiteSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  for (std::string_view word : Selector::Continuations) {
    if (text.size() > word.size() && text[word.size()] == ' ' &&
        AsciiLower(text.substr(0, word.size())) == word)
      text.remove_prefix(word.size() + 1);
  }
  const Selection& again = Select(turn, host_->ReadingVerb() + " " + std::string(text));
  return again.IsNone() ? reading : again;
}

Selection Reading::Anaphora(const Turn& turn, std::string_view utterance, Selection answer) const {
  if (answer.Tool.empty()) return answer;
  const ToolTerms* own = turn.Row(answer.Tool);
  if (own == nullptr) return answer;
  const auto takes = [&](const ToolTerms& row, const std::string& noun) {
    for (const std::string& need : row.Needs) {
      const std::vector<std::string> segments = WordForms::Segments(need);
      if (std::ranges::find(segments, noun) != segments.end()) return true;
    }
    return false;
  };
  if (!SpellsAnaphor(utterance)) return answer;
  const std::vector<std::string> tokens = Tokens(utterance);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (std::ranges::find(Anaphors, tokens[i]) == Anaphors.end()) continue;
    const std::string noun = WordForms::Singular(tokens[i + 1]);
    if (takes(*own, noun)) continue;
    std::vector<std::string> names;
    for (const ToolTerms* row : turn.VisibleRows) {
      if (row == own || row->Name == own->Name || !takes(*row, noun)) continue;
      if (std::ranges::any_of(row->To, [&](const std::string& term) { return Selector::In(own->To, term); }))
        names.push_back(row->Name);
    }
    if (names.empty()) continue;
    names.push_back(own->Name);
    SortOrdinal(names);
    Selection choice;
    choice.Candidates = std::move(names);
    choice.Rewrites = answer.Rewrites;
    choice.Verbal = answer.Verbal;
    choice.Evidenced(&answer);
    return choice;
  }
  return answer;
}

std::vector<Selection> Reading::Sequence(const Turn& turn, std::string_view utterance,
                                         const SessionContext* context) const {
  std::vector<Selection> steps;
  const std::vector<Piece> pieces = Joined(Pieces(utterance, turn.Actions), turn.Actions, turn.Declared);
  if (pieces.size() < 2) return steps;
  std::vector<std::string> kept;
  for (const Instruction& instruction : Instructions(turn, pieces, context))
    if (instruction.Kept) kept.push_back(instruction.Text);
  if (kept.size() < 2) return steps;
  std::vector<ContextValue> carried = context != nullptr ? context->Values : std::vector<ContextValue>{};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SessionContext later;
    if (i > 0) {
      later.Values = carried;
      later.MaxHops = context != nullptr ? context->MaxHops : 3;
    }
    Selection reading = ReadOne(turn, kept[i], i == 0 ? context : &later);
    reading.Instruction = kept[i];
    Carry(reading, carried);
    steps.push_back(std::move(reading));
  }
  return steps;
}

void Reading::Carry(const Selection& step, std::vector<ContextValue>& carried) {
  // Newest first: the step's values go to the front, its last argument
  // first, in one move of the values carried so far.
  std::vector<ContextValue> fresh;
  for (const auto& [name, value] : step.Arguments) {
    const auto source = step.Sources.find(name);
    if (source == step.Sources.end() || source->second == "context") continue;
    fresh.push_back(ContextValue{name, value, step.Tool, "typed"});
  }
  carried.insert(carried.begin(), std::make_move_iterator(fresh.rbegin()), std::make_move_iterator(fresh.rend()));
}

Selection Reading::Read(const Turn& turn, std::string_view utterance, const SessionContext* context) const {
  reading::FormsMemo memo(*reader_);
  Selection first = ReadOne(turn, utterance, context);
  std::vector<Selection> steps = Sequence(turn, utterance, context);
  if (steps.size() < 2) return first;
  const Selection& lead = steps.front();
  Selection read;
  read.Tool = lead.Tool;
  read.Candidates = lead.Candidates;
  read.Missing = lead.Missing;
  read.MatchedTerms = lead.MatchedTerms;
  read.ClauseTokens = lead.ClauseTokens;
  read.DecidedBy = lead.DecidedBy;
  read.Arguments = lead.Arguments;
  read.Rewrites = lead.Rewrites;
  read.Sources = lead.Sources;
  read.Plan = lead.Plan;
  read.Question = lead.Question;
  read.Verbal = lead.Verbal;
  read.Instruction = lead.Instruction;
  read.Steps = std::move(steps);
  read.Evidenced(&first);
  return read;
}

}  // namespace Session
}  // namespace kiv
