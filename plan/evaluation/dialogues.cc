/*
 * Replays each scripted conversation through the session reader with one SessionContext per case,
 * then judges and tallies the calls it made. Play checks its inputs and runs PlayOne per case,
 * which builds a Replay and walks the turns. Each turn goes to Act, which reads it, records the
 * values the user typed, runs the reader's tool plan through Chain, and then calls, holds a write,
 * asks or defers. A held write is settled by the next turn's yes or no. The extra instructions of
 * a split turn wait in a queue that Drain works through; Judge compares the finished row with the
 * expected calls in order.
 */
#include "plan/evaluation/dialogues.h"

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "plan/evaluation/harness_text.h"
#include "plan/selection/guidance.h"
#include "plan/selection/reader.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"

namespace kiv::Dialogues {
namespace {

// What Act answered.
enum class Acted { Called, Confirm, Asked, None };

// The sources that make a resolved write wait for the user's yes: values the
// user did not type in this turn.
bool DrawsOnTheSession(const Selection& answer) {
  // One argument drawn from context, chain or result is enough to hold the write; an answer with
  // no Sources entry never holds.
  for (const auto& [name, source] : answer.Sources)
    if (source == "context" || source == "chain" || source == "result") return true;
  return false;
}

bool IsOneOf(const std::vector<std::string>& list, std::string_view word) {
  for (const std::string& entry : list)
    if (entry == word) return true;
  return false;
}

// The yes (or no) test of Confirms and Refuses.
bool Answers(const std::vector<std::string>& said, const std::vector<std::string>& answer_words,
             const std::vector<std::string>& courtesy) {
  // An empty utterance or one of four or more words is never an answer: "yes please" passes when
  // "please" is a courtesy word, while "please" alone fails because answered stays false.
  if (said.empty() || said.size() > 3) return false;
  bool answered = false;
  for (const std::string& word : said) {
    if (IsOneOf(answer_words, word)) {
      answered = true;
    } else if (!IsOneOf(courtesy, word)) {
      // Any other word rejects the whole utterance at once: "yes delete it" is neither a yes nor a
      // no.
      return false;
    }
  }
  return answered;
}

// The state of one conversation while it is played.
class Replay {
 public:
  // The references must outlive the Replay; PlayOne builds it as a temporary, so they only need to
  // last through Play.
  Replay(const TermTable& table, const VisibleToFunction& visible_to, const DialogueCase& played,
         const OrdinalSet& writes, const HostVocabulary& host, int max_hops)
      : table_(table), visible_to_(visible_to), case_(played), writes_(writes), host_(host) {
    row_.Case = played;
    context_.MaxHops = max_hops;
  }

  DialogueRow Play(std::int32_t& plan_calls) {
    // Once stop_ is set by a defer, the remaining turns are never read.
    for (std::size_t i = 0; i < case_.Turns.size() && !stop_; ++i) {
      const std::string& turn = case_.Turns[i];
      // The agent of turn i is Agents[i] when that entry exists and is not empty, else the case's
      // agent; visibility is asked again on every turn.
      const std::string& agent =
          i < case_.Agents.size() && !case_.Agents[i].empty() ? case_.Agents[i] : case_.Agent;
      const std::vector<std::string> visible = visible_to_(agent);

      // The held call is moved out first, so it is dropped whether the turn confirms it, refuses
      // it or says something else.
      if (held_) {
        const DialogueCall call = std::move(*held_);
        held_.reset();
        const std::vector<std::string> said = Said(turn);
        if (Confirms(said, host_.Harness())) {
          Returned(Made(row_, context_.Values, call, "confirmed"));
          Drain(visible, agent);
          continue;
        }
        if (Refuses(said, host_.Harness())) {
          row_.Trace.push_back("declined " + call.Tool);
          Drain(visible, agent);
          continue;
        }
        // Neither a yes nor a no: the held write is dropped without a trace line, the queued steps
        // are thrown away, and the turn is read below as a fresh instruction.
        queue_.clear();
      }

      // Act sets these flags only for user turns. A turn that neither answered the pending
      // question nor split into steps discards any steps still queued from earlier.
      reply_ = false;
      split_ = false;
      const Acted acted = Act(turn, visible, agent, true);
      if (!reply_ && !split_) queue_.clear();
      if (stop_) break;
      // A question or a held write waits for the next user turn; queued steps stay queued until
      // that turn is read.
      if (acted == Acted::Asked || acted == Acted::Confirm) continue;
      Drain(visible, agent);
    }
    plan_calls = plan_calls_;
    // Judge runs once, over every call the whole conversation made.
    row_.Outcome = Judge(case_, row_, writes_);
    return std::move(row_);
  }

 private:
  // The tokens of every clause of the turn, in order.
  static std::vector<std::string> Said(std::string_view turn) {
    std::vector<std::string> conjoined;
    std::vector<std::string> words;
    // The clauses are flattened, so a yes or no is tested across every clause of the turn
    // together.
    for (auto& clause : Selector::Reader::Lexed(turn, conjoined))
      for (std::string& token : clause.Tokens) words.push_back(std::move(token));
    return words;
  }

  // The call's scripted results become the context's last returned values; a call with no script
  // leaves Returned empty.
  void Returned(const DialogueCall& call) {
    context_.ReturnedBy = call.Tool;
    context_.Returned = ResultsOf(case_, call.Tool, call.Arguments);
  }

  void Drain(const std::vector<std::string>& visible, std::string_view agent) {
    // Draining stops as soon as a step holds a write, leaves a question pending or defers. The
    // steps still queued are played after the next user turn.
    while (!queue_.empty() && !held_ && context_.Pending == nullptr && !stop_) {
      const std::string text = std::move(queue_.front());
      queue_.pop_front();
      const Acted acted = Act(text, visible, agent, false);
      if (acted == Acted::Asked || acted == Acted::Confirm) return;
    }
  }

  Acted Act(const std::string& text, const std::vector<std::string>& visible,
            std::string_view agent, bool from_user) {
    // The options that the previous reading offered are handed to this reading only. They are
    // cleared here, and OfferedFor and OfferedTool are cleared after the read, so an offer lasts
    // one reading.
    context_.Offered = std::move(options_);
    options_.clear();
    // Kept as a shared pointer because the answer may be swapped by Chain and may become
    // context_.Pending.
    auto answer = std::make_shared<Selection>(
        Session::Read(&table_, text, &visible, &host_, agent, &context_));
    // The reader decides the rephrase bound on a copy of the context; the
    // replay carries this one context, so the count is kept here, as the
    // session wire keeps it, or a second unread turn would never defer.
    Session::Bounded(*answer, &context_);
    context_.OfferedFor.clear();
    context_.OfferedTool.clear();

    std::string label = from_user ? "'" + text + "'" : "step '" + text + "'";
    if (from_user) {
      reply_ = context_.Pending != nullptr && answer->DecidedBy == "reply";
      // A split, for example "A and then B and then C" read as three steps: every step is traced,
      // B and C replace whatever was queued, and the rest of Act works on the answer itself under
      // a step label.
      if (answer->Steps.size() > 1) {
        std::vector<std::string> steps;
        for (const Selection& step : answer->Steps)
          steps.push_back(step.Instruction + " => " + step.Tool + "(" + Format(step.Arguments) +
                          ")");
        row_.Trace.push_back(label + " gives " + std::to_string(answer->Steps.size()) +
                             " instructions: " + Harness::Joined(steps, " | "));
        queue_.clear();
        for (std::size_t i = 1; i < answer->Steps.size(); ++i)
          queue_.push_back(answer->Steps[i].Instruction);
        split_ = true;
        label = "step '" + answer->Instruction + "'";
      }
    }

    // Values are put at the front, newest first. Arguments that came from the context are already
    // there and are skipped, as are arguments with no Sources entry. Every other source is
    // recorded as "typed".
    std::vector<ContextValue>& values = context_.Values;
    for (const auto& [name, value] : answer->Arguments) {
      const auto source = answer->Sources.find(name);
      if (source == answer->Sources.end() || source->second == "context") continue;
      values.insert(values.begin(), ContextValue{name, value, answer->Tool, "typed"});
    }

    // Chain runs only when the reader chose a tool and also planned steps for it.
    if (!answer->Tool.empty() && !answer->Plan.empty()) answer = Chain(std::move(answer));

    // For example "'send it' -> outcome tool[a,b] x=1 by reply asks: ...". The candidate list
    // appears only when there are at least two candidates.
    std::string line = label + " -> " + std::string(answer->Outcome()) + " " + answer->Tool;
    if (answer->Candidates.size() >= 2) line += "[" + Harness::Joined(answer->Candidates, ",") + "]";
    line += " " + Format(answer->Arguments) + " by " + answer->DecidedBy;
    if (!answer->Question.empty()) line += " asks: " + answer->Question;
    row_.Trace.push_back(std::move(line));

    // A resolved answer clears any pending question. A write that draws on session values is held
    // for the user's yes, and any other call is made at once.
    if (answer->IsResolved()) {
      DialogueCall call{answer->Tool, answer->Arguments};
      context_.Pending = nullptr;
      if (writes_.contains(call.Tool) && DrawsOnTheSession(*answer)) {
        row_.Trace.push_back("confirm " + call.Tool);
        held_ = std::move(call);
        return Acted::Confirm;
      }
      Returned(Made(row_, values, call, "called"));
      return Acted::Called;
    }
    // Nothing is missing and at most one candidate remains, yet the answer is unresolved. Without
    // a confirm prompt this is a no-op, or a defer that ends the conversation. With one, the
    // answer waits as Pending for the user's yes.
    if (answer->Missing.empty() && answer->Candidates.size() <= 1) {
      if (answer->Confirm.empty()) {
        context_.Pending = nullptr;
        if (Guidance(*answer).Next == Remedy::Defer) {
          row_.Trace.push_back("defer");
          stop_ = true;
        }
        return Acted::None;
      }
      context_.PendingTurn = text;
      row_.Trace.push_back("confirm " + answer->Confirm);
      context_.Pending = std::move(answer);
      return Acted::Asked;
    }
    // A reply keeps the turn that first asked.
    if (!(context_.Pending != nullptr && answer->DecidedBy == "reply")) context_.PendingTurn = text;
    context_.Pending = std::move(answer);
    return Acted::Asked;
  }

  // Runs the answer's tool chain against the scripted results and returns
  // the answer with what the chain supplied, offered or left to choose.
  std::shared_ptr<Selection> Chain(std::shared_ptr<Selection> answer) {
    // The plan is copied because Session::With may replace the answer it came from.
    const std::vector<PlanStep> plan = answer->Plan;
    OrdinalMap<std::string> chained;
    OrdinalMap<std::vector<std::string>> offers;
    // One entry is pushed for every step, even a skipped one (empty), so a From index always names
    // a plan position.
    std::vector<std::vector<std::string>> results;
    results.reserve(plan.size());
    // The call keys made in this reading; a repeated call is neither counted nor traced again.
    OrdinalSet made;
    struct Fork {
      std::vector<std::string> Results;
      std::size_t Step = 0;
    };
    // Set by the first deeper step that returns several results. Every later step is then skipped,
    // so there is at most one fork.
    std::optional<Fork> fork;

    for (std::size_t k = 0; k < plan.size(); ++k) {
      const PlanStep& step = plan[k];
      bool skipped = fork.has_value();
      // A step is also skipped when any input points at itself, at a later or negative step, or at
      // a step that did not return exactly one result. For example, From {id: 0} with step 0
      // returning two ids skips it.
      for (const auto& [name, index] : step.From)
        if (index < 0 || static_cast<std::size_t>(index) >= k || results[index].size() != 1)
          skipped = true;
      if (skipped) {
        results.emplace_back();
        continue;
      }
      OrdinalMap<std::string> arguments = step.Arguments;
      // Each input step's single result overrides a literal argument of the same name.
      for (const auto& [name, index] : step.From) arguments.insert_or_assign(name, results[index][0]);
      std::vector<std::string> got = ResultsOf(case_, step.Tool, arguments);
      std::string key = KeyOf(step.Tool, arguments);
      if (made.insert(key).second) {
        ++plan_calls_;
        row_.Trace.push_back("plan " + key + " -> " + Harness::Joined(got, ","));
      }
      // A depth-1 step fills the answer directly: one result fills step.Fills, two or more become
      // an offer, and none does nothing.
      if (step.Depth == 1) {
        if (got.size() == 1) chained.insert_or_assign(step.Fills, got[0]);
        if (got.size() >= 2) offers.insert_or_assign(step.Fills, got);
      } else if (got.size() >= 2) {
        fork = Fork{got, k};
      }
      results.push_back(std::move(got));
    }

    // Values filled by the chain enter the answer with source "chain", which also makes a write
    // wait for confirmation.
    if (!chained.empty()) answer = Session::With(&table_, std::move(answer), chained, "chain");

    const std::vector<std::string>* offered = nullptr;
    // Only the first missing name can be offered a choice.
    if (!answer->Missing.empty())
      if (const auto found = offers.find(answer->Missing.front()); found != offers.end())
        offered = &found->second;
    // An offer appends the choices to the question, for example " (a.txt, b.txt)". It saves them
    // for the next reading and records the name and tool they are for.
    if (offered != nullptr && !offered->empty() && !answer->IsResolved()) {
      answer->Question += " (" + Harness::Joined(*offered, ", ") + ")";
      options_ = *offered;
      context_.OfferedFor = answer->Missing.front();
      context_.OfferedTool = answer->Tool;
    } else if (fork && !answer->IsResolved()) {
      std::string tool = answer->Tool;
      for (const PlanStep& step : plan) {
        bool reads_fork = false;
        for (const auto& [name, index] : step.From)
          if (index >= 0 && static_cast<std::size_t>(index) == fork->Step) reads_fork = true;
        if (reads_fork) {
          tool = step.Tool;
          break;
        }
      }
      const std::string& fills = plan[fork->Step].Fills;
      answer->Question = "To " + Selector::Reader::Spoken(tool) + ", which " +
                         Selector::Reader::Spoken(fills) + "? (" +
                         Harness::Joined(fork->Results, ", ") + ")";
      options_ = fork->Results;
      context_.OfferedFor = fills;
      context_.OfferedTool = tool;
    }
    return answer;
  }

  const TermTable& table_;
  const VisibleToFunction& visible_to_;
  const DialogueCase& case_;
  const OrdinalSet& writes_;
  const HostVocabulary& host_;

  // Built up during Play and moved out at its end, so Play runs once per Replay.
  DialogueRow row_;
  // Its Values are the conversation's values, newest first.
  SessionContext context_;
  // A write that is waiting for the next turn's yes or no.
  std::optional<DialogueCall> held_;
  // The follow-up instructions of a split turn, still to be played.
  std::deque<std::string> queue_;
  // The choices that Chain offered, handed to the next reading.
  std::vector<std::string> options_;
  std::int32_t plan_calls_ = 0;
  // Set by a defer, and ends the conversation.
  bool stop_ = false;
  // Per-turn flags: the user turn answered the pending question, or split into several steps.
  bool reply_ = false;
  bool split_ = false;
};

}  // namespace

DialogueReport Play(const TermTable* table, const VisibleToFunction* visible_to,
                    const std::vector<DialogueCase>* cases, const OrdinalSet* writes,
                    const HostVocabulary* host, int max_hops) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  // Both inputs are checked before a null case list returns the empty report.
  if (visible_to == nullptr || !*visible_to)
    throw Error(ErrorKind::kArgument, "visibleTo: the visibility function is missing");
  const OrdinalSet none;
  const OrdinalSet& write_tools = writes != nullptr ? *writes : none;
  // A null host falls back to the shared vocabulary and null writes to an empty set, so then no
  // call ever waits for confirmation.
  const HostVocabulary& vocabulary = host != nullptr ? *host : HostVocabulary::Shared();
  DialogueReport report;
  if (cases == nullptr) return report;
  report.Rows.reserve(cases->size());
  for (const DialogueCase& played : *cases) {
    std::int32_t plan_calls = 0;
    DialogueRow row =
        PlayOne(*table, *visible_to, played, write_tools, vocabulary, max_hops, plan_calls);
    report.PlanCalls += plan_calls;
    ++report.Cases;
    if (row.Outcome == "right") {
      ++report.Right;
    } else if (row.Outcome == "left") {
      ++report.Left;
    } else if (row.Outcome == "wrong") {
      ++report.Wrong;
      if (row.WrongWrite) ++report.WrongWrite;
    } else {
      ++report.Asked;
    }
    report.Rows.push_back(std::move(row));
  }
  return report;
}

DialogueRow PlayOne(const TermTable& table, const VisibleToFunction& visible_to,
                    const DialogueCase& played, const OrdinalSet& writes,
                    const HostVocabulary& host, int max_hops, std::int32_t& plan_calls) {
  return Replay(table, visible_to, played, writes, host, max_hops).Play(plan_calls);
}

std::string Judge(const DialogueCase& played, DialogueRow& row, const OrdinalSet& writes) {
  // The first made call that does not fit the expected call at its position, or that goes past the
  // end of Expect, makes the case wrong. For example, expecting [a, b] and making [a, c] fails at
  // i = 1.
  for (std::size_t i = 0; i < row.Calls.size(); ++i) {
    if (i >= played.Expect.size() || !Fits(row.Calls[i], played.Expect[i])) {
      row.WrongWrite = writes.contains(row.Calls[i].Tool);
      return "wrong";
    }
  }
  // Every call fitted but some were never made. With nothing expected and nothing made, the case
  // is "left".
  if (row.Calls.size() < played.Expect.size()) return "asked";
  return played.Expect.empty() ? "left" : "right";
}

bool Fits(const DialogueCall& made, const DialogueCall& wanted) {
  return made.Tool == wanted.Tool && made.Arguments == wanted.Arguments;
}

const DialogueCall& Made(DialogueRow& row, std::vector<ContextValue>& values,
                         const DialogueCall& call, std::string_view how) {
  // Returns the caller's own call, not the copy stored in the row.
  row.Calls.push_back(call);
  row.Trace.push_back(std::string(how) + " " + KeyOf(call.Tool, call.Arguments));
  for (const auto& [name, value] : call.Arguments)
    values.insert(values.begin(), ContextValue{name, value, call.Tool, "call"});
  return call;
}

std::vector<std::string> ResultsOf(const DialogueCase& played, std::string_view tool,
                                   const OrdinalMap<std::string>& arguments) {
  // The key must match KeyOf's text exactly, for example "t(a=1, b=2)"; a miss falls back to the
  // bare tool name.
  if (const auto keyed = played.Results.find(KeyOf(tool, arguments)); keyed != played.Results.end())
    return keyed->second;
  if (const auto bare = played.Results.find(std::string(tool)); bare != played.Results.end())
    return bare->second;
  return {};
}

std::string Format(const OrdinalMap<std::string>& arguments) {
  std::string text;
  for (const auto& [name, value] : arguments) {
    if (!text.empty()) text += ", ";
    text += name;
    text += '=';
    text += value;
  }
  return text;
}

std::string KeyOf(std::string_view tool, const OrdinalMap<std::string>& arguments) {
  return std::string(tool) + "(" + Format(arguments) + ")";
}

bool Confirms(const std::vector<std::string>& said, const VocabularyHarness& harness) {
  return Answers(said, harness.Yes(), harness.Courtesy());
}

bool Refuses(const std::vector<std::string>& said, const VocabularyHarness& harness) {
  return Answers(said, harness.No(), harness.Courtesy());
}

}  // namespace kiv::Dialogues
