// A lexicon as large as the plan call reads, read under a 4 GB limit on
// the process's address space: the cap on the file and the memory reading
// it takes agree. Here rather than among the plan tests because it changes
// a limit of the whole process while it runs. And a request that needs more
// memory than a child process may take: the out-of-memory reply.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plan/entry/exports.h"
#include "plan/entry/lexicon_file.h"
#include "tests/address_limited_child.h"
#include "tests/plan/entry/plan_call_fixture.h"
#include "tests/sanitized_build.h"

namespace kiv {
namespace {

// Derivation entries of eight-letter words, six to a list, then spaces up
// to exactly `bytes`: a shape of many short words, the costliest per byte.
[[maybe_unused]] std::string LexiconOf(std::size_t bytes) {
  std::string text = R"({"verb_synsets":{"get":["s"],"fetch":["s"]},"synset_verbs":{"s":["fetch","get"]},)"
                     R"("derivation":{)";
  text.reserve(bytes);
  char word[16];
  const std::string closing = "}}\n";
  for (unsigned key = 0;; ++key) {
    std::string entry = key == 0 ? "" : ",";
    std::snprintf(word, sizeof word, "k%07u", key);
    entry += '"' + std::string(word) + "\":[";
    for (unsigned i = 0; i < 6; ++i) {
      std::snprintf(word, sizeof word, "w%07u", (key * 6 + i) % 9999991);
      entry += (i == 0 ? "\"" : ",\"") + std::string(word) + '"';
    }
    entry += ']';
    if (text.size() + entry.size() + closing.size() > bytes) break;
    text += entry;
  }
  text += "}}";
  text.append(bytes - text.size() - 1, ' ');
  text += '\n';
  return text;
}

TEST(LexiconAtTheReadCap, ReadsUnderAFourGigabyteAddressSpaceLimit) {
#ifdef KIV_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves terabytes of address space for itself";
#else
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kiv_lexicon_at_cap_" + std::to_string(::getpid()) + ".json")).string();
  {
    const std::string text = LexiconOf(LexiconFile::kMaxLexiconBytes);
    ASSERT_EQ(text.size(), LexiconFile::kMaxLexiconBytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &was), 0);
  rlimit limited = was;
  limited.rlim_cur = std::min<rlim_t>(rlim_t{4} << 30, was.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
  const std::string reply = testing::PlanCall(
      testing::BillingRequest(R"(,"lexicon":")" + path + R"(","prompt":"list the invoices for acme")"));
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &was), 0);
  Exports::ForgetKept();
  std::filesystem::remove(path);
  EXPECT_NE(reply.find(R"({"ok":true,)"), std::string::npos) << reply.substr(0, 300);
#endif
}

TEST(PlanCallUnderAnAddressLimit, MemoryRunningOutIsTheOutOfMemoryReply) {
#ifdef KIV_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves terabytes of address space for itself";
#else
  // A member the plan call has no use for, read all the same.
  const std::string request =
      testing::BillingRequest(R"(,"padding":)" + testing::MillionZeros() + R"(,"prompt":"list the invoices for acme")");
  const auto plan = [&] { return testing::PlanCall(request); };
  EXPECT_EQ(testing::InAddressLimitedChild(std::size_t{8} << 20, plan),
            R"({"ok":false,"error":"internal error: out of memory"})");
  // With memory to spare the same request is planned.
  EXPECT_TRUE(plan().starts_with(R"({"ok":true,)"));
#endif
}

}  // namespace
}  // namespace kiv
