/*
 * Tests the text renderers behind the verbs' reports: the vocabulary ladder with its notes, the
 * slip audits, the table cost lines, and the Milliseconds and Grouped helpers they use. Each
 * renderer takes a pointer and throws an Error when it is null. The expected strings fix the
 * column widths, the thousands separators and the order of lines exactly.
 */
#include "plan/catalogue/router/renderings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plan/support/errors.h"

namespace kiv {
namespace {

RungReport Rung(std::string name, bool holds, int score, int probes, int terms, std::vector<Collision> collisions = {}) {
  RungReport rung;
  rung.Rung = std::move(name);
  rung.Holds = holds;
  rung.Score = score;
  rung.Probes = probes;
  rung.Terms = terms;
  rung.Collisions = std::move(collisions);
  return rung;
}

TEST(RenderLadder, WritesEveryRungAndItsCollisions) {
  LadderReport ladder;
  ladder.Chosen = "L1";
  // Term counts are right-aligned in six columns, as 42 and 123456 show. A rung that does not hold
  // prints its tie count, then one line per collision, instead of a probe score, and the chosen
  // rung gets the arrow.
  ladder.Rungs = {Rung("L0", false, 3, 4, 42, {{"desk", "a", "b", {"list", "orders"}}}),
                  Rung("L1", true, 4, 4, 123456)};
  EXPECT_EQ(Verbs::RenderLadder(&ladder),
            (std::vector<std::string>{
                "  the vocabulary ladder  :",
                "    L0     42 term(s)  TIES 1 pair(s)",
                "          desk cannot tell a from b (list orders)",
                "    L1  123456 term(s)  holds, 4/4 probe(s) resolve to their label <- chosen",
            }));
  ladder.Chosen = "L0";
  EXPECT_EQ(Verbs::RenderLadder(&ladder)[1], "    L0     42 term(s)  TIES 1 pair(s) <- chosen");
}

TEST(RenderLadder, NotesFollowTheRungsLexiconFirst) {
  struct Case {
    const char* name;
    bool absent;
    bool titles;
    std::size_t lines;
  };
  // The no-lexicon note comes straight after the header and the titles note comes last, so each
  // note adds one line to the lone header.
  for (const Case& row : {Case{"none", false, false, 1}, Case{"lexicon", true, false, 2},
                          Case{"titles", false, true, 2}, Case{"both", true, true, 3}}) {
    SCOPED_TRACE(row.name);
    LadderReport ladder;
    ladder.LexiconWasAbsent = row.absent;
    ladder.TitlesWereNeeded = row.titles;
    const std::vector<std::string> lines = Verbs::RenderLadder(&ladder);
    ASSERT_EQ(lines.size(), row.lines);
    if (row.absent) {
      EXPECT_TRUE(lines[1].starts_with("  NOTE: no lexicon was found, so the walk stopped at L1."));
    }
    if (row.titles) {
      EXPECT_TRUE(lines.back().starts_with("  NOTE: the search reached L4,"));
    }
  }
  EXPECT_THROW(Verbs::RenderLadder(nullptr), Error);
}

TEST(RenderSlips, LabelsAndGroupsCounts) {
  SlipAudit every;
  every.Agents = {"(every tool, because no roster was read)"};
  every.Terms = 12345;
  every.Strings = 1234567;
  SlipAudit pair;
  pair.Agents = {"a", "b"};
  pair.SlipBlind = {"x", "y"};
  pair.Broken = {"first", "second"};
  SlipAudit bare;
  const std::vector<SlipAudit> audits = {every, pair, bare};
  const std::vector<std::string> lines = Verbs::RenderSlips(&audits);
  // Each audit gives four lines, plus one per broken entry: every and bare give four each, and
  // pair gives six with its two breaks.
  ASSERT_EQ(lines.size(), 4u + 6u + 4u);
  // Counts are grouped by thousands. The label is padded so its colon lines up with the other
  // report labels, while a label longer than the pad, as here, gets none.
  EXPECT_EQ(lines[0],
            "  slips (every tool, because no roster was read): 12,345 terms, 0 verbs, 1,234,567 slip strings, 0 read, "
            "0 refused as ambiguous, 0 refused as English");
  EXPECT_EQ(lines[1], "    two slips: 0 forms of English two slips from a long term, every one left as typed");
  EXPECT_EQ(lines[2], "    spacing: 0 run together, 0 read; 0 typed apart, 0 read");
  // An empty slip-blind list prints none.
  EXPECT_EQ(lines[3], "    slip-blind: none");
  EXPECT_TRUE(lines[4].starts_with("  slips (a, b)           : 0 terms,"));
  EXPECT_EQ(lines[7], "    slip-blind: x, y");
  EXPECT_EQ(lines[8], "    SLIP AUDIT BROKEN: first");
  EXPECT_EQ(lines[9], "    SLIP AUDIT BROKEN: second");
  // An audit with no agents drops the parenthesized part of the label.
  EXPECT_TRUE(lines[10].starts_with("  slips                  : 0 terms,"));
  EXPECT_THROW(Verbs::RenderSlips(nullptr), Error);
}

TEST(RenderTableCost, TimesSizesAndGuards) {
  ToolTerms row;
  row.Name = "a";
  row.Does = {"list"};
  row.NotSlips = LazyWords([] { return std::vector<std::string>{"lint", "lost"}; });
  // The guarded table holds one tool with two not-slip words, one verb and one not-slip verb. It
  // is passed as both the guarded and the bare table, so the two byte counts match.
  const TermTable guarded({row}, {"list"}, {"lint"});
  ToolTerms plain;
  plain.Name = "a";
  plain.Does = {"list"};
  const std::vector<ToolTerms> bare = {plain};
  const std::vector<std::string> lines =
      Verbs::RenderTableCost(&guarded, Verbs::Duration(1234.9), &guarded, Verbs::Duration(0.9));
  const std::string guardedJson =
      R"({"tools":[{"Name":"a","Does":["list"],"To":[],"NotSlips":["lint","lost"]}],"verbs":["list"],)"
      R"("not_slip_verbs":["lint"],"verb_lemmas":[]})";
  // 1234.9 ms is cut to 1,234 and 0.9 ms to 0. The byte count is the length of the table's JSON.
  EXPECT_EQ(lines[0], "  table cost             : 1,234 ms and " + std::to_string(guardedJson.size()) +
                          " bytes with the lexicon's guards, 0 ms and " + std::to_string(guardedJson.size()) +
                          " bytes without");
  // The guards line counts the two words from the tool's NotSlips and the one not-slip verb of the
  // table.
  EXPECT_EQ(lines[1], "  guards                 : 2 English words across the tools, 1 for the table's own verbs and "
                      "words run together");
  const std::string bareJson =
      R"({"tools":[{"Name":"a","Does":["list"],"To":[],"NotSlips":[]}],"verbs":[],"not_slip_verbs":[],"verb_lemmas":[]})";
  // The overload taking tool lists gives a table with no verbs or guards, so every verb list in
  // its JSON is empty.
  EXPECT_EQ(Verbs::RenderTableCost(&bare, Verbs::Duration(0), &bare, Verbs::Duration(0))[0],
            "  table cost             : 0 ms and " + std::to_string(bareJson.size()) + " bytes with the lexicon's "
            "guards, 0 ms and " + std::to_string(bareJson.size()) + " bytes without");
  // The cast picks the TermTable overload for the null guarded pointer. A null bare pointer then
  // throws with a message starting with bare.
  EXPECT_THROW(Verbs::RenderTableCost(static_cast<const TermTable*>(nullptr), {}, nullptr, {}), Error);
  try {
    Verbs::RenderTableCost(&guarded, {}, nullptr, {});
    FAIL();
  } catch (const Error& error) {
    EXPECT_TRUE(std::string(error.message()).starts_with("bare"));
  }
}

TEST(RenderTableCost, MillisecondsAndGrouping) {
  struct Case {
    const char* name;
    double ms;
    std::int64_t whole;
  };
  // Conversion truncates toward zero, maps NaN to 0, and saturates at the int64 maximum for values
  // beyond it or infinite.
  const Case cases[] = {{"under one", 0.9, 0},
                        {"fraction cut", 12.99, 12},
                        {"not a number", std::nan(""), 0},
                        {"beyond 2^63", 1e19, std::numeric_limits<std::int64_t>::max()},
                        {"infinite", std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Verbs::Milliseconds(Verbs::Duration(row.ms)), row.whole);
  }
  // Grouped puts a comma before every three digits counted from the right, up to the int64
  // maximum.
  EXPECT_EQ(Verbs::Grouped(0), "0");
  EXPECT_EQ(Verbs::Grouped(999), "999");
  EXPECT_EQ(Verbs::Grouped(1000), "1,000");
  EXPECT_EQ(Verbs::Grouped(9223372036854775807), "9,223,372,036,854,775,807");
}

}  // namespace
}  // namespace kiv
