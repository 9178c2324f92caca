// Construction, lookups and set_member.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/json/json.h"

namespace brenmoor {
namespace {

// A failed parse is recorded as a test failure, but result.value is still returned, and it is null
// on failure.
json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error;
  return result.value;
}

TEST(ValueTest, FreshValueIsNull) {
  json_value value;
  EXPECT_TRUE(value.is_null());
  EXPECT_EQ(canonical_text(value), "null");
}

// string_member defaults to "" and bool_member to false when no default is given. string_items
// keeps only string elements, in order, and returns empty for a non-array. For an absent member or
// a non-object, member_of returns the single shared_null object, identified by address.
TEST(ValueTest, LookupsYieldDefaultsForAbsentOrMistypedMembers) {
  const json_value request = parsed(R"({"s":"text","b":true,"n":1,"list":["x",1,"y",null]})");
  EXPECT_EQ(string_member(request, "s", "d"), "text");
  EXPECT_EQ(string_member(request, "n", "d"), "d");
  EXPECT_EQ(string_member(request, "absent"), "");
  EXPECT_TRUE(bool_member(request, "b", false));
  EXPECT_TRUE(bool_member(request, "s", true));
  EXPECT_FALSE(bool_member(request, "absent"));
  EXPECT_EQ(string_items(member_of(request, "list")), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(string_items(member_of(request, "s")).empty());
  EXPECT_EQ(&member_of(request, "absent"), &shared_null());
  EXPECT_EQ(&member_of(make_array(), "s"), &shared_null());
  EXPECT_EQ(find_member(request, "absent"), nullptr);
  EXPECT_EQ(find_member(make_string("x"), "s"), nullptr);
  EXPECT_EQ(string_or(member_of(request, "s"), "d"), "text");
  EXPECT_EQ(string_or(member_of(request, "b"), "d"), "d");
}

// Replacing a member keeps its position; a new name is appended at the end. Calling set_member on
// a non-object such as a number turns it into an object holding just that member.
TEST(ValueTest, SetMemberReplacesInPlaceOrAppends) {
  json_value object = parsed(R"({"a":1,"b":2})");
  set_member(object, "a", make_string("new"));
  set_member(object, "c", make_bool(false));
  EXPECT_EQ(object.members[0].name, "a");
  EXPECT_EQ(object.members[0].value.string, "new");
  EXPECT_EQ(object.members.size(), 3u);
  EXPECT_EQ(object.members[2].name, "c");

  json_value number = make_number(7);
  set_member(number, "k", make_null());
  EXPECT_EQ(canonical_text(number), "{\"k\":null}");
}

// Changing an object nested inside the copy must leave the original's text unchanged.
TEST(ValueTest, CopiesAreDeep) {
  json_value original = parsed(R"({"a":[1,{"b":2}]})");
  json_value copy = copy_value(original);
  set_member(copy.members[0].value.elements[1], "b", make_number(3));
  EXPECT_EQ(canonical_text(original), "{\"a\":[1,{\"b\":2}]}");
  EXPECT_EQ(canonical_text(copy), "{\"a\":[1,{\"b\":3}]}");
}

// int64_of truncates toward zero. 9223372036854774784 is 2^63 − 1024, the largest double below
// 2^63. 2^63 itself is refused, while −2^63 fits as INT64_MIN. NaN and ±1e300 give nullopt.
TEST(ValueTest, IntegerConversionIsRangeChecked) {
  struct row {
    const char* name;
    double value;
    std::optional<std::int64_t> expected;
  };
  const std::array<row, 9> cases = {{
      {"zero", 0.0, 0},
      {"truncates toward zero", -2.9, -2},
      {"positive fraction", 2.9, 2},
      {"largest below 2^63", 9223372036854774784.0, 9223372036854774784},
      {"2^63 is out", 9223372036854775808.0, std::nullopt},
      {"-2^63 is in", -9223372036854775808.0, INT64_MIN},
      {"1e300", 1e300, std::nullopt},
      {"-1e300", -1e300, std::nullopt},
      {"nan", std::nan(""), std::nullopt},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(int64_of(r.value), r.expected);
  }
}

}  // namespace
}  // namespace brenmoor
