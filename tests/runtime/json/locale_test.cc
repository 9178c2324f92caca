// Numbers must not follow the host process's locale: a host may have called
// setlocale with a comma decimal separator before loading the runtime.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "runtime/crypto/argument_digest.h"
#include "runtime/json/json.h"

namespace brenmoor {
namespace {

class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
      GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/setup.sh generates it)";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(CommaLocaleTest, ReadsAndWritesWithAPoint) {
  json_parse_result parsed = parse_json("[0.5,1.25e2,-3.75]");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.value.elements[0].number, 0.5);
  EXPECT_EQ(canonical_text(parsed.value), "[0.5,125,-3.75]");
  EXPECT_EQ(format_json_number(0.1), "0.1");
  EXPECT_EQ(format_json_number(1e-7), "1e-07");
}

TEST_F(CommaLocaleTest, DigestsDoNotChange) {
  // sha256 of [1,0.1,"x"], computed under the C locale.
  json_parse_result parsed = parse_json("[1.0,0.1,\"x\"]");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(argument_digest(parsed.value),
            "5ae8cd4a25525842728b0a0332705dc084740fc3d6dd3c13129bddf0624da280");
}

}  // namespace
}  // namespace brenmoor
