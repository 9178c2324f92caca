// Plan requests for the benchmarks: the 50-tool office catalogue of the
// ladder fixture (bench/fifty_tool_document.h), and a generated catalogue
// of 150 tools (30 actions over 25 objects, each tool with a title, a
// description and its parameters), as JSON request text.
#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fifty_tool_document.h"

namespace kiv::bench_requests {

using bench_fixture::DocumentOf;
using bench_fixture::FiftyToolDocument;

struct Tool {
  std::string name, action, segments, title, description, required;
};

// 150 tools: the first 150 pairs of 30 actions and 25 objects, taken so
// that every action and every object appears (action i with objects i,
// i + 1, ... in turn).
inline std::string HundredFiftyToolDocument() {
  static constexpr std::array<std::string_view, 30> kActions = {
      "list", "get", "create", "update", "delete", "send", "archive", "approve", "reject", "assign",
      "close", "open", "export", "import", "share", "copy", "move", "rename", "search", "publish",
      "schedule", "cancel", "merge", "lock", "unlock", "restore", "tag", "review", "sync", "print"};
  static constexpr std::array<std::string_view, 25> kObjects = {
      "invoice", "order", "customer", "ticket", "report", "file", "folder", "event", "contact",
      "project", "task", "payment", "refund", "product", "shipment", "supplier", "contract", "budget",
      "employee", "team", "document", "message", "note", "campaign", "account"};
  std::vector<Tool> rows;
  for (std::size_t i = 0; rows.size() < 150; ++i) {
    const std::string action(kActions[i % kActions.size()]);
    const std::string object(kObjects[(i + i / kActions.size()) % kObjects.size()]);
    Tool tool;
    tool.name = action + "_" + object;
    tool.action = action;
    tool.segments = object;
    tool.title = char(action[0] - 'a' + 'A') + action.substr(1) + " a " + object;
    tool.description = "The " + action + " operation on one " + object + " of the workspace, as the " +
                       object + " owner asks.";
    tool.required = object + "_id";
    rows.push_back(std::move(tool));
  }
  return DocumentOf(rows);
}

inline std::string ShippedLexicon() { return std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json"; }

// A request from agent "office" at a rung, with the shipped lexicon from L2
// up, and `session` members (beginning with a comma).
inline std::string Request(const std::string& document, std::string_view rung, std::string_view session) {
  std::string request = R"({"catalogue":)" + document + R"(,"agent":"office","rung":")" + std::string(rung) + "\"";
  if (rung >= "L2") request += R"(,"lexicon":")" + ShippedLexicon() + "\"";
  return request + std::string(session) + "}";
}

// A new catalogue of about `bytes` naming the lexicon at `lexicon_path`:
// tools named by two random words of six and nine letters drawn from
// `seed`, as a host whose tools change would send.
inline std::string NewCatalogueRequest(std::size_t bytes, unsigned seed, std::string_view lexicon_path) {
  std::mt19937 random(seed);
  const auto word = [&random](std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    return text;
  };
  std::string tools;
  while (tools.size() < bytes) tools += (tools.empty() ? "" : ",") + (R"({"name":")" + word(6) + "_" + word(9) + R"("})");
  return R"({"catalogue":{"tools":[)" + tools + R"(]},"rung":"L1","agent":"x","prompt":"list the invoices for acme",)"
         R"("lexicon":")" + std::string(lexicon_path) + R"("})";
}

}  // namespace kiv::bench_requests
