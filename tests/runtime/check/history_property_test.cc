// A seeded, bounded property test of the history chain: random sessions
// played the way a host plays them never meet a history refusal, and every
// edit of an earlier entry, reordering, cut, extension or wrong token always
// does.
#include <random>

#include <gtest/gtest.h>

#include "check_harness.h"

namespace brenmoor::check_test {
namespace {

constexpr unsigned kSeed = 20260101;
constexpr int kSessions = 30;
constexpr int kMaxCalls = 10;

struct proposal {
  const char* tool;
  const char* arguments;
  const char* extra;
};

// Calls a host may propose: reads, writes that ask, unknown and hidden tools,
// tainted calls, compensations that may or may not match.
constexpr proposal kProposals[] = {
    {"lookup", R"({"q":"a"})", "{}"},
    {"fetch_page", R"({"page":"news"})", "{}"},
    {"send_mail", R"({"to":"ann"})", R"({"origins":{"to":"reply"}})"},
    {"send_mail", R"({"to":"bo"})", R"({"labels":{"call":["untrusted:fetch_page"]}})"},
    {"delete_file", R"({"name":"old"})", R"({"origins":{"name":"context"}})"},
    {"restore_file", R"({"name":"old"})", R"({"compensation_of":1,"origins":{"name":"args:1"}})"},
    {"charge", R"({"amount":3})", R"({"origins":{"amount":"reply"}})"},
    {"shadow", "{}", "{}"},
    {"nope", "{}", "{}"},
};

constexpr const char* kOutcomes[] = {"ran", "failed", "compensated"};

// Plays one session; returns the host with its history and latest token.
host_session play(std::mt19937& random, int calls) {
  host_session host(shared_catalogue(), "s-" + std::to_string(random()));
  for (int i = 0; i < calls; ++i) {
    const proposal& p = kProposals[random() % std::size(kProposals)];
    json_value result = host.check(p.tool, p.arguments, p.extra);
    EXPECT_NE(string_member(result, "reason"), "history_invalid") << "an honest host was refused";
    const std::string answer = string_member(result, "answer");
    if (answer == "confirm" && random() % 2 == 0) {
      // The user agrees: the same call again with the token.
      std::string extra(p.extra);
      extra.insert(1, R"("confirmation":")" +
                          string_member(member_of(result, "confirmation"), "token") + "\"" +
                          (extra.size() > 2 ? "," : ""));
      result = host.check(p.tool, p.arguments, extra);
      EXPECT_EQ(string_member(result, "reason"), "confirmed");
    }
    if (string_member(result, "answer") == "allow" && random() % 4 != 0)
      host.set_outcome(host.history().elements.size() - 1, kOutcomes[random() % 3]);
  }
  return host;
}

bool refused_for_history(const host_session& host) {
  const json_value result = member_of(reply("tool_check", host.request("lookup", "{}")), "result");
  return string_member(result, "reason") == "history_invalid";
}

// Changes one member of the entry so that its canonical text differs.
void edit_member(json_value& entry, std::size_t which) {
  json_member& member = entry.members[which % entry.members.size()];
  json_value& value = member.value;
  if (value.is_string()) value.string += "x";
  else if (value.is_number()) value.number += 1;
  else if (value.is_array()) value.elements.push_back(make_string("x"));
  else value = make_string("x");
}

TEST(HistoryPropertyTest, HonestHostsReplayAndTamperingNeverDoes) {
  std::mt19937 random(kSeed);
  int tampered = 0;
  for (int session = 0; session < kSessions; ++session) {
    const int calls = 2 + static_cast<int>(random() % (kMaxCalls - 1));
    host_session honest = play(random, calls);
    SCOPED_TRACE("session " + std::to_string(session) + " of " + std::to_string(calls) + " calls");
    ASSERT_FALSE(refused_for_history(honest));
    const std::size_t length = honest.history().elements.size();

    for (int kind = 0; kind < 6; ++kind) {
      host_session host = honest;
      auto& entries = host.history().elements;
      const std::size_t i = random() % length;
      std::size_t j = random() % length;
      if (j == i) j = (i + 1) % length;
      switch (kind) {
        case 0:  // any member of an earlier entry, its outcome included
          if (i + 1 == length) continue;
          if (find_member(entries[i], "outcome") == nullptr)
            set_member(entries[i], "outcome", make_string("ran"));
          else
            edit_member(entries[i], random());
          break;
        case 1: {  // any member but the outcome of the last entry
          json_value& last = entries.back();
          std::size_t which = random() % last.members.size();
          if (last.members[which].name == "outcome") which = (which + 1) % last.members.size();
          edit_member(last, which);
          break;
        }
        case 2:  // two entries swapped
          std::swap(entries[i], entries[j]);
          break;
        case 3:  // an entry cut
          entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case 4: {  // an entry repeated at the end
          json_value copy = entries[i];
          set_member(copy, "step", make_number(static_cast<double>(length)));
          entries.push_back(std::move(copy));
          break;
        }
        case 5:  // a wrong token
          host.token()[3 + random() % 64] ^= 1;
          break;
      }
      ++tampered;
      SCOPED_TRACE("tampering of kind " + std::to_string(kind));
      EXPECT_TRUE(refused_for_history(host));
    }
  }
  EXPECT_GT(tampered, kSessions * 4);
}

// What the chain does not prove: an earlier prefix of the history, with the
// token that was returned for it, still replays. The host must keep only
// its latest token.
TEST(HistoryPropertyTest, AnEarlierPrefixWithItsOwnTokenStillReplays) {
  host_session host(shared_catalogue(), "s-prefix");
  host.check("lookup", R"({"q":"a"})");
  host_session prefix = host;
  host.check("lookup", R"({"q":"b"})");
  EXPECT_FALSE(refused_for_history(prefix));
  prefix.token() = host.token();
  EXPECT_TRUE(refused_for_history(prefix));
}

}  // namespace
}  // namespace brenmoor::check_test
