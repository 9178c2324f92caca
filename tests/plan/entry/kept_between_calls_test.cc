// What the plan call keeps between calls: replies of a warm library equal
// those of one that kept nothing, byte for byte, on every road of the
// session wire and every rung; a lexicon file that changed is read again,
// one that was refused is never kept, at most four are kept; and sixteen
// threads on warm entries answer as one does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/catalogue/catalogue_document.h"
#include "plan/support/cache_limits.h"
#include "plan/entry/exports.h"
#include "plan/entry/kept_lexicons.h"
#include "plan/entry/kept_planners.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "tests/plan/entry/plan_call_fixture.h"
#include "tests/plan_memory/hostile_lexicons.h"
#include "tests/shipped_lexicon.h"

namespace kiv {
namespace {

using testing::PlanCall;

const std::string kShipped = std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json";

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(KIV_TEST_DATA) + "/entry/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Waits until a file written now counts as settled, so that a copy read
// afterwards is kept.
void LetSettle() {
  std::this_thread::sleep_for(std::chrono::nanoseconds(KeptLimits::kSettledAfterNs) +
                              std::chrono::milliseconds(50));
}

std::string ContextOf(const std::string& reply) {
  const JsonDocument document = JsonDocument::Parse(reply);
  const JsonValue* result = document.root().Find("result");
  if (result == nullptr || result->Find("context") == nullptr) return "null";
  return std::string(result->Find("context")->raw());
}

// A catalogue with a read, a write and a destructive write, each described,
// so that every rung admits words of its own.
constexpr std::string_view kCatalogue =
    R"({"tools":[{"name":"list_invoices","action":"list","object_segments":["invoices"],)"
    R"("title":"List invoices","description":"Lists the invoices of a customer account.",)"
    R"("read_only":true,"required_params":["customer"]},)"
    R"({"name":"send_invoice","action":"send","object_segments":["invoice"],)"
    R"("title":"Send invoice","description":"Emails an invoice to its customer.",)"
    R"("required_params":["invoice_id"]},)"
    R"({"name":"delete_invoice","action":"delete","object_segments":["invoice"],)"
    R"("title":"Delete invoice","description":"Removes a draft invoice for good.",)"
    R"("destructive":true,"required_params":["invoice_id"]}],)"
    R"("agents":[{"name":"billing","allowed_tools":["list_invoices","send_invoice","delete_invoice"]}],)"
    R"("consent_predicate":"destructive_or_not_read_only"})";

// A host vocabulary that differs from the default: one more phrasal verb.
constexpr std::string_view kVocabulary =
    R"({\"version\":1,\"phrasal\":[{\"verb\":\"fire\",\"particle\":\"off\",\"reads_as\":\"send\"}]})";

struct Config {
  std::string name;
  std::string members;  // begins with a comma
};

std::vector<Config> Configs() {
  std::vector<Config> setups;
  for (const char* rung : {"L0", "L1", "L2", "L3", "L4", "L5"}) {
    const bool needs_lexicon = rung[1] >= '2';
    for (int vocabulary = 0; vocabulary < 2; ++vocabulary) {
      for (int lexicon = needs_lexicon ? 1 : 0; lexicon < 2; ++lexicon) {
        std::string members = std::string(R"(,"rung":")") + rung + "\"";
        if (vocabulary == 1) members += R"(,"vocabulary":")" + std::string(kVocabulary) + "\"";
        if (lexicon == 1) members += R"(,"lexicon":")" + kShipped + "\"";
        setups.push_back({std::string(rung) + (vocabulary ? " with vocabulary" : "") +
                              (lexicon ? " with lexicon" : ""),
                          members});
      }
    }
  }
  return setups;
}

std::string Request(const Config& setup, const std::string& session) {
  return std::string(R"({"catalogue":)") + std::string(kCatalogue) + R"(,"agent":"billing")" +
         setup.members + session + "}";
}

// One conversation per setup that takes every road: a plan that asks, the
// held write answered, a chain's results reported, a confirmation, a record
// of reported calls, and a refusal. Each request's session follows from the
// replies before it, as a host's would; `call` answers each.
std::vector<std::pair<std::string, std::string>> Conversation(
    const Config& setup, const std::function<std::string(const std::string&)>& call) {
  std::vector<std::pair<std::string, std::string>> turns;
  const auto send = [&](const std::string& road, const std::string& session) {
    const std::string request = Request(setup, session);
    turns.emplace_back(road + ": " + request, call(request));
    return turns.back().second;
  };
  const std::string ask = send("plan", R"(,"prompt":"delete an invoice")");
  send("held write", R"(,"prompt":"i-42","context":)" + ContextOf(ask));
  send("plan, listing", R"(,"prompt":"send the invoices of customer c-7")");
  const std::string chain = ReadData("chain_one_value_asks_the_write.request.json");
  const JsonDocument chain_request = JsonDocument::Parse(chain);
  std::string chain_session;
  for (std::string_view name : {"context", "answered"})
    if (const JsonValue* value = chain_request.root().Find(name))
      chain_session += ",\"" + std::string(name) + "\":" + std::string(value->raw());
  const std::string held = send("chain results", chain_session);
  send("confirm", R"(,"confirm":true,"context":)" + ContextOf(held));
  send("record", R"(,"answered":[{"tool":"list_invoices","arguments":{"customer":"c-7"},)"
                 R"("result":[{"invoice_id":"i-1"}]}])");
  send("refused", R"(,"confirm":true)");
  return turns;
}

class KeptBetweenCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    Exports::ForgetKept();
  }
  void TearDown() override { Exports::ForgetKept(); }
};

TEST_F(KeptBetweenCalls, WarmRepliesAreTheRepliesOfALibraryThatKeptNothing) {
  KIV_NEED_SHIPPED_LEXICON();
  // Fresh: everything kept is dropped before each request.
  const auto fresh = [](const std::string& request) {
    Exports::ForgetKept();
    return PlanCall(request);
  };
  const auto warm = [](const std::string& request) { return PlanCall(request); };
  for (const Config& setup : Configs()) {
    SCOPED_TRACE(setup.name);
    const auto expected = Conversation(setup, fresh);
    // Twice warm: the first run fills what is kept, the second finds it.
    for (int round = 0; round < 2; ++round) {
      const auto replies = Conversation(setup, warm);
      ASSERT_EQ(replies.size(), expected.size());
      for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].first, expected[i].first);
        EXPECT_EQ(replies[i].second, expected[i].second) << replies[i].first;
      }
    }
    EXPECT_NE(expected.front().second.find(R"("ok":true)"), std::string::npos) << expected.front().second;
  }
}

TEST_F(KeptBetweenCalls, PlannersAreKeptWithinTheBytesOfTheirTexts) {
  const auto built = [](std::size_t text_bytes) {
    auto made = std::make_shared<KeptPlanners::Built>();
    made->text_bytes = text_bytes;
    return made;
  };
  const auto key = [](int i) { return KeptPlanners::KeyOf(std::to_string(i), "", {}, "L1", "refuse", "run", 0); };
  const auto kept = [&](int first, int last) {
    std::string found;
    for (int i = first; i <= last; ++i) found += KeptPlanners::Find(key(i)) != nullptr ? '+' : '-';
    return found;
  };
  // Three planners of a third of the budget each fit; a fourth drops the
  // least recently used.
  const std::size_t third = KeptLimits::kPlannerTextBytes / 3;
  for (int i = 0; i < 4; ++i) KeptPlanners::Keep(key(i), built(third));
  EXPECT_EQ(kept(0, 3), "-+++");
  // One larger than the budget is kept, alone.
  KeptPlanners::Keep(key(9), built(KeptLimits::kPlannerTextBytes + 1));
  EXPECT_EQ(kept(0, 3) + kept(9, 9), "----+");
  // However small, at most kPlanners are kept.
  for (int i = 10; i < 10 + static_cast<int>(KeptLimits::kPlanners) + 1; ++i) KeptPlanners::Keep(key(i), built(1));
  EXPECT_EQ(kept(9, 10), "--");
  EXPECT_EQ(kept(11, 10 + static_cast<int>(KeptLimits::kPlanners)), std::string(KeptLimits::kPlanners, '+'));
}

// Two planners kept one after the other, the views of one of them then
// grown, and that one looked up again: which of the two stay.
TEST_F(KeptBetweenCalls, PlannersAreKeptWithinTheBytesTheirRowsAndViewsHold) {
  const JsonDocument catalogue = JsonDocument::Parse(testing::kBillingCatalogue);
  const ExtractedModel model = Extractor::ReadModelFrom(catalogue.root(), "/catalogue");
  const auto built = [&](std::size_t held_bytes) {
    auto made = std::make_shared<KeptPlanners::Built>();
    made->host = HostVocabulary::Default();
    made->planner = std::make_unique<Planner>(model, *made->host, Lexicon::Empty(), "L1", "refuse", "run",
                                              std::vector<std::string>{});
    made->held_bytes = held_bytes;
    return made;
  };
  const auto key = [](int i) { return KeptPlanners::KeyOf(std::to_string(i), "", {}, "L1", "refuse", "run", 0); };
  constexpr std::size_t kBudget = KeptLimits::kPlannerBytes;
  constexpr std::size_t kSmall = 1024;
  constexpr int kNone = -1;
  struct Row {
    const char* name;
    std::size_t held[2];
    int viewed;  // the planner whose views grow, then looked up
    std::size_t view_bytes;
    const char* kept;
  };
  const Row rows[] = {
      {"two small planners both stay", {kSmall, kSmall}, kNone, 0, "++"},
      {"rows past the budget together drop the older", {kBudget / 2 + 1, kBudget / 2 + 1}, kNone, 0, "-+"},
      {"the newest is kept alone whatever its rows", {kSmall, kBudget + 1}, kNone, 0, "-+"},
      {"views kept by the newer drop the older", {kSmall, kSmall}, 1, kBudget, "-+"},
      {"views kept by the older drop the newer once the older is used", {kSmall, kSmall}, 0, kBudget, "+-"},
      {"views within the budget drop nothing", {kSmall, kSmall}, 0, kBudget / 2, "++"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeptPlanners::Forget();
    std::shared_ptr<const KeptPlanners::Built> planners[2];
    for (int i = 0; i < 2; ++i) planners[i] = KeptPlanners::Keep(key(i), built(row.held[i]));
    if (row.viewed != kNone) {
      // Views come in as agents are read: several, each part of the bytes.
      const TermTable& table = planners[row.viewed]->planner->Table;
      for (int view = 0; view < 4; ++view)
        table.KeepView("view " + std::to_string(view), std::make_shared<int>(view), row.view_bytes / 4);
      EXPECT_GE(planners[row.viewed]->Bytes(), row.held[row.viewed] + row.view_bytes);
      ASSERT_NE(KeptPlanners::Find(key(row.viewed)), nullptr);
    }
    std::string kept;
    for (int i = 0; i < 2; ++i) kept += KeptPlanners::Find(key(i)) != nullptr ? '+' : '-';
    EXPECT_EQ(kept, row.kept);
  }
}

TEST_F(KeptBetweenCalls, SixteenThreadsOnWarmEntriesAnswerAsOneThread) {
  KIV_NEED_SHIPPED_LEXICON();
  std::vector<std::string> requests;
  std::vector<std::string> expected;
  for (const Config& setup : Configs())
    for (const auto& [request, reply] : Conversation(setup, [](const std::string& r) { return PlanCall(r); })) {
      requests.push_back(request.substr(request.find(": ") + 2));
      expected.push_back(reply);
    }
  constexpr std::size_t kThreads = 16;
  std::vector<std::vector<std::string>> replies(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < requests.size(); ++i)
        replies[t].push_back(PlanCall(requests[(i + t) % requests.size()]));
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t)
    for (std::size_t i = 0; i < requests.size(); ++i)
      ASSERT_EQ(replies[t][i], expected[(i + t) % requests.size()]) << "thread " << t << " request " << i;
}

class KeptLexiconFiles : public ::testing::Test {
 public:
  void SetUp() override {
    KeptLexicons::Forget();
    char pattern[] = "/tmp/kiv_kept_lexicon_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    KeptLexicons::Forget();
    std::filesystem::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  // A lexicon whose one derivation links "send" to `sender` (five letters
  // keep the file's size whichever is given).
  static std::string Text(const std::string& sender) {
    return R"({"derivation":{"send":[")" + sender + R"("]}})";
  }
  static std::string SenderOf(const KeptLexicons::Held& held) {
    return std::string(held.lexicon->Derivation().at("send")[0]);
  }

  std::string dir_;
};

TEST_F(KeptLexiconFiles, AnUnchangedFileIsReadOnce) {
  const std::string path = Write("lexicon.json", Text("sendr"));
  LetSettle();
  const KeptLexicons::Held first = KeptLexicons::Get(path);
  const std::optional<KeptLexicons::Held> again = KeptLexicons::Find(path);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->lexicon.get(), first.lexicon.get());
  EXPECT_EQ(KeptLexicons::Get(path).serial, first.serial);
}

TEST_F(KeptLexiconFiles, AChangedFileIsReadAgain) {
  struct Row {
    const char* name;
    std::function<void(KeptLexiconFiles&, const std::string& path)> change;
    const char* sender;  // after the change
  };
  const std::array<Row, 4> rows = {{
      {"same size, new content, written in place",
       [](KeptLexiconFiles& test, const std::string&) { test.Write("lexicon.json", Text("sendx")); },
       "sendx"},
      {"renamed over",
       [](KeptLexiconFiles& test, const std::string& path) {
         const std::string other = test.Write("other.json", Text("sendy"));
         ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
       },
       "sendy"},
      {"touched",
       [](KeptLexiconFiles&, const std::string& path) {
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);
       },
       "sendr"},
      {"rewritten with the same bytes",
       [](KeptLexiconFiles& test, const std::string&) { test.Write("lexicon.json", Text("sendr")); },
       "sendr"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeptLexicons::Forget();
    const std::string path = Write("lexicon.json", Text("sendr"));
    LetSettle();
    const KeptLexicons::Held before = KeptLexicons::Get(path);
    ASSERT_TRUE(KeptLexicons::Find(path).has_value());
    row.change(*this, path);
    EXPECT_FALSE(KeptLexicons::Find(path).has_value());
    const KeptLexicons::Held after = KeptLexicons::Get(path);
    EXPECT_NE(after.serial, before.serial);
    EXPECT_EQ(SenderOf(after), row.sender);
    EXPECT_EQ(SenderOf(before), "sendr");  // the earlier copy lives while held
    EXPECT_FALSE(KeptLexicons::IsKept(before.serial));
  }
}

TEST_F(KeptLexiconFiles, AFileJustWrittenIsReadAgainUntilItSettles) {
  // Rewritten within one clock tick, a file may keep its identity; a copy
  // read so soon after a write is therefore not trusted.
  const std::string path = Write("lexicon.json", Text("sendr"));
  const KeptLexicons::Held first = KeptLexicons::Get(path);
  EXPECT_FALSE(KeptLexicons::Find(path).has_value());
  Write("lexicon.json", Text("sendz"));
  EXPECT_EQ(SenderOf(KeptLexicons::Get(path)), "sendz");
  LetSettle();
  const KeptLexicons::Held settled = KeptLexicons::Get(path);
  ASSERT_TRUE(KeptLexicons::Find(path).has_value());
  EXPECT_EQ(KeptLexicons::Find(path)->serial, settled.serial);
  EXPECT_NE(settled.serial, first.serial);
}

TEST_F(KeptLexiconFiles, ARefusedFileIsNeverKept) {
  struct Row {
    const char* name;
    std::function<std::string(KeptLexiconFiles&)> make;  // the path
  };
  const std::array<Row, 5> rows = {{
      {"not JSON", [](KeptLexiconFiles& t) { return t.Write("bad.json", "{\"derivation\":"); }},
      {"null", [](KeptLexiconFiles& t) { return t.Write("null.json", "null"); }},
      {"wrong shape", [](KeptLexiconFiles& t) { return t.Write("shape.json", R"({"derivation":[1]})"); }},
      {"a directory",
       [](KeptLexiconFiles& t) {
         std::filesystem::create_directory(t.dir_ + "/folder");
         return t.dir_ + "/folder";
       }},
      {"a FIFO",
       [](KeptLexiconFiles& t) {
         const std::string path = t.dir_ + "/fifo";
         ::mkfifo(path.c_str(), 0600);
         return path;
       }},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = row.make(*this);
    LetSettle();
    EXPECT_THROW(KeptLexicons::Get(path), Error);
    EXPECT_FALSE(KeptLexicons::Find(path).has_value());
  }
  // A good file turned bad: the refusal also drops the copy of the good one.
  const std::string path = Write("turned.json", Text("sendr"));
  LetSettle();
  const std::uint64_t good = KeptLexicons::Get(path).serial;
  Write("turned.json", "[]");
  EXPECT_THROW(KeptLexicons::Get(path), Error);
  EXPECT_FALSE(KeptLexicons::IsKept(good));
}

// Threads planning at every rung that reads a lexicon, over one path whose
// file another thread replaces under them: renamed over, rewritten in place,
// truncated and written again. Each reply is the reply of a library that
// kept nothing over one of the two texts the file holds in turn, or the
// refusal of a file caught half written; once the file has settled, the
// reply is the one over what it holds.
TEST_F(KeptLexiconFiles, ThreadsAnswerAsOneWhileTheFileIsReplacedUnderThem) {
  const std::string path = dir_ + "/lexicon.json";
  const std::array<std::string, 2> texts = {Text("sendr"), Text("sendx")};
  std::vector<std::string> requests;
  for (const char* rung : {"L2", "L3", "L4", "L5"})
    for (const char* prompt : {"delete an invoice", "send the invoices of customer c-7"})
      requests.push_back(std::string(R"({"catalogue":)") + std::string(kCatalogue) +
                         R"(,"agent":"billing","rung":")" + rung + R"(","lexicon":")" + path +
                         R"(","prompt":")" + prompt + "\"}");
  std::array<std::vector<std::string>, 2> expected;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    Write("lexicon.json", texts[t]);
    for (const std::string& request : requests) {
      Exports::ForgetKept();
      expected[t].push_back(PlanCall(request));
      ASSERT_TRUE(expected[t].back().starts_with(R"({"ok":true)")) << expected[t].back();
    }
  }

  // The refusal of the file caught emptied.
  const std::string kEmptyRefused = R"({"ok":false,"error":"lexicon: the lexicon at \u0027)" + path + R"(\u0027 is empty"})";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 0; round < 12; ++round) {
      const std::string& text = texts[static_cast<std::size_t>(round) % texts.size()];
      switch (round % 3) {
        case 0: {  // a new file renamed over the old
          const std::string other = Write("next.json", text);
          std::rename(other.c_str(), path.c_str());
          break;
        }
        case 1:  // rewritten in place
          Write("lexicon.json", text);
          break;
        default:  // emptied, then written again
          std::filesystem::resize_file(path, 0);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          Write("lexicon.json", text);
          break;
      }
      // Now and then the file settles, so a copy of it is kept and used.
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 == 3 ? 150 : 10));
    }
    done = true;
  });
  constexpr std::size_t kThreads = 8;
  std::vector<std::vector<std::pair<std::size_t, std::string>>> replies(kThreads);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < kThreads; ++t)
    readers.emplace_back([&, t] {
      for (std::size_t i = t; !done; ++i) {
        const std::size_t at = i % requests.size();
        replies[t].emplace_back(at, PlanCall(requests[at]));
      }
    });
  writer.join();
  for (std::thread& reader : readers) reader.join();
  for (std::size_t t = 0; t < kThreads; ++t)
    for (const auto& [at, reply] : replies[t])
      ASSERT_TRUE(reply == expected[0][at] || reply == expected[1][at] ||
                  reply.starts_with(R"({"ok":false,"error":"lexicon)") || reply == kEmptyRefused)
          << "thread " << t << ": " << requests[at] << "\n" << reply;
  LetSettle();
  for (std::size_t at = 0; at < requests.size(); ++at) {
    EXPECT_EQ(PlanCall(requests[at]), expected[1][at]);  // the last round wrote the second text
    EXPECT_EQ(PlanCall(requests[at]), expected[1][at]);
  }
}

TEST_F(KeptLexiconFiles, AtMostFourAreKeptTheLeastRecentlyUsedGoingFirst) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i <= KeptLimits::kLexicons; ++i)
    paths.push_back(Write("lexicon" + std::to_string(i) + ".json", Text("sendr")));
  LetSettle();
  std::vector<std::uint64_t> serials;
  for (std::size_t i = 0; i < KeptLimits::kLexicons; ++i) serials.push_back(KeptLexicons::Get(paths[i]).serial);
  // The first is used again, so the second is the least recently used.
  ASSERT_TRUE(KeptLexicons::Find(paths[0]).has_value());
  KeptLexicons::Get(paths.back());
  EXPECT_TRUE(KeptLexicons::IsKept(serials[0]));
  EXPECT_FALSE(KeptLexicons::IsKept(serials[1]));
  for (std::size_t i = 2; i < KeptLimits::kLexicons; ++i) EXPECT_TRUE(KeptLexicons::IsKept(serials[i]));
}

// A lexicon in which "hub" has 800 relatives of 800 relatives each: its
// derivation family (two steps) is 640,800 words, and a tool named after
// it would hold them all as terms.
TEST_F(KeptLexiconFiles, APlannerOfAHugeFamilyIsRefusedAndOthersOverTheLexiconStillPlan) {
  const std::string path = Write("lexicon.json", testing::HubLexiconText(800));
  const auto request = [&](const std::string& tool) {
    return R"({"catalogue":{"tools":[{"name":")" + tool + R"("}]},"rung":"L2","agent":"x","prompt":"get the hub",)"
           R"("lexicon":")" + path + R"("})";
  };
  const std::string refused = PlanCall(request("get_hub"));
  const std::string opening = R"({"ok":false,"error":"the catalogue\u0027s terms at L2 would hold about )";
  const std::string closing =
      R"( MB, more than the 64 MB a planner may hold: the lexicon gives its words more relatives than a WordNet )"
      R"(lexicon does; name another lexicon, or ask for L1, which reads none"})";
  ASSERT_GT(refused.size(), opening.size() + closing.size());
  EXPECT_EQ(refused.substr(0, opening.size()), opening) << refused;
  EXPECT_EQ(refused.substr(refused.size() - closing.size()), closing) << refused;
  EXPECT_NE(PlanCall(request("get_spoke")).find(R"("ok":true)"), std::string::npos);
}

}  // namespace
}  // namespace kiv
