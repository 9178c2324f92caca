// What the planning library remembers of a conversation between two plan
// calls: the answer left open by the previous reply, the values the session
// knows, the choices last offered, the results of the last reported call and
// the rephrase and hop limits. A context is made fresh for every plan call,
// read from the request's "context" or with the defaults below, changed
// while the turn is read, and written into the reply; nothing of it is kept
// in the library (its JSON form: session_wire.h).
//
// Plain mutable records. The pending answer is held by shared pointer
// because it is the very selection of the plan step that asked (not a
// copy): settling it through one is seen through the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plan/selection/selection.h"

namespace kiv {

// One value known to the session.
struct ContextValue {
  // The parameter the value belongs to.
  std::string Parameter;
  // The value, as text.
  std::string Value;
  // The tool whose argument or call the value came from.
  std::string Tool;
  // "typed" (a value of the conversation) or "call" (an argument of a call
  // the host reported as made).
  std::string Source;
};

struct SessionContext {
  // The answer the previous reply left open: a question, or a write held
  // for confirmation; the next turn is first read as the reply to it. Null
  // when none is open.
  std::shared_ptr<Selection> Pending;
  // The user's turn that produced Pending.
  std::string PendingTurn;
  // The values the session knows, newest first.
  std::vector<ContextValue> Values;
  // The choices last offered to the user for one parameter, that parameter
  // and its tool.
  std::vector<std::string> Offered;
  std::string OfferedFor;
  std::string OfferedTool;
  // The hop limit of the tool chains built to produce missing values; 0
  // means no limit.
  int MaxHops = 3;
  // The tool whose reported call left its results in Returned.
  std::string ReturnedBy;
  std::vector<std::string> Returned;
  // How many unread turns in a row may be answered by asking to rephrase;
  // 0 means no limit.
  int MaxRephrase = 1;
  // Whether an unread turn is answered by asking to rephrase at all.
  bool AskToRephrase = true;
  // How many turns in a row have been answered by asking to rephrase.
  int UnreadAsked = 0;
};

}  // namespace kiv
