// The session history chain through kiv_call: what a history that was
// edited, reordered, cut or extended answers, and how chains live on.
#include <algorithm>
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "check_harness.h"

namespace brenmoor::check_test {
namespace {

// A host session of three allowed reads with outcomes, which every row then
// damages in its own way before the fourth check.
host_session three_reads() {
  // The session id "s-chain" is part of the seed, so the refusal rows below compare against
  // expected_seed(key_one, "k1", "s-chain").
  host_session host(shared_catalogue(), "s-chain");
  for (const char* query : {R"({"q":"a"})", R"({"q":"b"})", R"({"q":"c"})"}) {
    host.check("lookup", query);
    // size() - 1 is the index of the entry this check just appended: 0, then 1, then 2. So the
    // three reads sit at steps 0 to 2, each marked "ran", and the fourth check of an undamaged
    // history lands at step 3.
    host.set_outcome(host.history().elements.size() - 1, "ran");
  }
  return host;
}

// One row of the table. name feeds SCOPED_TRACE, damage mutates a fresh three-read host, and
// still_valid says whether the fourth check must be allowed at step 3 or refused with
// history_invalid.
struct damage_case {
  const char* name;
  std::function<void(host_session&)> damage;
  bool still_valid;
};

// Only four rows keep the history valid: the untouched one, the last outcome changed, the last
// outcome removed, and a step rewritten as 2.0. Every other row expects a refusal.
const std::array<damage_case, 15> damage_cases = {{
    {"an honest history replays", [](host_session&) {}, true},
    {"the last entry's outcome is free until the next entry binds it",
     [](host_session& h) { h.set_outcome(2, "failed"); }, true},
    {"the last entry without an outcome still replays",
     [](host_session& h) {
       // A reference, so the erase-remove below strips the outcome member from the host's own last
       // entry rather than from a copy.
       json_members& members = h.history().elements[2].members;
       members.erase(std::remove_if(members.begin(), members.end(),
                                    [](const json_member& m) { return m.name == "outcome"; }),
                     members.end());
     },
     true},
    {"a step written as 2.0 is the same step",
     [](host_session& h) { set_member(h.history().elements[2], "step", make_number(2.0)); }, true},
    {"an earlier outcome changed", [](host_session& h) { h.set_outcome(0, "failed"); }, false},
    {"an earlier member changed",
     [](host_session& h) { set_member(h.history().elements[1], "answer", make_string("refuse")); },
     false},
    {"a note added by the host",
     [](host_session& h) { set_member(h.history().elements[1], "note", make_string("hi")); },
     false},
    {"two entries swapped",
     [](host_session& h) { std::swap(h.history().elements[0], h.history().elements[1]); }, false},
    {"two entries swapped with their steps renumbered",
     [](host_session& h) {
       // After the swap the steps read 1, 0, 2. Renumbering restores 0, 1, 2, yet the row still
       // expects a refusal, so the order is checked through more than the step numbers.
       std::swap(h.history().elements[0], h.history().elements[1]);
       set_member(h.history().elements[0], "step", make_number(0));
       set_member(h.history().elements[1], "step", make_number(1));
     },
     false},
    {"the last entry cut", [](host_session& h) { h.history().elements.pop_back(); }, false},
    {"the first entry cut",
     [](host_session& h) { h.history().elements.erase(h.history().elements.begin()); }, false},
    {"an entry repeated at the end",
     [](host_session& h) {
       // A copy of the last entry given step 3 looks like a proper next step, but no check
       // returned it, so the row expects a refusal.
       json_value copy = h.history().elements[2];
       set_member(copy, "step", make_number(3));
       h.history().elements.push_back(copy);
     },
     false},
    {"a token of another key id", [](host_session& h) { h.token()[1] = '0'; }, false},
    {"a token with one digit changed",
     [](host_session& h) { h.token().back() = h.token().back() == '0' ? '1' : '0'; }, false},
    {"a history with no token at all", [](host_session& h) { h.token().clear(); }, false},
}};

// Each row damages a fresh host and then proposes the fourth call. Refused rows check the result,
// then the exact reply text, then a receipt.
TEST(HistoryChainTest, DamagedHistoriesAreRefused) {
  for (const damage_case& row : damage_cases) {
    SCOPED_TRACE(row.name);
    host_session host = three_reads();
    row.damage(host);
    // host.request builds the call from the damaged history and token; the exact-text comparison
    // below builds the same request again.
    const json_value result = reply("tool_check", host.request("lookup", R"({"q":"d"})"));
    const json_value& answer = member_of(result, "result");
    if (row.still_valid) {
      EXPECT_EQ(string_member(answer, "reason"), "allow");
      // Earlier entries at steps 0, 1 and 2 make the allowed fourth entry step 3.
      EXPECT_EQ(member_of(member_of(answer, "entry"), "step").number, 3);
      continue;
    }
    // The refusal starts a new chain at step 0 from the seed of the current key.
    EXPECT_EQ(call("tool_check", host.request("lookup", R"({"q":"d"})")),
              expected_reply_text({.answer = "refuse",
                                   .reasons = {"history_invalid"},
                                   .decided_by = "history",
                                   .tool = "lookup",
                                   .arguments = R"({"q":"d"})",
                                   .step = 0,
                                   .previous_token = expected_seed(key_one, "k1", "s-chain")}));
    // The receipt refuses it as well, without a step.
    EXPECT_EQ(canonical_text(host.receipt("lookup", R"({"q":"c"})")),
              R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"history_invalid","step":null})");
  }
}

TEST(HistoryChainTest, AHostThatAcceptsTheResetReplaysAgain) {
  host_session host = three_reads();
  // Cutting the last entry makes the next check a history refusal.
  host.history().elements.pop_back();
  const json_value refused = host.check("lookup", R"({"q":"d"})");
  ASSERT_EQ(string_member(refused, "reason"), "history_invalid");
  // The host replaces its history with the refusal's entry and keeps its token.
  json_value entry = member_of(refused, "entry");
  // A fresh array drops every old entry, so the history holds only the refusal's entry, which
  // starts the new chain at step 0.
  host.history() = make_array();
  host.history().elements.push_back(std::move(entry));
  // The chain begun by the refusal replays, so the next call is allowed.
  EXPECT_EQ(string_member(host.check("lookup", R"({"q":"e"})"), "reason"), "allow");
}

// Only host.request is used here, which refused_for_history calls on a const host, so the history
// stays empty and each row tests a token alone.
TEST(HistoryChainTest, EmptyHistoriesAndSeeds) {
  host_session host(shared_catalogue(), "s-empty");
  // key_one under id k1 is the key the host's default keys make current, as the first row's
  // expectation shows.
  const std::string seed = expected_seed(key_one, "k1", "s-empty");
  struct empty_case {
    const char* name;
    std::string token;
    bool valid;
  };
  const std::array<empty_case, 4> cases = {{
      {"an empty token starts at the current key's seed", "", true},
      {"the seed itself is a valid token", seed, true},
      {"the seed of an older key still replays", expected_seed(key_zero, "k0", "s-empty"), true},
      {"another session's seed does not", expected_seed(key_one, "k1", "s-other"), false},
  }};
  for (const empty_case& row : cases) {
    SCOPED_TRACE(row.name);
    // The token is assigned per row, so no row inherits a token that an earlier row's reply left
    // behind.
    host.token() = row.token;
    const json_value result =
        member_of(reply("tool_check", host.request("lookup", "{}")), "result");
    EXPECT_EQ(string_member(result, "reason"), row.valid ? "allow" : "history_invalid");
  }
}

TEST(HistoryChainTest, AChainKeepsTheKeyOfItsSeedAfterRotation) {
  host_session host(shared_catalogue(), "s-rotate");
  // The chain starts from a seed of key_zero under k0 rather than from the current k1 seed.
  host.token() = expected_seed(key_zero, "k0", "s-rotate");
  const json_value first = host.check("lookup", "{}");
  // The issued token begins with the key id and a point, so the chain stays on k0 even though k1
  // is current.
  EXPECT_EQ(string_member(first, "history_token").substr(0, 3), "k0.");
  EXPECT_EQ(string_member(host.check("lookup", "{}"), "reason"), "allow");
  // After two allowed checks, the token the host holds still carries the k0 prefix.
  EXPECT_EQ(host.token().substr(0, 3), "k0.");

  // Once the old key leaves the ring, the chain no longer replays.
  json_value request = host.request("lookup", "{}");
  // A ring naming only k1 drops k0, so the k0 chain can no longer be checked and is refused.
  set_member(request, "keys",
             parse(R"({"current":"k1","tenant_keys":{"k1":")" + std::string(key_one) + "\"}}"));
  EXPECT_EQ(string_member(member_of(reply("tool_check", request), "result"), "reason"),
            "history_invalid");
}

}  // namespace
}  // namespace brenmoor::check_test
