// The authoring tests' small catalogue: three tools without parameters
// (send_invoice, show_order, list_reports), all seen by the agent "ops",
// read at L1 without a lexicon; and the feedback cases the tests label on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plan/authoring/feedback.h"
#include "plan/authoring/miner_reading.h"
#include "plan/vocabulary/catalogue.h"

namespace kiv::testing_authoring {

class ThreeTools : public ::testing::Test {
 protected:
  ThreeTools() {
    catalogue_.Tools = {Tool("send_invoice", "send", {"invoice"}), Tool("show_order", "show", {"order"}),
                        Tool("list_reports", "list", {"report"})};
    catalogue_.Visible["ops"] = {"send_invoice", "show_order", "list_reports"};
    inputs_.Catalogue = &catalogue_;
    inputs_.Rung = Rung::L1;
  }
  static ToolDeclaration Tool(std::string name, std::string action, std::vector<std::string> segments) {
    ToolDeclaration tool;
    tool.Name = std::move(name);
    tool.Action = std::move(action);
    tool.ObjectSegments = std::move(segments);
    return tool;
  }
  // A case of ops about `tool`: the label of a Confirmed or Declined case,
  // the forbidden tool of a Forbidden one.
  static FeedbackCase Case(FeedbackKind kind, std::string turn, std::string tool, bool held_out = false) {
    FeedbackCase labelled;
    labelled.Kind = kind;
    labelled.Turn = std::move(turn);
    labelled.Agent = "ops";
    (kind == FeedbackKind::kForbidden ? labelled.Forbidden : labelled.Label) = std::move(tool);
    labelled.Digest = FeedbackCases::DigestOf(labelled.Agent, labelled.Turn);
    labelled.HeldOut = held_out;
    return labelled;
  }
  Catalogue catalogue_;
  MinerInputs inputs_;
};

}  // namespace kiv::testing_authoring
