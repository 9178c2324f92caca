// Calling the runtime through its exported entry, and the two reply
// envelopes spelt out, for tests that compare replies byte for byte.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "brenmoor_runtime.h"

namespace brenmoor::testing {

struct reply_deleter {
  void operator()(char* reply) const { kiv_free(reply); }
};

inline std::string call(const char* operation, const std::string& request) {
  std::unique_ptr<char, reply_deleter> reply(kiv_call(operation, request.c_str()));
  EXPECT_NE(reply, nullptr);
  return reply ? std::string(reply.get()) : std::string();
}

// The failure envelope of a message holding no control bytes.
inline std::string error_reply(const std::string& message) {
  std::string escaped;
  for (char c : message) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "{\"error\":\"" + escaped + "\",\"ok\":false}";
}

inline std::string ok_reply(const std::string& result) {
  return "{\"ok\":true,\"result\":" + result + "}";
}

}  // namespace brenmoor::testing
