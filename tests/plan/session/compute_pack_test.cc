/*
 * Checks that the built-in prompt pack resource reads into a PromptPack with the expected members
 * and digest, and that Default hands out one shared instance. Read is shown to reject malformed
 * packs with a specific ErrorKind and message, accept empty strings and arrays, and keep the later
 * of two duplicate keys. The digest is taken over the raw bytes rather than the parsed members:
 * adding one space changes it while every member stays the same. Malformed inputs are built from
 * one shared tail of valid keys, so each row varies only the part under test.
 */
#include "plan/session/compute_pack.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/resources/resources.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

// Pins the resource by its size, its line count, its final newline and its digest, so any edit to
// the pack file fails here until these numbers are updated together.
TEST(PromptPackTest, BuiltInPackReadsWithItsSizeAndDigest) {
  const std::string bytes = PromptPack::ReadResource();
  EXPECT_EQ(bytes.size(), 2027u);
  // Thirteen newlines with a newline as the last byte means exactly 13 lines, each ending in '\n'.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 13);
  EXPECT_EQ(bytes.back(), '\n');
  const PromptPack& pack = PromptPack::Default();
  EXPECT_EQ(pack.Name, "compute_pack@1");
  EXPECT_EQ(pack.Digest, "47e1fd095596922daeff20e188520cfe5a1224e8ba5be83c6c47f68325e18bf7");
  EXPECT_EQ(pack.AllowedModules.size(), 9u);
  EXPECT_EQ(pack.AllowedBuiltins.size(), 27u);
  // Result types are compared as an ordered vector, so their order in the pack is part of what is
  // checked.
  EXPECT_EQ(pack.ResultTypes, (std::vector<std::string>{"number", "number[]", "table", "text"}));
  EXPECT_EQ(pack.ResultTypeWords.at("number").size(), 16u);
  EXPECT_EQ(pack.ResultTypeWords.at("table").size(), 17u);
  EXPECT_EQ(pack.ResultTypeWords.at("number[]").size(), 4u);
  // "text" has no phrase list. at("text") would throw, so count is used to show the key is absent.
  EXPECT_EQ(pack.ResultTypeWords.count("text"), 0u);
  // The phrase holds a multi-byte UTF-8 sequence, compared byte for byte with the escaped literal.
  EXPECT_EQ(pack.ResultTypeWords.at("table")[7], "list \xE2\x80\xA6 above");
  EXPECT_EQ(pack.UserTemplate, "Instruction: {instruction}\nResult type: {result_type}\nSchema:\n{schema}\n");
  EXPECT_EQ(pack.System.substr(0, 29), "Write one Python function, co");
  // Default returns the same object on every call, so a reference taken earlier stays valid and
  // equal.
  EXPECT_EQ(&PromptPack::Default(), &pack);
}

// The space goes in after the first byte. The parsed members still equal the default's, but the
// digest differs, which shows the digest is computed over the raw bytes.
TEST(PromptPackTest, OneMoreSpaceKeepsMembersAndChangesDigest) {
  std::string bytes = PromptPack::ReadResource();
  bytes.insert(1, " ");
  const PromptPack pack = PromptPack::Read(bytes);
  EXPECT_EQ(pack.System, PromptPack::Default().System);
  EXPECT_EQ(pack.AllowedBuiltins, PromptPack::Default().AllowedBuiltins);
  EXPECT_NE(pack.Digest, PromptPack::Default().Digest);
}

TEST(PromptPackTest, MalformedPacksFailWithTheirMessages) {
  // A valid tail holding every key after system. Rows append it after the keys they vary. Its
  // result_type_words is empty, so the tail never trips the words checks itself.
  const std::string rest =
      R"("user_template": "", "allowed_modules": [], "allowed_builtins": [], "result_types": ["number"], "result_type_words": {})";
  struct Row {
    const char* name;
    std::string text;
    // kJsonReading marks text the JSON reader rejects; kFormat marks well-formed JSON that does
    // not have the pack's shape.
    ErrorKind kind;
    // An empty message means only the kind is checked for that row.
    std::string message;
  };
  // The ordering rules show up in the rows. In "unknown before missing", system is also absent,
  // yet the unknown key is reported, so unknown keys are checked before missing ones. In "missing
  // in key order", the missing keys are listed in the pack's key order, "pack, system". Type
  // errors name a path, with array indices as in "/result_types/1".
  const std::array<Row, 11> rows = {{
      {"unknown before missing", R"({"pack": "p", "notes": 1, )" + rest + "}", ErrorKind::kFormat,
       "a prompt pack has no key notes"},
      {"missing in key order", "{" + rest + "}", ErrorKind::kFormat, "a prompt pack needs pack, system"},
      {"system not a string", R"({"pack": "p", "system": 5, )" + rest + "}", ErrorKind::kFormat,
       "/system is a string"},
      {"modules not an array",
       R"({"pack": "p", "system": "", "user_template": "", "allowed_modules": "math", "allowed_builtins": [], "result_types": [], "result_type_words": {}})",
       ErrorKind::kFormat, "/allowed_modules is an array of strings"},
      {"element not a string",
       R"({"pack": "p", "system": "", "user_template": "", "allowed_modules": [], "allowed_builtins": [], "result_types": ["number", 2], "result_type_words": {}})",
       ErrorKind::kFormat, "/result_types/1 is a string"},
      {"phrases of an unknown type",
       R"({"pack": "p", "system": "", "user_template": "", "allowed_modules": [], "allowed_builtins": [], "result_types": ["number"], "result_type_words": {"date": []}})",
       ErrorKind::kFormat, "/result_type_words/date is not one of the result types"},
      {"phrases not an array",
       R"({"pack": "p", "system": "", "user_template": "", "allowed_modules": [], "allowed_builtins": [], "result_types": ["number"], "result_type_words": {"number": "sum"}})",
       ErrorKind::kFormat, "/result_type_words/number is an array of strings"},
      {"words not an object",
       R"({"pack": "p", "system": "", "user_template": "", "allowed_modules": [], "allowed_builtins": [], "result_types": [], "result_type_words": []})",
       ErrorKind::kFormat, "/result_type_words is an object"},
      {"root an array", "[]", ErrorKind::kFormat, "a prompt pack is a JSON object"},
      {"trailing comma", R"({"pack": "p",})", ErrorKind::kJsonReading, ""},
      // The JSON reader reads past one; a pack's format has none.
      {"a byte-order mark", "\xEF\xBB\xBF{\"pack\": \"p\", \"system\": \"\", " + rest + "}", ErrorKind::kJsonReading,
       "a prompt pack starts with a byte-order mark"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Read must throw for every row. Reaching ADD_FAILURE means it returned a pack instead.
    try {
      PromptPack::Read(row.text);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      // The trailing-comma row leaves the message empty because that text comes from the JSON
      // reader, not from the pack's own checks.
      if (!row.message.empty()) {
        EXPECT_EQ(error.message(), row.message);
      }
    }
  }
}

// Duplicates in an array are kept in order. A key repeated in an object keeps only its later
// value. Empty strings for pack, system and user_template are accepted without error.
TEST(PromptPackTest, LaterDuplicateWinsAndEmptiesAreAccepted) {
  const PromptPack pack = PromptPack::Read(
      R"({"pack": "", "system": "", "user_template": "", "allowed_modules": [], "allowed_builtins": ["a", "a"], "result_types": ["number"], "result_type_words": {"number": ["x"], "number": ["y", "z"]}})");
  EXPECT_EQ(pack.AllowedBuiltins, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(pack.ResultTypeWords.at("number"), (std::vector<std::string>{"y", "z"}));
}

}  // namespace
}  // namespace kiv
