#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/selection/reader.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

// The declared words of every kin group holding a form of the token, the
// same whether the group's words or the declared terms are the fewer.
TEST(KinTargetsTest, TheDeclaredWordsOfTheTokensGroups) {
  const std::unique_ptr<HostVocabulary> host = HostVocabulary::Parse(std::string_view(
      R"({"version":1,"kin":{"money":["cash","funds","payment"],"team":["crew","squad"],)"
      R"("charges":["payment","invoice","bill","fee","levy","toll"]}})"));
  const Selector::Reader reader(*host);
  struct Row {
    const char* token;
    OrdinalSet declared;
    OrdinalSet targets;
  };
  const Row rows[] = {
      {"cash", {"funds"}, {"funds"}},
      {"cash", {"funds", "payment", "ledger", "crew", "toll"}, {"funds", "payment"}},
      {"payment", {"invoice", "cash"}, {"cash", "invoice"}},
      {"payments", {"toll"}, {"toll"}},
      {"crews", {"squad", "a", "b", "c"}, {"squad"}},
      {"crew", {"cash"}, {}},
      {"stranger", {"cash"}, {}},
      {"cash", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(reader.KinTargets(row.token, row.declared), row.targets);
  }
}

}  // namespace
}  // namespace kiv
