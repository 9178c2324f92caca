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
#include "plan/vocabulary/stemmer.h"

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

void AddTerm(std::vector<std::string>& terms, OrdinalMap<Rung>& at, const std::string& term, Rung rung) {
  if (term.empty() || at.contains(term)) return;
  terms.push_back(term);
  at[term] = rung;
}

// A row as the ladder's L1 gives it: the name's first word is the action,
// the rest the object; the declared words at L0, their stems, singulars and
// plurals at L1.
ToolTerms RowFor(const std::string& line) {
  std::istringstream in(line);
  ToolTerms row;
  in >> row.Name;
  std::string need;
  while (in >> need) row.Needs.push_back(need);
  std::stable_sort(row.Needs.begin(), row.Needs.end(), OrdinalLess{});
  const std::vector<std::string> segments = WordForms::Segments(row.Name);
  AddTerm(row.Does, row.DoesAt, segments[0], Rung::L0);
  AddTerm(row.Does, row.DoesAt, Stemmer::Stem(segments[0]), Rung::L1);
  for (std::size_t i = 1; i < segments.size(); ++i) {
    const std::string& word = segments[i];
    std::vector<std::string> part;
    OrdinalMap<Rung> ignored;
    for (const std::string& form : {word, WordForms::Singular(word), WordForms::Plural(word), Stemmer::Stem(word)}) {
      AddTerm(row.To, row.ToAt, form, form == word ? Rung::L0 : Rung::L1);
      AddTerm(part, ignored, form, Rung::L0);
    }
    std::sort(part.begin(), part.end(), OrdinalLess{});
    row.ToParts.push_back(part);
  }
  std::sort(row.Does.begin(), row.Does.end(), OrdinalLess{});
  std::sort(row.To.begin(), row.To.end(), OrdinalLess{});
  return row;
}

struct Tally {
  int right = 0;
  int asked = 0;
  int wrong = 0;
  std::vector<std::string> wrongTurns;
};

TEST(HelpdeskFixtureTest, ResolvedAskedAndWrong) {
  std::vector<ToolTerms> rows;
  std::vector<std::string> visible;
  for (const std::string& line : DataLines("helpdesk_catalogue.txt")) {
    rows.push_back(RowFor(line));
    visible.push_back(rows.back().Name);
  }
  std::sort(visible.begin(), visible.end(), OrdinalLess{});
  ASSERT_EQ(rows.size(), 32u);

  Tally tally;
  const std::vector<std::string> turns = DataLines("helpdesk_turns.txt");
  ASSERT_GE(turns.size(), 100u);
  for (const std::string& line : turns) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string expected = line.substr(0, tab);
    const std::string turn = line.substr(tab + 1);
    const Selection answer = EnglishReader().Select(rows, turn, visible, "");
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
