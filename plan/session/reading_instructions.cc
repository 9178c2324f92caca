// Instructions from pieces: each piece is read on its own, completed where
// it can be (a reply to the pending question kept whole, a back-reference to
// a listed thing expanded, the reading verb before a verbless question, the
// previous verb before a sequenced verbless piece), and marked when it
// counts as a request.
#include <algorithm>

#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {

std::vector<Reading::Instruction> Reading::Instructions(const Turn& turn, const std::vector<Piece>& pieces,
                                                        const SessionContext* context) const {
  std::vector<Instruction> instructions;
  std::string lister;
  std::string last_verb;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    std::string t = piece.Text;
    instructions.push_back(Instruction{t, t, false});
    Instruction& instruction = instructions.back();
    const Selection* r = &Select(turn, t);

    if (i == 0 && context != nullptr && context->Pending != nullptr) {
      const Selection reply = ReadOne(turn, t, context);
      const bool shaped = std::ranges::all_of(reply.Arguments, [&](const auto& argument) {
        const auto source = reply.Sources.find(argument.first);
        return source == reply.Sources.end() || source->second != "reply" || Shaped(argument.second);
      });
      if (!reply.IsNone() && reply.DecidedBy == "reply" && shaped) {
        instruction.Kept = true;
        continue;
      }
    }

    std::string expanded = Named(t, turn, lister);
    if (expanded != t) {
      const Selection& again = Select(turn, expanded);
      if (!again.IsNone()) {
        t = std::move(expanded);
        r = &again;
      }
    }
    if (r->IsNone() && !r->Verbal && Asks(t)) {
      std::string asked = host_->ReadingVerb() + " " + t;
      const Selection& again = Select(turn, asked);
      if (!again.IsNone()) {
        t = std::move(asked);
        r = &again;
      }
    }
    if (!r->Verbal && !Asks(t) && piece.Sequenced && !last_verb.empty()) {
      std::string continued = last_verb + " " + t;
      const Selection& again = Select(turn, continued);
      if (!again.IsNone()) {
        t = std::move(continued);
        r = &again;
      }
    }
    if (r->IsNone()) continue;
    if (!r->Verbal && !Asks(t) && t == piece.Text) continue;
    if (Selector::In(Selector::Subordinators, Opening(piece.Text))) continue;

    instruction.Kept = true;
    instruction.Text = t;
    const std::optional<std::string> verb = VerbOf(t, turn.Actions);
    const std::string this_verb = verb ? *verb : last_verb;
    const ToolTerms* row = r->Tool.empty() ? nullptr : turn.Row(r->Tool);
    lister = row != nullptr && reader_->Enumerates(*row) ? r->Tool : "";
    last_verb = this_verb;
  }
  return instructions;
}

}  // namespace Session
}  // namespace kiv
