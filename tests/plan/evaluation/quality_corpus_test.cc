/*
 * Tests how quality probe corpora are generated. The generated and title corpora are built from a
 * small ticket catalogue and vocabulary and compared with golden files. The output must stay
 * byte-stable across threads and under a comma-decimal locale. Further tests cover the SeededDraws
 * generator, inflection of terms, the probe-line digest, and refusals of bad options and repeated
 * tool names. Every corpus test reads one Fixture through TheFixture, and Options copies pointers
 * into it, so the options are valid only while the fixture lives.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <thread>

#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/evaluation/quality.h"
#include "plan/evaluation/quality_corpus_file.h"
#include "plan/evaluation/seeded_draws.h"
#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
const fs::path kData = evaluation_test::kData / "quality";

using evaluation_test::Slurp;

// The fixture: an agent that sees every tool and one that sees nothing;
// four tools over tickets (two of them taking a ticket id, one naming the
// ticket and a note), a tool whose name gives no terms, one whose title is
// blank; a client vocabulary whose one kin group reads "case" as "ticket".
struct Fixture {
  // Built from the tools, agents and common tools of catalogue.json.
  Catalogue catalogue;
  // Owned here; Options hands out only the raw pointer.
  std::unique_ptr<HostVocabulary> vocabulary;
  // Hash of the raw catalogue.json bytes, carried into the options as CatalogueSha256.
  std::string catalogue_sha256;

  // The hash is taken over the same file the catalogue was read from, so the two always describe
  // one catalogue.
  Fixture() {
    const ExtractedModel model = Verbs::ReadModelAt((kData / "catalogue.json").string());
    catalogue = Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    vocabulary = HostVocabulary::Parse(Slurp(kData / "vocabulary.json"));
    catalogue_sha256 = Sha256Hex(Slurp(kData / "catalogue.json"));
  }

  // These settings, with the default seed 7, are the ones the golden corpus.json was built with.
  // Tests that change a field copy the result first.
  CorpusOptions Options(std::int64_t seed = 7) const {
    CorpusOptions options;
    options.Catalogue = &catalogue;
    options.Vocabulary = vocabulary.get();
    options.Seed = seed;
    options.AmbiguousShare = 0.5;
    options.PhrasingsPerPair = 3;
    options.CatalogueSha256 = catalogue_sha256;
    return options;
  }
};

// A function-local static is built once, on first use, and shared read-only by every test,
// including the four threads in SameBytesOnThreadsAndUnderACommaLocale.
const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

// Returns the first count values of a freshly seeded generator, so two calls with seeds that agree
// give equal lists.
std::vector<std::int32_t> Values(std::int64_t seed, int count) {
  SeededDraws draws(seed);
  std::vector<std::int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(draws.Next());
  return values;
}

// The rows show which seeds agree: the low 32 bits are read as a signed number, and its magnitude
// is used. For example, 4294967295 has low bits -1, which behaves like 1. Likewise INT64_MIN has
// low bits 0, and -2^31 counts as 2^31 - 1. Checking 200 draws makes an accidental match unlikely.
TEST(SeededDraws, SeedZeroAndTheSeedsThatAgree) {
  EXPECT_EQ(Values(0, 3), (std::vector<std::int32_t>{1559595546, 1755192844, 1649316166}));
  struct Row {
    const char* name;
    std::int64_t seed;
    std::int64_t same;
  };
  constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;
  const Row rows[] = {
      {"seeds a multiple of 2^32 apart", 5, 5 + kTwo32},
      {"a seed and its negation", 5, -5},
      {"the most negative 32-bit seed counts as 2^31 - 1", -2147483648LL, 2147483647LL},
      {"the low 32 bits read as a signed number", 4294967295LL, -1},
      {"the most negative 64-bit seed has low bits 0", std::numeric_limits<std::int64_t>::min(), 0},
      {"the largest 64-bit seed has low bits -1", std::numeric_limits<std::int64_t>::max(), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Values(row.seed, 200), Values(row.same, 200));
  }
  // Neighbouring seeds must differ, so the agreement above is not a generator that ignores its
  // seed.
  EXPECT_NE(Values(5, 3), Values(6, 3));
}

// Unit scales the raw draw by 1/2147483647. With seed 0 that is 1559595546 / 2147483647.
TEST(SeededDraws, UnitDrawsAndPicks) {
  SeededDraws raw(0), draws(0);
  const std::int32_t first = raw.Next();
  EXPECT_EQ(draws.Unit(), first * (1.0 / 2147483647));
  // A one-entry list still draws; an empty one does not.
  SeededDraws a(3), b(3);
  const std::vector<std::string> one{"only"}, none;
  // This consumes one draw even though the result is forced. The Pick on the empty list below
  // consumes none, so a's next draw is its second, matching b after one Next.
  EXPECT_EQ(a.Pick(one), "only");
  EXPECT_EQ(a.Pick(none), "");
  b.Next();
  EXPECT_EQ(a.Next(), b.Next());
  // The list is sorted ordinally before the draw: the order given does not
  // matter.
  SeededDraws c(11), d(11);
  const std::vector<std::string> forward{"a", "b", "c", "d"}, backward{"d", "c", "b", "a"};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(c.Pick(forward), d.Pick(backward));
}

// The rows show the spelling rules. An "s" becomes "es" after s, x, ch, sh and z: "tickets" gives
// "ticketses". A final "e" drops before "ing" and "ed": "create" gives "creating", and "see" gives
// "seed". Any other case is plain concatenation, as in "days".
TEST(QualityInflection, Apply) {
  struct Row {
    const char* term;
    const char* suffix;
    const char* applied;
  };
  const Row rows[] = {
      {"create", "", "create"},      {"create", "ing", "creating"}, {"create", "ed", "created"},
      {"create", "s", "creates"},    {"box", "s", "boxes"},         {"church", "s", "churches"},
      {"wish", "s", "wishes"},       {"buzz", "s", "buzzes"},       {"tickets", "s", "ticketses"},
      {"list", "ing", "listing"},    {"see", "ed", "seed"},         {"day", "s", "days"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.term) + " + " + row.suffix);
    EXPECT_EQ(Quality::Apply(row.term, row.suffix), row.applied);
  }
}

TEST(QualityInflection, InflectKeepsOnlyWhatReadsBackToATerm) {
  // With seed 0 the first value 1559595546 draws index 2 of four suffixes
  // ("", "ed", "ing", "s" in ordinal order): "ing". "listing" reads back to
  // "list" through its stem; "creating" (stem "creat") reads back to no
  // term "create".
  struct Row {
    const char* name;
    const char* term;
    std::vector<std::string> table;
    const char* inflected;
  };
  const Row rows[] = {
      {"reads back to the term", "list", {"list"}, "listing"},
      {"reads back to another term only", "list", {"show"}, "list"},
      {"the stem is no term", "create", {"create"}, "create"},
      {"empty term", "", {"create"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeededDraws draws(0);
    // The table passed is the set of terms that the inflected word must read back to.
    EXPECT_EQ(Quality::Inflect(row.term, draws, row.table, Quality::Inflections, nullptr), row.inflected);
    // An empty term takes no draw; any other term takes one.
    EXPECT_EQ(draws.Next(), std::string_view(row.term).empty() ? 1559595546 : 1755192844);
  }
}

// An empty corpus hashes to the SHA-256 of an empty string. Each probe adds one newline-ended
// line: id|agent|query|expected tool|verdict|consistent tools joined by commas.
TEST(QualityDigest, NoProbesAndTheLineFormat) {
  ProbeCorpus corpus;
  EXPECT_EQ(Quality::Digest(&corpus), Sha256Hex(""));
  QualityProbe probe;
  probe.Id = "P-00001";
  probe.Agent = "desk";
  probe.Query = "close the ticket";
  probe.ExpectedTool = "close_ticket";
  probe.Verdict = ProbeVerdict::Clarifies;
  probe.ConsistentWith = {"archive_ticket", "close_ticket"};
  corpus.Probes = {probe};
  EXPECT_EQ(Quality::Digest(&corpus),
            Sha256Hex("P-00001|desk|close the ticket|close_ticket|Clarifies|archive_ticket,close_ticket\n"));
  // Members outside the probe lines leave the digest as it is.
  corpus.Probes[0].SuppliesInputs = false;
  // SuppliesInputs and Fold are not part of a probe line, so changing them must leave the digest
  // unchanged.
  corpus.Fold["x"] = "x";
  EXPECT_EQ(Quality::Digest(&corpus),
            Sha256Hex("P-00001|desk|close the ticket|close_ticket|Clarifies|archive_ticket,close_ticket\n"));
  // A null corpus is refused with an Error, not read.
  EXPECT_THROW(Quality::Digest(nullptr), Error);
}

// Uses seed 7, share 0.5 and three phrasings per pair, the exact bytes stored in corpus.json.
TEST(QualityCorpus, GoldenGeneratedCorpus) {
  const Fixture& fixture = TheFixture();
  const CorpusOptions options = fixture.Options();
  const std::string written = Quality::WriteCorpus(Quality::BuildCorpus(&options));
  EXPECT_EQ(written, Slurp(kData / "corpus.json"));
}

// Uses seed 0, no ambiguous share and four phrasings, built by the title builder.
TEST(QualityCorpus, GoldenTitleCorpus) {
  const Fixture& fixture = TheFixture();
  CorpusOptions options = fixture.Options(0);
  options.AmbiguousShare = 0;
  options.PhrasingsPerPair = 4;
  const std::string written = Quality::WriteCorpus(Quality::BuildTitleCorpus(&options));
  EXPECT_EQ(written, Slurp(kData / "title_corpus.json"));
}

// Four builds run at once from the same options, and each must match the golden bytes. This shows
// that building keeps no shared mutable state that alters the output.
TEST(QualityCorpus, SameBytesOnThreadsAndUnderACommaLocale) {
  const Fixture& fixture = TheFixture();
  const CorpusOptions options = fixture.Options();
  const std::string expected = Slurp(kData / "corpus.json");
  std::vector<std::string> built(4);
  std::vector<std::thread> threads;
  for (std::string& text : built)
    threads.emplace_back([&options, &text] { text = Quality::WriteCorpus(Quality::BuildCorpus(&options)); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : built) EXPECT_EQ(text, expected);

  // The previous locale is restored before the comparison, so a failing expectation does not leave
  // later tests in the comma-decimal locale. If the locale is missing, setlocale returns null and
  // leaves the locale unchanged before the test skips.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // A de_DE locale writes decimals with a comma, so equal bytes show that the writer's number
  // formatting does not follow the C locale.
  const std::string under_locale = Quality::WriteCorpus(Quality::BuildCorpus(&options));
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(under_locale, expected);
}

// These are the seed pairs that SeededDraws showed to agree. The probes must hash the same, while
// the Seed member keeps the value as given rather than a normalised one.
TEST(QualityCorpus, SeedsThatAgreeGiveTheSameProbes) {
  const Fixture& fixture = TheFixture();
  const std::int64_t pairs[][2] = {{5, 5 + (std::int64_t{1} << 32)}, {5, -5}, {-2147483648LL, 2147483647LL}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    const CorpusOptions a = fixture.Options(pair[0]), b = fixture.Options(pair[1]);
    const ProbeCorpus first = Quality::BuildCorpus(&a), second = Quality::BuildCorpus(&b);
    EXPECT_EQ(first.CorpusSha256, second.CorpusSha256);
    EXPECT_EQ(second.Seed, pair[1]);
  }
}

TEST(QualityCorpus, SharesAndPhrasings) {
  const Fixture& fixture = TheFixture();
  // Share 0: no object-only wording; share 1: every wording of a label with
  // an object term is object-only (no action word spoken, a frame always).
  CorpusOptions options = fixture.Options();
  // With share 1, no query may contain an action word between spaces, for example " close ".
  options.AmbiguousShare = 1;
  for (const QualityProbe& probe : Quality::BuildCorpus(&options).Probes) {
    SCOPED_TRACE(probe.Query);
    for (const char* action : {"open", "close", "archive", "add", "list", "delete"})
      EXPECT_EQ(probe.Query.find(std::string(" ") + action + " "), std::string::npos);
  }
  // Phrasings of 0 or below count as 1 in both builders.
  for (const std::int32_t phrasings : {0, -3}) {
    // Phrasings of 0 and -3 must hash exactly like 1 in both the generated and the title builder.
    SCOPED_TRACE(phrasings);
    CorpusOptions few = fixture.Options(), one = fixture.Options();
    few.PhrasingsPerPair = phrasings;
    one.PhrasingsPerPair = 1;
    EXPECT_EQ(Quality::BuildCorpus(&few).CorpusSha256, Quality::BuildCorpus(&one).CorpusSha256);
    EXPECT_EQ(Quality::BuildTitleCorpus(&few).CorpusSha256, Quality::BuildTitleCorpus(&one).CorpusSha256);
  }
}

// Each bad share must raise kArgument with the same message. NaN is listed because a plain range
// test with < and > lets NaN through.
TEST(QualityCorpus, Refusals) {
  const Fixture& fixture = TheFixture();
  struct Row {
    const char* name;
    double share;
  };
  const Row rows[] = {{"below 0", -0.01},
                      {"above 1", 1.5},
                      {"NaN", std::nan("")},
                      {"infinite", std::numeric_limits<double>::infinity()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CorpusOptions options = fixture.Options();
    options.AmbiguousShare = row.share;
    try {
      (void)Quality::BuildCorpus(&options);
      ADD_FAILURE() << "built";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_STREQ(error.what(), "options: the ambiguous share is a proportion, so it lies in [0, 1]");
    }
    // The title corpus does not check the share.
    EXPECT_NO_THROW((void)Quality::BuildTitleCorpus(&options));
  }
  // A null options or catalogue pointer is refused by each of the three entry points.
  EXPECT_THROW((void)Quality::BuildCorpus(nullptr), Error);
  EXPECT_THROW((void)Quality::BuildTitleCorpus(nullptr), Error);
  EXPECT_THROW((void)Quality::TitleProbes(nullptr), Error);

  // A rung above L1 with the empty lexicon fails as the term table does.
  CorpusOptions high = fixture.Options();
  high.Rung = Rung::L2;
  EXPECT_THROW((void)Quality::BuildCorpus(&high), Error);
}

// Two declarations share the name open_ticket. Each builder must fail with the same message,
// including TitleProbes, which is given the catalogue directly.
TEST(QualityCorpus, ARepeatedToolNameFailsEveryBuilder) {
  Catalogue catalogue;
  for (const char* title : {"Open a ticket", "Open the ticket again"}) {
    ToolDeclaration tool;
    tool.Name = "open_ticket";
    tool.Action = "open";
    tool.Object = "ticket";
    tool.Title = title;
    catalogue.Tools.push_back(tool);
  }
  catalogue.Visible["desk"] = {"open_ticket"};
  CorpusOptions options;
  options.Catalogue = &catalogue;
  const std::string message = "catalogue: the tool name 'open_ticket' is declared more than once; tool names are unique";
  // The builder index selects one entry point per pass, so each failure is traced separately.
  for (int builder = 0; builder < 3; ++builder) {
    SCOPED_TRACE(builder);
    try {
      if (builder == 0) (void)Quality::BuildCorpus(&options);
      if (builder == 1) (void)Quality::BuildTitleCorpus(&options);
      if (builder == 2) (void)Quality::TitleProbes(&catalogue);
      ADD_FAILURE() << "built";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// Probes are numbered T-00001 upward, in the ordinal order of their tool names. "__" comes before
// "add_ticket_note" because "_" sorts below lowercase letters. Titles are trimmed but not recased,
// as "can add a note" shows.
TEST(QualityCorpus, TitleProbesAreTheTrimmedTitles) {
  const Fixture& fixture = TheFixture();
  const std::vector<Probe> probes = Quality::TitleProbes(&fixture.catalogue);
  std::vector<std::string> lines;
  for (const Probe& probe : probes)
    lines.push_back(probe.Id + " " + probe.Agent + " " + probe.ExpectedTool + " [" + probe.Query + "]");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "T-00001 desk __ [Does nothing]",
                       "T-00002 desk add_ticket_note [can add a note]",
                       "T-00003 desk archive_ticket [Archive a ticket]",
                       "T-00004 desk close_ticket [Close a ticket]",
                       "T-00005 desk list_tickets [List the tickets]",
                       "T-00006 desk open_ticket [Open a ticket]",
                   }));
}

// Builds the L0 term table with the fixture vocabulary and collects every Does and To term as the
// reachable set. KinFor then maps "ticket" to "case" and "tickets" to "cases" through the one kin
// group. "note" and the empty word get none.
TEST(QualityCorpus, KinWordsComeFromTheVocabularysGroups) {
  const Fixture& fixture = TheFixture();
  const TermTable table = Vocabulary::TermsAt(&fixture.catalogue, Rung::L0, nullptr, fixture.vocabulary.get());
  std::vector<const ToolTerms*> view;
  OrdinalSet reachable;
  for (const ToolTerms& tool : table) {
    view.push_back(&tool);
    reachable.insert(tool.Does.begin(), tool.Does.end());
    reachable.insert(tool.To.begin(), tool.To.end());
  }
  struct Row {
    const char* word;
    std::vector<std::string> kin;
  };
  const Row rows[] = {
      {"ticket", {"case"}}, {"tickets", {"cases"}}, {"note", {}}, {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Quality::KinFor(row.word, view, reachable, fixture.vocabulary.get()), row.kin);
  }
  // The English default has no kin groups.
  EXPECT_TRUE(Quality::KinFor("ticket", view, reachable, nullptr).empty());
}

}  // namespace
}  // namespace kiv
