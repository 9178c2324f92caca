/*
 * Checks that ToolProposal rejects a missing tool or argument map with a message naming the
 * missing part, and that DispatchRecord keeps its inputs as given.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "kiv/gate/conformance/records.h"

namespace kiv::gate::conformance {
namespace {

TEST(ToolProposal, AMissingToolOrArgumentMapIsNamed) {
  struct Row {
    const char* name;
    std::optional<std::string> tool;
    std::optional<ArgumentMap> arguments;
    const char* names;
  } const rows[] = {
      {"no tool", std::nullopt, ArgumentMap{}, "tool"},
      {"no arguments", "list_notes", std::nullopt, "arguments"},
      {"neither: the tool is named first", std::nullopt, std::nullopt, "tool"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      ToolProposal proposal(row.tool, row.arguments);
      ADD_FAILURE() << "built a proposal";
    } catch (const std::invalid_argument& error) {
      // Only the name and the colon after it are compared, e.g. "tool:", so the rest of the
      // message may say anything.
      EXPECT_EQ(std::string(error.what()).substr(0, std::string(row.names).size() + 1),
                std::string(row.names) + ":");
    }
  }
}

TEST(ToolProposal, BracesMeanNoArgumentMapButAnEmptyMapIsFine) {
  // Bare braces are expected to mean no argument map and to throw, while an explicit empty
  // ArgumentMap is accepted.
  EXPECT_THROW(ToolProposal("list_notes", {}), std::invalid_argument);
  const ToolProposal proposal("list_notes", ArgumentMap{});
  EXPECT_EQ(proposal.Tool(), "list_notes");
  EXPECT_TRUE(proposal.Arguments().empty());
}

TEST(DispatchRecord, KeepsWhatItIsGivenAndNoAuditEntriesIsAnEmptyList) {
  // Nothing is trimmed or checked: the spaces around the tool and the value survive, and an
  // invocation count of -3 comes back unchanged.
  const DispatchRecord record(" Tool ", ArgumentMap{{"scope", "  Alpha  "}}, true, -3, std::nullopt);
  EXPECT_EQ(record.Tool(), " Tool ");
  EXPECT_EQ(record.Arguments(), (ArgumentMap{{"scope", "  Alpha  "}}));
  EXPECT_TRUE(record.Permitted());
  EXPECT_EQ(record.Invocations(), -3);
  EXPECT_TRUE(record.AuditEntries().empty());

  const DispatchRecord audited("t", ArgumentMap{}, false, 0, std::vector<std::string>{"refused", "logged"});
  EXPECT_EQ(audited.AuditEntries(), (std::vector<std::string>{"refused", "logged"}));
}

}  // namespace
}  // namespace kiv::gate::conformance
