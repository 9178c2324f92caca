// kiv_call end to end: every reply compared byte for byte.
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "brenmoor_runtime.h"
#include "tests/address_limited_child.h"
#include "tests/sanitized_build.h"

namespace {

// Lets unique_ptr release replies from kiv_call through kiv_free.
struct reply_deleter {
  void operator()(char* reply) const { kiv_free(reply); }
};

// A null reply both fails the EXPECT and returns an empty string, so the caller's comparison also
// fails instead of dereferencing null.
std::string call(const char* operation, const char* request) {
  std::unique_ptr<char, reply_deleter> reply(kiv_call(operation, request));
  EXPECT_NE(reply, nullptr);
  return reply ? std::string(reply.get()) : std::string();
}

// 64 hex digits, which is 32 bytes: exactly the minimum length the tenant_key error message names.
constexpr char kMasterKey[] = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";

// Builds the request by plain concatenation, with nothing escaped. rest must start with a comma to
// add members. For example, tenant_request("ab") gives {"master_key":"ab"}.
std::string tenant_request(std::string master_key, std::string rest = "") {
  return "{\"master_key\":\"" + master_key + "\"" + rest + "}";
}

// One call and its exact expected reply text. null_request makes the call pass a null pointer
// instead of request.
struct call_case {
  const char* name;
  const char* operation;  // may be null
  std::string request;
  bool null_request;
  std::string reply;
};

TEST(KivCallTest, Replies) {
  // Error replies list "error" before "ok", because envelope members come out sorted by name. A
  // null operation and an empty one are both reported as ''. The operation name is JSON-escaped
  // inside the message. A missing value and a non-object request both digest the same as null.
  const std::array<call_case, 22> cases = {{
      {"version with null request", "version", "", true, R"({"ok":true,"result":"1.0.0"})"},
      {"version with empty request", "version", "", false, R"({"ok":true,"result":"1.0.0"})"},
      {"version ignores the request", "version", "[1,2]", false, R"({"ok":true,"result":"1.0.0"})"},
      {"two spaces", "version", "  ", false,
       R"({"error":"the request is not JSON: line 1, column 3: expected a value, found the end of the document","ok":false})"},
      {"trailing content", "version", R"({"a":1}x)", false,
       R"({"error":"the request is not JSON: line 1, column 8: trailing content after the top-level value","ok":false})"},
      {"number beyond double range", "argument_digest", R"({"value":1e400})", false,
       R"({"error":"the request is not JSON: line 1, column 10: the number is too large for a double","ok":false})"},
      {"null operation", nullptr, "{}", false, R"({"error":"unknown operation ''","ok":false})"},
      {"empty operation", "", "{}", false, R"({"error":"unknown operation ''","ok":false})"},
      {"capitalised name", "Version", "{}", false, R"({"error":"unknown operation 'Version'","ok":false})"},
      {"name with a space", "version ", "{}", false, R"({"error":"unknown operation 'version '","ok":false})"},
      {"name needing escapes", "a\"b\n\x01", "{}", false,
       R"({"error":"unknown operation 'a\"b\n\u0001'","ok":false})"},
      {"near miss of an operation name", "tool_checks", "{}", false,
       R"({"error":"unknown operation 'tool_checks'","ok":false})"},
      {"digest without value is sha256 of null", "argument_digest", "{}", false,
       R"({"ok":true,"result":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b"})"},
      {"digest of a request that is not an object", "argument_digest", "[1]", false,
       R"({"ok":true,"result":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b"})"},
      {"digest of sorted members", "argument_digest", R"({"value":{"a":1,"b":2}})", false,
       R"({"ok":true,"result":"43258cff783fe7036d8a43033f830adfc60ec037382473548ac742b888292777"})"},
      {"digest ignores member order and spelling", "argument_digest",
       "{ \"value\" : {\"b\":2.0e0, \"\\u0061\":1} }", false,
       R"({"ok":true,"result":"43258cff783fe7036d8a43033f830adfc60ec037382473548ac742b888292777"})"},
      {"tenant key", "tenant_key", tenant_request(kMasterKey, R"(,"tenant":"acme","key_id":"k1")"), false,
       R"({"ok":true,"result":"1b1aa2abaa15fa9e4dc99248284a55ad9e1f028456d5152d096e5df5acbd8216"})"},
      {"tenant key from upper-case hex", "tenant_key",
       tenant_request("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
                      R"(,"tenant":"acme","key_id":"k1")"),
       false, R"({"ok":true,"result":"1b1aa2abaa15fa9e4dc99248284a55ad9e1f028456d5152d096e5df5acbd8216"})"},
      {"tenant key with absent tenant and key id", "tenant_key", tenant_request(kMasterKey), false,
       R"({"ok":true,"result":"f65c86d1709c2b644fc400cc60615420bd6f4eead1fb8a4a10efc0fd4b03d6d9"})"},
      {"tenant key of 31 bytes", "tenant_key", tenant_request(std::string(kMasterKey).substr(0, 62)), false,
       R"({"error":"the master key is not at least 32 bytes of hex","ok":false})"},
      {"tenant key not hex", "tenant_key", tenant_request(std::string(62, '0') + "zz"), false,
       R"({"error":"the master key is not at least 32 bytes of hex","ok":false})"},
      {"tenant key not a string", "tenant_key", R"({"master_key":12})", false,
       R"({"error":"the master key is not at least 32 bytes of hex","ok":false})"},
  }};
  // The request pointer is either nullptr or row.request.c_str(), which stays valid because cases
  // outlives the call.
  for (const call_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call(row.operation, row.null_request ? nullptr : row.request.c_str()), row.reply);
  }
}

// Changing the key id, the tenant or the master key must each change the derived key. The loops
// below compare all six pairs of the four replies.
TEST(KivCallTest, TenantKeyDependsOnEveryField) {
  const std::array<std::string, 4> replies = {
      call("tenant_key", tenant_request(kMasterKey, R"(,"tenant":"acme","key_id":"k1")").c_str()),
      call("tenant_key", tenant_request(kMasterKey, R"(,"tenant":"acme","key_id":"k2")").c_str()),
      call("tenant_key", tenant_request(kMasterKey, R"(,"tenant":"other","key_id":"k1")").c_str()),
      call("tenant_key", tenant_request(std::string(64, 'f'), R"(,"tenant":"acme","key_id":"k1")").c_str()),
  };
  // The indices i and j are streamed into the failure message to show which pair matched.
  for (std::size_t i = 0; i < replies.size(); ++i)
    for (std::size_t j = i + 1; j < replies.size(); ++j) EXPECT_NE(replies[i], replies[j]) << i << j;
}

TEST(KivCallTest, DigestDependsOnlyOnTheValue) {
  const std::string one = call("argument_digest", R"({"value":1})");
  for (const char* spelling : {R"({"value":1.0})", R"({"value":1e0})", R"({"value":10E-1})",
                               " {\"value\" :\t1 }\n"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(call("argument_digest", spelling), one);
  }
  EXPECT_NE(call("argument_digest", R"({"value":"1"})"), one);
  EXPECT_EQ(call("argument_digest", R"({"value":"\u00e9\/"})"),
            call("argument_digest", "{\"value\":\"\xC3\xA9/\"}"));
}

// Calls share nothing but constants, so replies do not depend on other threads.
TEST(KivCallTest, ConcurrentCallsGiveTheSameReplies) {
  const std::string request = tenant_request(kMasterKey, R"(,"tenant":"acme","key_id":"k1")");
  // The expected reply is computed once on this thread before any worker starts.
  const std::string expected = call("tenant_key", request.c_str());
  // Each thread has its own counter slot, so no element is written by two threads, and the counts
  // are read only after every join.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // The lambda captures request, expected and mismatches by reference, and t by value, so each
    // thread keeps its own index.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::unique_ptr<char, reply_deleter> reply(kiv_call("tenant_key", request.c_str()));
        if (!reply || expected != reply.get()) ++mismatches[t];
        // Only the reply's presence is checked here; its text is covered by the Replies test.
        std::unique_ptr<char, reply_deleter> missing(kiv_call("argument_digest", "{}"));
        if (!missing) ++mismatches[t];
      }
    });
  }
  // All threads must be joined before mismatches is read.
  for (std::thread& thread : threads) thread.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
}

// A request whose reading needs far more memory than the process may take:
// the error reply, never a crash or a null reply.
TEST(KivCallTest, MemoryRunningOutIsAnErrorReply) {
#ifdef KIV_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves terabytes of address space for itself";
#else
  const std::string request = R"({"value":)" + kiv::testing::MillionZeros() + "}";
  const auto digest = [&] { return call("argument_digest", request.c_str()); };
  // std::size_t{8} << 20 is 8,388,608 bytes, the address-space limit passed to the child. The
  // expected reply shows that std::bad_alloc is caught and reported by name.
  EXPECT_EQ(kiv::testing::InAddressLimitedChild(std::size_t{8} << 20, digest),
            R"({"error":"the runtime failed: std::bad_alloc","ok":false})");
  // With memory to spare the same request is digested.
  EXPECT_TRUE(digest().starts_with(R"({"ok":true,"result":")"));
#endif
}

// kiv_free(nullptr) must simply return. kiv_runtime_version must return the same pointer on every
// call, not just equal text.
TEST(KivCallTest, FreeAcceptsNullAndVersionIsConstant) {
  kiv_free(nullptr);
  EXPECT_STREQ(kiv_runtime_version(), "1.0.0");
  EXPECT_EQ(kiv_runtime_version(), kiv_runtime_version());
}

}  // namespace
