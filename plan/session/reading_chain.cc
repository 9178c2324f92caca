// Tool chains: for each missing identifier of an answer, the one chain of
// listing calls that produces it from values the turn and the session hold.
// Equally good chains give none: the planner does not guess.
//
// The search is bounded twice (reading.h): a chain is at most kMaxChainCalls
// calls deep whatever the hop limit, and a search tries at most
// kMaxChainVisits candidate tools per missing parameter. A search that runs
// out of visits gives no chain for that parameter: a best chain found in an
// unfinished search might not be the only best one.
#include <algorithm>

#include "plan/selection/forms_memo.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {

struct Reading::ChainSearch {
  int visits = 0;
  bool exhausted = false;
  // The session's values, indexed once per chain.
  const HeldValues* Values = nullptr;
};

int Reading::Producer::Calls() const {
  int calls = 1;
  for (const auto& [input, child] : From) calls += child->Calls();
  return calls;
}

int Reading::Producer::Inputs() const {
  int inputs = static_cast<int>(Arguments.size());
  for (const auto& [input, child] : From) inputs += child->Inputs();
  return inputs;
}

std::vector<PlanStep> Reading::Chain(const Turn& turn, const Selection& answer,
                                     const SessionContext* context) const {
  std::vector<PlanStep> steps;
  if (answer.Tool.empty() || answer.Missing.empty()) return steps;
  const ToolTerms* consumer = turn.Row(answer.Tool);
  if (consumer == nullptr) return steps;
  Rows listing;
  for (const ToolTerms* row : turn.VisibleRows)
    if (reader_->Enumerates(*row)) listing.push_back(row);
  if (listing.empty()) return steps;
  const int hops = context != nullptr ? context->MaxHops : 3;
  std::optional<HeldValues> values;
  if (context != nullptr) values.emplace(*this, turn, context->Values);
  for (const std::string& missing : answer.Missing) {
    const OrdinalSet path = {consumer->Name};
    ChainSearch search;
    search.Values = values ? &*values : nullptr;
    const std::shared_ptr<Producer> producer =
        Produce(turn, listing, *consumer, missing, 1, hops, path, answer, context, search);
    if (producer != nullptr && !search.exhausted) Flatten(*producer, 1, steps);
  }
  return steps;
}

std::shared_ptr<Reading::Producer> Reading::Produce(const Turn& turn, const Rows& listing,
                                                    const ToolTerms& consumer, std::string_view need, int depth,
                                                    int hops, const OrdinalSet& path, const Selection& answer,
                                                    const SessionContext* context, ChainSearch& search) const {
  if (search.exhausted) return nullptr;
  // The name's segments, from the forms memo in force when there is one:
  // a reading may miss thousands of parameters.
  std::vector<std::string> scratch;
  const std::vector<std::string>& segments = reading::SegmentsOf(*reader_, need, scratch);
  if (reader_->IsDateSegments(segments)) return nullptr;
  const std::string kind = segments.empty() ? "" : segments.back();
  const std::string thing = Thing(segments, &consumer);
  if (thing.empty()) return nullptr;
  const bool scoped = Selector::In(reader_->ScopeWords, kind);
  const bool identity = !scoped && Selector::In(reader_->Identities, kind);
  if (!scoped && !identity) return nullptr;

  std::vector<std::shared_ptr<Producer>> producers;
  for (const ToolTerms* candidate : listing) {
    const std::string head = WordForms::Singular(Selector::Reader::NamedHead(*candidate));
    const bool fits = scoped ? Selector::In(reader_->ScopeWords, head) : head == thing;
    if (!fits || path.contains(candidate->Name)) continue;
    if (++search.visits > kMaxChainVisits) {
      search.exhausted = true;
      return nullptr;
    }
    auto producer = std::make_shared<Producer>();
    producer->Tool = candidate;
    bool failed = false;
    for (const std::string& input : candidate->Needs) {
      if (scoped && Selector::In(reader_->TypeWords, Kind(input))) {
        producer->Arguments.insert_or_assign(input, thing);
        continue;
      }
      if (std::optional<std::string> value = Held(turn, input, *candidate, answer, search.Values)) {
        producer->Arguments.insert_or_assign(input, std::move(*value));
        continue;
      }
      std::shared_ptr<Producer> child;
      if ((hops == 0 || depth < hops) && depth < kMaxChainCalls) {
        OrdinalSet further = path;
        further.insert(candidate->Name);
        child = Produce(turn, listing, *candidate, input, depth + 1, hops, further, answer, context, search);
      }
      if (search.exhausted) return nullptr;
      if (child == nullptr) {
        failed = true;
        break;
      }
      producer->From.insert_or_assign(input, std::move(child));
    }
    if (failed) continue;
    producer->Fills = std::string(need);
    producer->Field = kind;
    producers.push_back(std::move(producer));
  }
  if (producers.empty()) return nullptr;

  int fewest_calls = producers.front()->Calls();
  for (const auto& producer : producers) fewest_calls = std::min(fewest_calls, producer->Calls());
  std::erase_if(producers, [&](const auto& producer) { return producer->Calls() != fewest_calls; });
  int fewest_inputs = producers.front()->Inputs();
  for (const auto& producer : producers) fewest_inputs = std::min(fewest_inputs, producer->Inputs());
  std::erase_if(producers, [&](const auto& producer) { return producer->Inputs() != fewest_inputs; });
  return producers.size() == 1 ? producers.front() : nullptr;
}

std::optional<std::string> Reading::Held(const Turn& turn, std::string_view input, const ToolTerms& producer,
                                         const Selection& answer, const HeldValues* values) const {
  const ToolTerms* owner = turn.Row(answer.Tool);
  for (const auto& [parameter, value] : answer.Arguments)
    if (Same(input, producer, parameter, owner)) return value;
  if (values == nullptr) return std::nullopt;
  if (const ContextValue* value = values->First(input, producer)) return value->Value;
  return std::nullopt;
}

int Reading::Flatten(const Producer& producer, int depth, std::vector<PlanStep>& steps) {
  PlanStep step;
  for (const auto& [input, child] : producer.From) step.From.emplace(input, Flatten(*child, depth + 1, steps));
  step.Tool = producer.Tool->Name;
  step.Arguments = producer.Arguments;
  step.Fills = producer.Fills;
  step.Field = producer.Field;
  step.Depth = depth;
  steps.push_back(std::move(step));
  return static_cast<int>(steps.size()) - 1;
}

}  // namespace Session
}  // namespace kiv
