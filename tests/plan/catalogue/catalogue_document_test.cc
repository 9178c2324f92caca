/*
 * Tests the catalogue document reader and writer: Extractor::ReadModelText, ReadModelFrom and
 * ReadModel turn JSON text, a parsed member or a file into an ExtractedModel, and
 * Extractor::Serialise writes it back in a fixed layout. Most tests read a document, check some
 * fields, then serialise and compare the text. Round trips must therefore be byte-identical: every
 * declared member is written in declaration order, raw members keep their number text, and
 * undeclared members are dropped. Failure tests check an Error's kind and its exact message, which
 * carries a JSON-pointer path to the offending member.
 */
#include "plan/catalogue/catalogue_document.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include <unistd.h>

#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv {
namespace {

// A new catalogue: every declared member, in order, defaults and nulls.
constexpr std::string_view kNewModel = R"({
  "version": "1",
  "source": null,
  "tools": [],
  "agents": [],
  "common_tools": [],
  "consent_predicate": null,
  "ungated_but_registered": [],
  "relay_methods": [],
  "style_variables": [],
  "custom_tool_templates": [],
  "stores": null,
  "budget": null,
  "modules": null
})";

// A catalogue that sets members of every type, raw ones with numbers whose
// text must survive and strings that must be escaped again.
constexpr std::string_view kFullModel = R"({
  "version": "1",
  "source": "tools of Host.dll",
  "tools": [
    {
      "name": "send_invoice",
      "title": "Send \u0026 file",
      "description": "Caf\u00E9 \uD83D\uDE00",
      "access": "billing",
      "read_only": false,
      "destructive": true,
      "idempotent": null,
      "open_world": true,
      "declaring_type": "Host.Billing",
      "has_tool_type_marker": true,
      "is_confirmation_carrier": false,
      "is_sandboxed": true,
      "is_custom": false,
      "resource_uri_set": true,
      "action": "Send",
      "object": "",
      "object_segments": [
        "invoice"
      ],
      "required_params": [
        "customer",
        "due_date"
      ],
      "optional_params": null,
      "params": [
        {
          "name": "customer",
          "type": "string",
          "required": true,
          "enum_values": null,
          "is_array": false
        },
        {
          "name": "kind",
          "type": "enum",
          "required": false,
          "enum_values": [
            "a",
            "b"
          ],
          "is_array": true
        }
      ],
      "signature_resolved": false,
      "egress": true,
      "reads_outside": null,
      "requires_privilege": 2,
      "irreversible": true,
      "compensation": {
        "tool": "void_invoice",
        "args": {}
      },
      "idempotency": "key",
      "errors": [],
      "order": [
        {
          "after": "create_invoice"
        }
      ],
      "input_schema": {
        "type": "object",
        "properties": {
          "amount": {
            "minimum": 1.50,
            "maximum": 1e3
          }
        }
      },
      "output_schema": null,
      "confirmation_wording": "Send it?",
      "source": null,
      "server": false,
      "argument_kinds": {
        "to": "email"
      },
      "sandboxed": null,
      "sanitised_by": null,
      "confidential": true,
      "confidential_fields": [
        "amount"
      ],
      "subject_argument": "customer",
      "retrieves": null,
      "persists": "ledger"
    }
  ],
  "agents": [
    {
      "name": "clerk",
      "allowed_tools": [
        "send_invoice"
      ],
      "restricted_to_domains": null,
      "immutable": true,
      "overrides_system_agent": false,
      "privilege": -0.0,
      "remote": null,
      "budget": {
        "calls": 10
      }
    }
  ],
  "common_tools": [
    "help"
  ],
  "consent_predicate": "destructive_or_not_read_only",
  "ungated_but_registered": null,
  "relay_methods": [
    {
      "name": "tools/call",
      "accepted": true
    }
  ],
  "style_variables": [
    {
      "name": "tone",
      "crosses_token": true
    }
  ],
  "custom_tool_templates": [
    {
      "tool": "report",
      "template": "\u003Cb\u003E",
      "parameters": [
        {
          "name": "title",
          "declared_type": "string"
        }
      ]
    }
  ],
  "stores": {
    "ledger": {}
  },
  "budget": null,
  "modules": [
    1,
    [],
    "x"
  ]
})";

// Runs call and requires it to throw an Error of the given kind whose message equals message
// exactly. A normal return is recorded with ADD_FAILURE rather than aborting, so row-driven
// callers go on to check their remaining rows; other exception types are not caught here.
void ExpectError(const std::function<void()>& call, ErrorKind kind, std::string_view message) {
  try {
    call();
    ADD_FAILURE() << "no error; expected: " << message;
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), kind) << error.what();
    EXPECT_EQ(error.message(), message);
  }
}

TEST(CatalogueDocumentTest, NewDocumentsWriteEveryMember) {
  // A default ExtractedModel must write kNewModel exactly: version defaults to "1", list members
  // to empty arrays and the rest to null, with two-space indentation and no trailing newline.
  // IntentLibrary follows the same rules with its own defaults, including an empty lexicon_sha256
  // string.
  EXPECT_EQ(Extractor::Serialise(ExtractedModel()), kNewModel);
  EXPECT_EQ(Extractor::Serialise(IntentLibrary()), R"({
  "version": "2",
  "rung": "L0",
  "lexicon_sha256": "",
  "intents": [],
  "verbs": null,
  "not_slip_verbs": null,
  "verb_lemmas": null
})");
}

// A default-constructed tool and agent, written and read back, keep defaults that differ per
// member: Name stays unset, Action and Object become empty strings, SignatureResolved is true,
// AllowedTools is an empty list, but RestrictedToDomains stays null.
TEST(CatalogueDocumentTest, NewToolWritesItsDefaults) {
  ExtractedModel model;
  model.Tools->emplace_back();
  model.Agents->emplace_back();
  const ExtractedModel again = Extractor::ReadModelText(Extractor::Serialise(model), "m");
  const ToolRecord& tool = again.Tools->at(0);
  EXPECT_FALSE(tool.Name.has_value());
  EXPECT_EQ(tool.Action, "");
  EXPECT_EQ(tool.Object, "");
  EXPECT_TRUE(tool.SignatureResolved);
  EXPECT_FALSE(tool.ReadOnly.has_value());
  EXPECT_FALSE(tool.InputSchema.given());
  EXPECT_EQ(again.Agents->at(0).AllowedTools, std::vector<std::string>());
  EXPECT_FALSE(again.Agents->at(0).RestrictedToDomains.has_value());
  // Writing the reread model gives the same text, so writing defaults and reading them back loses
  // nothing.
  EXPECT_EQ(Extractor::Serialise(again), Extractor::Serialise(model));
}

TEST(CatalogueDocumentTest, ReadAndWrittenAgainIsByteIdentical) {
  const ExtractedModel model = Extractor::ReadModelText(kFullModel, "full.json");
  EXPECT_EQ(Extractor::Serialise(model), kFullModel);

  const ToolRecord& tool = model.Tools->at(0);
  // In memory the escapes are decoded to UTF-8, the surrogate pair to a single four-byte sequence;
  // only the writer escapes them again.
  EXPECT_EQ(tool.Description, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(tool.ReadOnly, false);
  EXPECT_FALSE(tool.Idempotent.has_value());
  EXPECT_FALSE(tool.OptionalParams.has_value());
  // Raw members such as RequiresPrivilege keep the number's source text, and text() returns it
  // unparsed.
  EXPECT_EQ(tool.RequiresPrivilege.text(), "2");
  EXPECT_FALSE(tool.OutputSchema.given());
  // A raw member set to JSON null reads as not given, so it cannot be told apart from an absent
  // member; both are written back as null.
  EXPECT_FALSE(tool.Source.given()) << "null and not given are one";
  // The text is kept exactly as written, including the sign of negative zero and its trailing
  // decimal digit.
  EXPECT_EQ(model.Agents->at(0).Privilege.text(), "-0.0");
  // The consent predicate's string in the document is read as the
  // ExtractedModel::kDestructiveOrNotReadOnly constant.
  EXPECT_EQ(model.ConsentPredicate, ExtractedModel::kDestructiveOrNotReadOnly);
}

TEST(CatalogueDocumentTest, CompactInputIsLaidOutAndKeepsNumbers) {
  const ExtractedModel model = Extractor::ReadModelText(
      R"({"tools":[{"name":"a","input_schema":{"x":[1.50,1e3,{}],"y":"\u00e9"}}],"budget":[[]]})",
      "m");
  const std::string text = Extractor::Serialise(model);
  EXPECT_NE(text.find("\"input_schema\": {\n        \"x\": [\n          1.50,\n          1e3,\n"
                      "          {}\n        ],\n        \"y\": \"\\u00E9\"\n      },"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"budget\": [\n    []\n  ],"), std::string::npos) << text;
  // Reading the written text and writing it again gives the same text, so the layout is a fixed
  // point of the writer.
  EXPECT_EQ(Extractor::Serialise(Extractor::ReadModelText(text, "m")), text);
}

// Numbers beyond 64-bit and double range must come back digit for digit, so none of them can be
// rounded through a machine number. These are 2^64, a 20-digit negative, 1E+400 with its uppercase
// exponent and explicit sign, and a 30-digit budget count.
TEST(CatalogueDocumentTest, NumbersOfAnySizeKeepTheirDigits) {
  const ExtractedModel model = Extractor::ReadModelText(
      R"({"tools":[{"name":"a","input_schema":{"maximum":18446744073709551616,)"
      R"("minimum":-99999999999999999999,"multipleOf":1E+400}}],"budget":{"calls":123456789012345678901234567890}})",
      "m");
  const std::string text = Extractor::Serialise(model);
  EXPECT_NE(text.find("\"input_schema\": {\n        \"maximum\": 18446744073709551616,\n"
                      "        \"minimum\": -99999999999999999999,\n        \"multipleOf\": 1E+400\n      },"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"budget\": {\n    \"calls\": 123456789012345678901234567890\n  },"), std::string::npos)
      << text;
  EXPECT_EQ(Extractor::Serialise(Extractor::ReadModelText(text, "m")), text);
}

// Member names match case-sensitively, so "Tools" counts as undeclared. Undeclared members, at the
// root and inside records, are skipped and not written back. For a repeated name the later value
// wins, giving source "b" and immutable true.
TEST(CatalogueDocumentTest, UndeclaredMembersAreDroppedAndLaterDuplicatesCount) {
  const ExtractedModel model = Extractor::ReadModelText(
      R"({"Tools": [{"name": "x"}], "extra": 1, "source": "a", "source": "b",
          "agents": [{"name": "a", "colour": "red", "immutable": false, "immutable": true}]})",
      "m");
  EXPECT_TRUE(model.Tools->empty()) << "\"Tools\" is not \"tools\"";
  EXPECT_EQ(model.Source, "b");
  EXPECT_TRUE(model.Agents->at(0).Immutable);
  const std::string text = Extractor::Serialise(model);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find("colour"), std::string::npos);
  EXPECT_EQ(text.find("Tools"), std::string::npos);
}

TEST(CatalogueDocumentTest, AbsentAndNullMembers) {
  // An absent member takes its default, version "1" and tools an empty list.
  const ExtractedModel absent = Extractor::ReadModelText("{}", "m");
  ASSERT_TRUE(absent.Tools.has_value());
  EXPECT_TRUE(absent.Tools->empty());
  EXPECT_EQ(absent.Version, "1");

  // An explicit null leaves an optional member unset, and the writer keeps it as null, so for
  // these members absent and null are different states.
  const ExtractedModel nulls = Extractor::ReadModelText(
      R"({"version": null, "tools": null, "common_tools": null, "stores": null})", "m");
  EXPECT_FALSE(nulls.Version.has_value());
  EXPECT_FALSE(nulls.Tools.has_value());
  EXPECT_FALSE(nulls.CommonTools.has_value());
  EXPECT_FALSE(nulls.Stores.given());
  const std::string text = Extractor::Serialise(nulls);
  EXPECT_NE(text.find("\"version\": null"), std::string::npos);
  EXPECT_NE(text.find("\"tools\": null"), std::string::npos);

  // Inside a tool record the same split holds for Action: null leaves it unset, while absence
  // gives "". ReadOnly has no default, so both null and absence leave it unset, and
  // SignatureResolved defaults to true.
  const ExtractedModel tools = Extractor::ReadModelText(
      R"({"tools": [{"read_only": null, "action": null}, {"name": "b"}]})", "m");
  EXPECT_FALSE(tools.Tools->at(0).ReadOnly.has_value());
  EXPECT_FALSE(tools.Tools->at(1).ReadOnly.has_value());
  EXPECT_FALSE(tools.Tools->at(0).Action.has_value());
  EXPECT_EQ(tools.Tools->at(1).Action, "");
  EXPECT_TRUE(tools.Tools->at(1).SignatureResolved);
}

// A raw member is a value: a copied record keeps its raw members' text,
// equal to the original's and unchanged when the original is assigned or
// moved from; values not given are equal to each other only.
TEST(CatalogueDocumentTest, RawMembersAreValues) {
  const ExtractedModel read = Extractor::ReadModelText(
      R"({"tools": [{"name": "a", "errors": {"x": [1, 2.50]}, "order": "first"}, {"name": "b"}]})", "m");
  const ToolRecord& first = read.Tools->at(0);
  ToolRecord copy = first;
  EXPECT_EQ(copy.Errors, first.Errors);
  EXPECT_EQ(copy.Errors.text(), R"({"x": [1, 2.50]})");
  EXPECT_FALSE(copy.Compensation.given());
  // Raw members that are not given compare equal across different records.
  EXPECT_EQ(copy.Compensation, read.Tools->at(1).Compensation);
  // Given raw members compare by their text, and a given value never equals one that is not given.
  EXPECT_NE(copy.Errors, copy.Order);
  EXPECT_NE(copy.Errors, copy.Compensation);

  RawJson kept = copy.Errors;
  copy.Errors = copy.Order;
  EXPECT_EQ(copy.Errors.text(), R"("first")");
  EXPECT_EQ(kept, first.Errors);
  const RawJson& same = copy.Errors;
  copy.Errors = same;  // assigned to itself, it keeps its text
  EXPECT_EQ(copy.Errors.text(), R"("first")");
  // After the move, moved holds the original errors value; kept is reassigned next rather than
  // inspected in its moved-from state.
  RawJson moved = std::move(kept);
  EXPECT_EQ(moved, first.Errors);
  kept = RawJson::Parse("null");
  EXPECT_FALSE(kept.given());
  EXPECT_EQ(kept.text(), "null");
}

// Each type mismatch is a kJsonReading error whose message starts with a JSON pointer to the
// member, with array indexes from 0, then lists the accepted types and the type found. Plain
// booleans reject null, optional booleans and text members accept it, and a non-object root has no
// pointer prefix.
TEST(CatalogueDocumentTest, WrongTypesAreReadingErrorsWithTheirPath) {
  struct Row {
    const char* name;
    const char* json;
    const char* message;
  };
  const std::array<Row, 14> rows = {{
      {"root array", "[]", "expected an object, not array"},
      {"root string", "\"x\"", "expected an object, not string"},
      {"null plain boolean", R"({"tools": [{"has_tool_type_marker": null}]})",
       "/tools/0/has_tool_type_marker: expected true or false, not null"},
      {"string plain boolean", R"({"tools": [{}, {"is_custom": "true"}]})",
       "/tools/1/is_custom: expected true or false, not string"},
      {"string optional boolean", R"({"tools": [{"read_only": "yes"}]})",
       "/tools/0/read_only: expected true, false or null, not string"},
      {"number as text", R"({"source": 1})", "/source: expected a string or null, not number"},
      {"string as list", R"({"common_tools": "a"})",
       "/common_tools: expected an array or null, not string"},
      {"object as record list", R"({"tools": {"name": "a"}})",
       "/tools: expected an array or null, not object"},
      {"null tool", R"({"tools": [{"name": "a"}, null]})", "/tools/1: expected an object, not null"},
      {"string tool", R"({"agents": ["clerk"]})", "/agents/0: expected an object, not string"},
      {"null list element", R"({"tools": [{"required_params": ["a", null]}]})",
       "/tools/0/required_params/1: expected a string, not null"},
      {"number list element", R"({"agents": [{"allowed_tools": [1]}]})",
       "/agents/0/allowed_tools/0: expected a string, not number"},
      {"nested record", R"({"tools": [{"params": [{"required": 1}]}]})",
       "/tools/0/params/0/required: expected true or false, not number"},
      {"pointer escapes", R"({"custom_tool_templates": [{"parameters": [{"name": []}]}]})",
       "/custom_tool_templates/0/parameters/0/name: expected a string or null, not array"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row is read on its own, and SCOPED_TRACE labels any failure with the row's name.
    ExpectError([&] { Extractor::ReadModelText(row.json, "m"); }, ErrorKind::kJsonReading,
                row.message);
  }
}

// The pointer passed to ReadModelFrom is prepended to every path, so the tools array's first
// element inside the catalogue member reports as /catalogue/tools/0.
TEST(CatalogueDocumentTest, ReadFromAParsedMemberPrefixesItsPointer) {
  const JsonDocument request = JsonDocument::Parse(R"({"catalogue": {"tools": [3]}})");
  ExpectError([&] { Extractor::ReadModelFrom(*request.root().Find("catalogue"), "/catalogue"); },
              ErrorKind::kJsonReading, "/catalogue/tools/0: expected an object, not number");
}

TEST(CatalogueDocumentTest, NotJsonIsTheReadersError) {
  // Empty text, an unclosed object, a trailing comma, two documents in sequence and a comment are
  // all rejected as kJsonReading errors; only the kind is checked here, not the message.
  for (const char* text : {"", "{", "{\"tools\": [],}", "{} {}", "// c\n{}"}) {
    SCOPED_TRACE(text);
    try {
      Extractor::ReadModelText(text, "m");
      ADD_FAILURE();
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
    }
  }
}

// nested(d) places d arrays inside the errors member, so the document is d + 3 levels deep. With
// kMaxJsonDepth - 3 arrays it reaches the limit exactly, and it must read and round-trip; one more
// array throws, which shows that raw members are held to the same depth limit.
TEST(CatalogueDocumentTest, NestingLimitHoldsInsideRawMembers) {
  // The root and the tools array and record take three levels.
  const auto nested = [](std::size_t depth) {
    return R"({"tools": [{"errors": )" + std::string(depth, '[') + std::string(depth, ']') +
           "}]}";
  };
  const ExtractedModel model = Extractor::ReadModelText(nested(kMaxJsonDepth - 3), "m");
  const std::string text = Extractor::Serialise(model);
  EXPECT_EQ(Extractor::Serialise(Extractor::ReadModelText(text, "m")), text);
  EXPECT_THROW(Extractor::ReadModelText(nested(kMaxJsonDepth - 2), "m"), Error);
}

TEST(CatalogueDocumentTest, ReadModelFromAFile) {
  // The folder name carries the process id, so concurrent test runs do not share files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kiv_catalogue_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, std::string_view text) {
    // Writing in binary mode puts the text on disk byte for byte, with no newline translation.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  EXPECT_EQ(Extractor::Serialise(Extractor::ReadModel(write("full.json", kFullModel))),
            kFullModel);
  const std::string null_path = write("null.json", " null ");
  // A file holding valid JSON that is not an object is an kArgument error naming the path, not a
  // reading error, while a missing file is kInputOutput.
  ExpectError([&] { Extractor::ReadModel(null_path); }, ErrorKind::kArgument,
              "the model at '" + null_path + "' could not be read");
  try {
    Extractor::ReadModel((dir / "missing.json").string());
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInputOutput);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kiv
