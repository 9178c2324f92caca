// A regression over a helpdesk catalogue of 32 tools and a hundred labelled
// turns (identifiers, dates, questions, typos, idioms, passives, run-together
// words): how many are resolved to the right tool, how many are asked about
// (several candidates, a confirmation, or nothing read), and how many are
// resolved to a wrong tool. A wrong tool is the worst outcome; the limits
// below are a ratchet: raise the first and lower the last as reading improves.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;

std::vector<std::string> DataLines(const std::string& file) {
  std::ifstream in(std::string(KIV_TEST_DATA) + "/selection/" + file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The catalogue as the catalogue reader declares it: the name's first word
// is the action, the rest the object.
Catalogue HelpdeskCatalogue() {
  Catalogue catalogue;
  for (const std::string& line : DataLines("helpdesk_catalogue.txt")) {
    std::istringstream in(line);
    ToolDeclaration tool;
    in >> tool.Name;
    for (std::string need; in >> need;) tool.RequiredParams.push_back(need);
    std::vector<std::string> segments = WordForms::Segments(tool.Name);
    tool.Action = segments.front();
    tool.ObjectSegments.assign(segments.begin() + 1, segments.end());
    tool.Object = tool.ObjectSegments.back();
    catalogue.Visible["desk"].push_back(tool.Name);
    catalogue.Tools.push_back(std::move(tool));
  }
  return catalogue;
}

struct Tally {
  int right = 0;
  int asked = 0;
  int wrong = 0;
  std::vector<std::string> wrongTurns;
};

TEST(HelpdeskFixtureTest, ResolvedAskedAndWrong) {
  const Catalogue catalogue = HelpdeskCatalogue();
  ASSERT_EQ(catalogue.Tools.size(), 32u);
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L1);
  std::vector<std::string> visible = catalogue.Visible.at("desk");
  std::sort(visible.begin(), visible.end(), OrdinalLess{});

  Tally tally;
  const std::vector<std::string> turns = DataLines("helpdesk_turns.txt");
  ASSERT_GE(turns.size(), 100u);
  for (const std::string& line : turns) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string expected = line.substr(0, tab);
    const std::string turn = line.substr(tab + 1);
    const Selection answer = EnglishReader().Select(table, turn, visible, "desk");
    if (answer.Tool.empty()) {
      ++tally.asked;
      if (std::getenv("KIV_SHOW_ASKED")) std::printf("  asked: %s -> %s\n", turn.c_str(), std::string(answer.Outcome()).c_str());
    } else if (answer.Tool == expected) {
      ++tally.right;
    } else {
      ++tally.wrong;
      tally.wrongTurns.push_back(turn + " -> " + answer.Tool + " (" + expected + ")");
    }
  }
  const double total = static_cast<double>(turns.size());
  std::printf("helpdesk fixture: %zu turns: right %d (%.0f%%), asked %d (%.0f%%), wrong %d (%.0f%%)\n",
              turns.size(), tally.right, 100 * tally.right / total, tally.asked, 100 * tally.asked / total,
              tally.wrong, 100 * tally.wrong / total);
  for (const std::string& wrong : tally.wrongTurns) std::printf("  wrong: %s\n", wrong.c_str());
  RecordProperty("right", tally.right);
  RecordProperty("asked", tally.asked);
  RecordProperty("wrong", tally.wrong);
  EXPECT_GE(tally.right, 88);
  EXPECT_LE(tally.wrong, 7);
}

}  // namespace
}  // namespace kiv
