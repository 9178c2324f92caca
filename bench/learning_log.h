// A generated learning workload for the miner and round benchmarks: a
// catalogue of 150 tools (fifteen actions over ten objects, one agent that
// sees them all, a third of them with a required parameter) and a feedback
// log of thumbed turns answered at L1 by the built-in vocabulary alone, as
// a host would collect it. The turns say the tools' actions and objects in
// words the vocabulary may not know (five other words for each action and
// object, some of two words, plurals, openers, up to five filler words and
// numbers), so that most are answered wrongly and corrected by a thumb
// down, and each wrong case proposes many candidate rows: 1,000 records
// give 1,023 cases, 607 of the 723 tuning cases answered wrongly and
// 10,309 distinct candidates (200 records: 204 cases, 2,657 candidates).
// Everything comes from a fixed seed: the same arguments give the same log,
// byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plan/authoring/feedback.h"
#include "plan/authoring/miner_reading.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/selection/selector.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv::bench_learning {

inline constexpr std::string_view kAgent = "desk";

struct Tool {
  std::string_view action;
  std::array<std::string_view, 5> verbs;  // other words a user says for it
};
struct Object {
  std::string_view object;
  std::array<std::string_view, 5> nouns;
};

inline constexpr std::array<Tool, 15> kTools = {{
    {"list", {"show", "display", "enumerate", "browse", "view"}},
    {"get", {"fetch", "grab", "retrieve", "pull", "obtain"}},
    {"create", {"make", "add", "raise", "open up", "draft"}},
    {"update", {"modify", "change", "amend", "edit", "revise"}},
    {"delete", {"remove", "erase", "wipe", "purge", "drop"}},
    {"send", {"mail", "dispatch", "forward", "email", "post"}},
    {"archive", {"shelve", "store", "stash", "file away", "retire"}},
    {"approve", {"okay", "accept", "endorse", "sign off", "greenlight"}},
    {"cancel", {"abort", "void", "revoke", "call off", "scrap"}},
    {"export", {"download", "dump", "extract", "save out", "output"}},
    {"import", {"upload", "load", "ingest", "bring in", "pull in"}},
    {"assign", {"allocate", "give", "hand", "delegate", "route"}},
    {"close", {"resolve", "finish", "complete", "wrap up", "settle"}},
    {"open", {"reopen", "launch", "unlock", "start", "begin"}},
    {"restore", {"recover", "undelete", "revive", "bring back", "reinstate"}},
}};

inline constexpr std::array<Object, 10> kObjects = {{
    {"invoice", {"bill", "bills", "receipt", "invoices", "statement"}},
    {"order", {"purchase", "booking", "orders", "requisition", "sale"}},
    {"ticket", {"issue", "incident", "tickets", "case", "request"}},
    {"customer", {"client", "buyer", "clients", "patron", "shopper"}},
    {"report", {"summary", "digest", "reports", "overview", "writeup"}},
    {"payment", {"remittance", "transfer", "payments", "instalment", "payout"}},
    {"shipment", {"delivery", "parcel", "package", "consignment", "shipments"}},
    {"contract", {"agreement", "deal", "contracts", "lease", "covenant"}},
    {"account", {"profile", "login", "accounts", "user", "membership"}},
    {"project", {"initiative", "programme", "projects", "venture", "workstream"}},
}};

// What users say before a request; the empty opener is the bare request.
inline constexpr std::array<std::string_view, 12> kOpeners = {
    "", "", "", "", "please", "can you", "could you", "i need to", "i want to", "kindly", "help me", "go and"};

// Words users add around a request; none is a term of the catalogue.
inline constexpr std::array<std::string_view, 96> kFillers = {
    "today",     "asap",      "urgent",    "north",     "south",     "region",    "quarterly", "latest",
    "pending",   "big",       "new",       "old",       "team",      "finance",   "legal",     "vendor",
    "monthly",   "weekly",    "overdue",   "draft",     "second",    "final",     "internal",  "external",
    "premium",   "standard",  "european",  "domestic",  "priority",  "bulk",      "annual",    "spring",
    "autumn",    "partner",   "retail",    "wholesale", "online",    "branch",    "central",   "remote",
    "east",      "west",      "yearly",    "daily",     "tomorrow",  "yesterday", "morning",   "evening",
    "small",     "large",     "key",       "main",      "backup",    "duplicate", "rush",      "routine",
    "special",   "regular",   "corporate", "personal",  "local",     "global",    "nordic",    "pacific",
    "summer",    "winter",    "march",     "april",     "june",      "october",   "marketing", "sales",
    "support",   "payroll",   "audit",     "tax",       "supplier",  "enterprise", "starter",  "trial",
    "gold",      "silver",    "bronze",    "blue",      "red",       "green",     "alpha",     "beta",
    "pilot",     "flagship",  "seasonal",  "holiday",   "weekend",   "nightly",   "boston",    "berlin"};

// A fixed-seed generator (64-bit linear congruential, the upper bits).
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::size_t Below(std::size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_;
};

inline std::string NameOf(const Tool& tool, const Object& object) {
  return std::string(tool.action) + "_" + std::string(object.object);
}

// The 150 tools; every third one needs the object's id.
inline Catalogue Tools() {
  Catalogue catalogue;
  std::vector<std::string> names;
  for (std::size_t t = 0; t < kTools.size(); ++t) {
    for (std::size_t o = 0; o < kObjects.size(); ++o) {
      ToolDeclaration tool;
      tool.Name = NameOf(kTools[t], kObjects[o]);
      tool.Action = std::string(kTools[t].action);
      tool.Object = std::string(kObjects[o].object);
      tool.ObjectSegments = {tool.Object};
      tool.Title = tool.Action + " " + tool.Object;
      tool.Description = "The " + tool.Object + " tool: " + tool.Action + " one " + tool.Object + ".";
      if ((t * kObjects.size() + o) % 3 == 0) tool.RequiredParams = {tool.Object + "Id"};
      names.push_back(tool.Name);
      catalogue.Tools.push_back(std::move(tool));
    }
  }
  catalogue.Visible[std::string(kAgent)] = std::move(names);
  return catalogue;
}

// The tools that change something: all but those that list, get or export.
inline OrdinalSet Writes() {
  OrdinalSet writes;
  for (const Tool& tool : kTools)
    if (tool.action != "list" && tool.action != "get" && tool.action != "export")
      for (const Object& object : kObjects) writes.insert(NameOf(tool, object));
  return writes;
}

// One turn for the tool: an opener, the action or one of its other words,
// the object or one of its other words with fillers before and after it,
// drawn from the first `fillers` of the pool (a larger pool gives more
// distinct turns, so more candidate rows), and sometimes a number.
inline std::string TurnFor(Draw& draw, const Tool& tool, const Object& object, std::size_t fillers) {
  std::string turn(kOpeners[draw.Below(kOpeners.size())]);
  const auto say = [&turn](std::string_view word) {
    if (!turn.empty()) turn.push_back(' ');
    turn += word;
  };
  const std::size_t v = draw.Below(tool.verbs.size() + 2);
  say(v < 2 ? tool.action : tool.verbs[v - 2]);
  if (draw.Below(2) == 0) say("the");
  const std::size_t before = draw.Below(3);
  for (std::size_t k = 0; k < before; ++k) say(kFillers[draw.Below(fillers)]);
  const std::size_t n = draw.Below(object.nouns.size() + 2);
  say(n < 2 ? object.object : object.nouns[n - 2]);
  const std::size_t after = draw.Below(4);
  for (std::size_t k = 0; k < after; ++k) say(kFillers[draw.Below(fillers)]);
  if (draw.Below(3) == 0) say(std::to_string(100 + draw.Below(900)));
  return turn;
}

// The agent's record of `turn` as `reading` answers it: thumbed up when the
// answer is `meant`, down with `meant` as the correction otherwise.
inline FeedbackRecord Thumbed(VocabularyMiner::Reading& reading, const std::vector<std::string>& visible,
                              std::string turn, const std::string& meant) {
  FeedbackRecord record;
  record.Turn = std::move(turn);
  record.Agent = std::string(kAgent);
  for (const std::string& name : visible) record.Visible.emplace_back(name);
  const Selection& answer = reading.Answer(kAgent, record.Turn);
  record.Tool = answer.IsResolved() ? answer.Tool : std::string();
  record.Verdict = answer.IsResolved() ? "resolved" : "asked";
  if (record.Tool == meant) {
    record.Thumb = "up";
  } else {
    record.Thumb = "down";
    record.Corrected = meant;
  }
  return record;
}

// The miner's inputs for these logs: their catalogue and write tools, at L1.
inline MinerInputs LogInputs() {
  static const Catalogue catalogue = Tools();
  MinerInputs inputs;
  inputs.Catalogue = &catalogue;
  inputs.Rung = Rung::L1;
  inputs.Writes = Writes();
  return inputs;
}

// `count` records over the tools, each answered by `reading` and thumbed
// up when right, down with the meant tool otherwise; one in ten wrong
// answers is thumbed down without a correction.
inline std::vector<FeedbackRecord> Log(std::size_t count, std::size_t fillers, VocabularyMiner::Reading& reading,
                                       std::uint64_t seed = 48) {
  Draw draw(seed);
  std::vector<FeedbackRecord> records;
  records.reserve(count);
  const std::vector<std::string> visible = Router::VisibleTo(&reading.Catalogue(), kAgent);
  for (std::size_t i = 0; i < count; ++i) {
    const Tool& tool = kTools[draw.Below(kTools.size())];
    const Object& object = kObjects[draw.Below(kObjects.size())];
    FeedbackRecord record = Thumbed(reading, visible, TurnFor(draw, tool, object, fillers), NameOf(tool, object));
    if (record.Thumb == "down" && draw.Below(10) == 0) record.Corrected.clear();
    records.push_back(std::move(record));
  }
  return records;
}

// A labelled corpus: `count` turns over the tools in the catalogue's own
// words and in the other words, each labelled with its tool.
inline std::vector<RatchetCase> Corpus(std::size_t count, std::uint64_t seed = 4848) {
  Draw draw(seed);
  std::vector<RatchetCase> corpus;
  for (std::size_t i = 0; i < count; ++i) {
    const Tool& tool = kTools[draw.Below(kTools.size())];
    const Object& object = kObjects[draw.Below(kObjects.size())];
    RatchetCase labelled;
    labelled.Id = "g" + std::to_string(i);
    labelled.Agent = std::string(kAgent);
    labelled.Query = TurnFor(draw, tool, object, kFillers.size());
    labelled.Label = NameOf(tool, object);
    corpus.push_back(std::move(labelled));
  }
  return corpus;
}

}  // namespace kiv::bench_learning
