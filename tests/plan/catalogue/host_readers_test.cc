#include "plan/catalogue/host_readers.h"

#include <gtest/gtest.h>

#include <functional>

#include "plan/support/errors.h"

namespace kiv {
namespace {

// This library cannot run a host's code: every reader says so before it
// looks at its arguments, even for a folder that exists.
TEST(HostReaders, AnswerNotSupported) {
  const std::pair<const char*, std::function<void()>> rows[] = {
      {"agents", [] { Extractor::ReadAgents("/tmp", "Factory", "Constants", "Engine.dll"); }},
      {"surfaces",
       [] { Extractor::ReadSurfaces("/tmp", "Host.dll", "Relay", "Methods", "Style", "Vars"); }},
      {"names", [] { Extractor::ReadNames("/tmp/Host.dll", "", ""); }},
  };
  for (const auto& [name, read] : rows) {
    SCOPED_TRACE(name);
    try {
      read();
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kNotSupported);
    }
  }
}

}  // namespace
}  // namespace kiv
