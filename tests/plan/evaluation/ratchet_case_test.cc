// The ratchet's corpus file: what reads, and what is refused with the
// pointer of the offending value.
#include "plan/evaluation/ratchet_case.h"

#include <gtest/gtest.h>

#include "plan/support/errors.h"

namespace kiv {
namespace {

TEST(RatchetCaseTest, ReadsCasesWithDefaults) {
  // The "note" member at the top and the "extra" member inside the first case are outside the
  // schema and are read past without error, so unknown members are tolerated at both levels.
  const std::vector<RatchetCase> cases = Ratchet::ReadCases(
      R"({"note":1,"cases":[{"id":"c1","agent":"office","query":"send it","label":"send_email",)"
      R"("acceptable":["forward_email"],"needs_clarification":true,"arguments":{"to":"ann"},"shape":"typo",)"
      R"("extra":[1]},null,{"id":"c3"}]})");
  // The count is three, not two, because the null element keeps its place in the list.
  ASSERT_EQ(cases.size(), 3u);
  RatchetCase first;
  first.Id = "c1";
  first.Agent = "office";
  first.Query = "send it";
  first.Label = "send_email";
  first.Acceptable = {"forward_email"};
  first.NeedsClarification = true;
  first.Arguments = {{"to", "ann"}};
  first.Shape = "typo";
  EXPECT_EQ(cases[0], first);
  // A null element is an empty case.
  EXPECT_EQ(cases[1], RatchetCase{});
  EXPECT_EQ(cases[2].Id, "c3");
  // A missing "cases" member and a null one both read as no cases, while an object under "cases"
  // is refused below.
  EXPECT_TRUE(Ratchet::ReadCases(R"({})").empty());
  EXPECT_TRUE(Ratchet::ReadCases(R"({"cases":null})").empty());
}

TEST(RatchetCaseTest, RefusesWhatIsNoCorpus) {
  struct Row {
    std::string_view json;
    std::string_view message;
  };
  // Each message starts with the JSON pointer of the offending value. The root's pointer is empty,
  // so the top-level refusals begin at the colon. Array elements are indexed from 0, as in
  // /cases/0 and /acceptable/1, and object members by key, as in /arguments/to.
  const Row rows[] = {
      {R"([{"id":"c1"}])", ": expected an object"},
      {R"(42)", ": expected an object"},
      {R"(null)", ": expected an object"},
      {R"({"cases":{}})", "/cases: expected an array of cases"},
      {R"({"cases":[1]})", "/cases/0: expected an object"},
      {R"({"cases":[{"id":1}]})", "/cases/0/id: expected a string"},
      {R"({"cases":[{"needs_clarification":"yes"}]})", "/cases/0/needs_clarification: expected true or false"},
      {R"({"cases":[{"acceptable":["a",2]}]})", "/cases/0/acceptable/1: expected a string"},
      {R"({"cases":[{"arguments":{"to":3}}]})", "/cases/0/arguments/to: expected a string"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    try {
      (void)Ratchet::ReadCases(row.json);
      // Reaching this line means the input was accepted, and every row here must be refused.
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
      // The whole message is compared, so both the pointer prefix and the wording must match
      // exactly.
      EXPECT_EQ(std::string_view(error.what()), row.message);
    }
  }
}

}  // namespace
}  // namespace kiv
