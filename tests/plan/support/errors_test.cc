/*
 * Checks that the error-kind name table is indexed by enum value, holds unique names and ends at
 * kJsonReading, and that an Error keeps its kind and its whole message, including bytes past a
 * NUL, through a copy.
 */
#include "plan/support/errors.h"

#include <gtest/gtest.h>

#include <set>

namespace kiv {
namespace {

TEST(ErrorKinds, TableListsEveryKindOnceInEnumOrder) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kErrorKindNames.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kErrorKindNames[i].kind), i);
    EXPECT_TRUE(names.insert(kErrorKindNames[i].name).second) << kErrorKindNames[i].name;
  }
  EXPECT_EQ(static_cast<std::size_t>(ErrorKind::kJsonReading) + 1, kErrorKindNames.size());
}

TEST(ErrorKinds, ErrorCarriesKindAndMessage) {
  const Error error(ErrorKind::kFormat, "/terms/0: the term is empty");
  EXPECT_EQ(error.kind(), ErrorKind::kFormat);
  EXPECT_EQ(error.message(), "/terms/0: the term is empty");
  EXPECT_EQ(NameOf(error.kind()), "format");
}

TEST(ErrorKinds, MessageIsCarriedWholePastAZeroByte) {
  const std::string message = std::string("'L9") + '\0' + "x' is not a rung";
  const Error error(ErrorKind::kArgument, message);
  const Error copy = error;
  EXPECT_EQ(error.message(), message);
  EXPECT_EQ(copy.message(), message);
}

}  // namespace
}  // namespace kiv
