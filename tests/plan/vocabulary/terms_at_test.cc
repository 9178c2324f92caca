/*
 * Tests that TermsAt gives each catalogue tool a row of action terms, object terms, rare
 * description words and needs, with each term tagged by the lowest rung that produced it. The
 * rungs run from declared words at L0, through stems and spellings at L1, lexicon derivations at
 * L2, verb synonyms at L3 and title head words at L4, to rare description words at L5. Rungs above
 * L1 need a lexicon with verb data. The helpers Tool, Of, SmallLexicon, At and Row build the
 * inputs and expectations. Later tests cover row order, the byte bound on rows, argument errors,
 * the word splitters, Record, and the lexicon's near-slip memo shared across threads.
 */
#include "plan/vocabulary/terms_at.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/errors.h"
#include "plan/support/held_bytes.h"
#include "plan/vocabulary/stemmer.h"

namespace kiv {
namespace {

using Words = std::vector<std::string>;
using Vocabulary::TermsAt;

// Sets only the fields the tests vary: Action and ObjectSegments feed the L0 terms, Title feeds
// the L4 head words, Description feeds the L5 words and RequiredParams feeds Needs.
ToolDeclaration Tool(std::string name, std::string action, Words segments, std::string title = "",
                     std::string description = "", Words required = {}) {
  ToolDeclaration tool;
  tool.Name = std::move(name);
  tool.Action = std::move(action);
  tool.ObjectSegments = std::move(segments);
  tool.Title = std::move(title);
  tool.Description = std::move(description);
  tool.RequiredParams = std::move(required);
  return tool;
}

// Keeps the tools in the given order, which the row-order test relies on for tools with equal
// names.
Catalogue Of(std::vector<ToolDeclaration> tools) {
  Catalogue catalogue;
  catalogue.Tools = std::move(tools);
  return catalogue;
}

// send ~ dispatch ~ "send out" share a verb synset; send and sender are
// derivationally linked, and sender to sending.
std::unique_ptr<Lexicon> SmallLexicon() {
  auto lexicon = std::make_unique<Lexicon>();
  lexicon->SetDerivation({
      {"send", {"sender"}},
      {"sender", {"send", "sending"}},
      {"sending", {"sender"}},
      {"email", {"e mail"}},
  });
  lexicon->SetVerbSynsets({{"send", {"v1"}}, {"dispatch", {"v1"}}, {"mail", {"v1"}}});
  // The reverse of the verb-to-synset map. L3 goes from a verb to its synsets and back to their
  // verbs, but only verbs another tool declares become terms. So "mail" never joins, and "send
  // out" is dropped for its space.
  lexicon->SetSynsetVerbs({{"v1", {"dispatch", "mail", "send", "send out"}}});
  return lexicon;
}

// Builds an expected term-to-rung map, so tests can compare DoesAt and ToAt with one expression.
OrdinalMap<Rung> At(std::initializer_list<std::pair<const std::string, Rung>> rows) {
  return OrdinalMap<Rung>(rows);
}

// Finds a row by name, because rows come out in ordinal name order rather than catalogue order.
// Throwing makes a missing row fail the test instead of reading a wrong row.
const ToolTerms& Row(const TermTable& table, std::string_view name) {
  for (const ToolTerms& row : table)
    if (row.Name == name) return row;
  throw std::runtime_error("no row " + std::string(name));
}

TEST(TermsAtTest, DeclaredWordsAtL0) {
  const Catalogue catalogue = Of({Tool("send_email", "send", {"email", "address"})});
  const TermTable table = TermsAt(&catalogue, Rung::L0);
  ASSERT_EQ(table.Count(), 1u);
  EXPECT_EQ(table[0].Does, Words{"send"});
  EXPECT_EQ(table[0].DoesAt, At({{"send", Rung::L0}}));
  // To is sorted, so "address" comes before "email". ToParts keeps segment order, with one part
  // for each object word.
  EXPECT_EQ(table[0].To, (Words{"address", "email"}));
  EXPECT_EQ(table[0].ToAt, At({{"address", Rung::L0}, {"email", Rung::L0}}));
  EXPECT_EQ(table[0].ToParts, (std::vector<Words>{{"email"}, {"address"}}));
}

TEST(TermsAtTest, StemsAndSpellingsAtL1KeepTheLowerRungOfAWordAlreadyHeld) {
  ToolDeclaration tool = Tool("send_emails", "sending", {"emails", "address"});
  // Only the first pair adds a spelling. The pairs with an empty side add nothing: no "x" term
  // appears below.
  tool.Spelled = {{"emails", "e-mails"}, {"", "x"}, {"address", ""}};
  const Catalogue catalogue = Of({tool});
  const TermTable table = TermsAt(&catalogue, Rung::L1);
  // "sending" is declared, so it stays at L0 and its stem "send" enters at L1. A word already held
  // keeps its lower rung.
  EXPECT_EQ(table[0].DoesAt, At({{"send", Rung::L1}, {"sending", Rung::L0}}));
  EXPECT_EQ(table[0].ToAt, At({{"address", Rung::L0},
                               {"e-mail", Rung::L1},
                               {"e-mails", Rung::L1},
                               {"email", Rung::L1},
                               {"emails", Rung::L0}}));
  // The first part gathers every form of "emails": the word itself, its stem, its spelling and
  // that spelling's stem.
  EXPECT_EQ(table[0].ToParts, (std::vector<Words>{{"e-mail", "e-mails", "email", "emails"}, {"address"}}));
}

TEST(TermsAtTest, FamilyAtL2AndDeclaredSynonymsAtL3) {
  const auto lexicon = SmallLexicon();
  const Catalogue catalogue =
      Of({Tool("send_email", "send", {"email"}), Tool("dispatch_order", "dispatch", {"order"})});
  // The L2 family walks two derivational steps here: send to sender to sending.
  const TermTable l2 = TermsAt(&catalogue, Rung::L2, lexicon.get());
  // Two derivational steps; the two-word family member is never a term.
  EXPECT_EQ(Row(l2, "send_email").DoesAt,
            At({{"send", Rung::L0}, {"sender", Rung::L2}, {"sending", Rung::L2}}));
  // The only family member of "email" is "e mail", which has a space, so To gains nothing at L2.
  EXPECT_EQ(Row(l2, "send_email").To, Words{"email"});
  const TermTable l3 = TermsAt(&catalogue, Rung::L3, lexicon.get());
  // dispatch is declared by another tool; mail is declared by none.
  EXPECT_EQ(Row(l3, "send_email").DoesAt, At({{"dispatch", Rung::L3},
                                              {"send", Rung::L0},
                                              {"sender", Rung::L2},
                                              {"sending", Rung::L2}}));
  // "dispatch" has no derivation entry, so this row gains only the synonym "send", which
  // send_email declares.
  EXPECT_EQ(Row(l3, "dispatch_order").DoesAt, At({{"dispatch", Rung::L0}, {"send", Rung::L3}}));
  // Synonyms join actions only.
  EXPECT_EQ(Row(l3, "dispatch_order").To, Words{"order"});
}

// The tool's action is empty, so every action term comes from the title at L4. The declared object
// "thing" stays at L0, and the title adds object terms at L4.
TEST(TermsAtTest, TitleHeadAtL4) {
  struct Case {
    const char* name;
    const char* title;
    Words does;  // besides the declared action
    Words to;    // besides the declared object
  };
  const std::array<Case, 4> cases{{
      {"a stop word first gives the next word as the action", "The Quick Report",
       {"quick"}, {"report"}},
      {"words after the first preposition are left out", "Export report for customers",
       {"export"}, {"report"}},
      {"a one-word title gives no object", "Report", {"report"}, {}},
      {"digits and single letters are no words", "Send 2 x files", {"send"}, {"file", "files"}},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Catalogue catalogue = Of({Tool("t", "", {"thing"}, row.title)});
    const auto lexicon = SmallLexicon();
    // With an empty action and no title rung yet, no action term exists at L3.
    EXPECT_TRUE(TermsAt(&catalogue, Rung::L3, lexicon.get())[0].Does.empty());
    const TermTable table = TermsAt(&catalogue, Rung::L4, lexicon.get());
    Words does;
    // Every action term must be at L4, since the declared action contributes none.
    for (const auto& [term, rung] : table[0].DoesAt) {
      EXPECT_EQ(rung, Rung::L4) << term;
      does.push_back(term);
    }
    Words expected_does = row.does;
    // Each expected word also brings its stem. Sorting and removing repeats matches the map's
    // order, and covers the cases where the stem equals the word or another listed word.
    for (const std::string& word : row.does) expected_does.push_back(Stemmer::Stem(word));
    std::sort(expected_does.begin(), expected_does.end());
    expected_does.erase(std::unique(expected_does.begin(), expected_does.end()), expected_does.end());
    EXPECT_EQ(does, expected_does);
    Words to;
    // Only L4 entries are kept, which leaves out the declared object "thing" at L0.
    for (const auto& [term, rung] : table[0].ToAt)
      if (rung == Rung::L4) to.push_back(term);
    Words expected_to = row.to;
    for (const std::string& word : row.to) expected_to.push_back(Stemmer::Stem(word));
    std::sort(expected_to.begin(), expected_to.end());
    expected_to.erase(std::unique(expected_to.begin(), expected_to.end()), expected_to.end());
    EXPECT_EQ(to, expected_to);
    EXPECT_EQ(table[0].ToParts, std::vector<Words>{{"thing"}});  // title words join no part
  }
}

TEST(TermsAtTest, RareDescriptionWordsAtL5WithTheCapOf120Tools) {
  std::vector<ToolDeclaration> tools;
  // 120 tools set the per-stem cap at 2. So "ledger", in two descriptions, counts as rare, while
  // "journal" and "audits", in three, do not.
  for (int i = 0; i < 120; ++i) {
    std::string description = "do it";
    if (i < 2) description = "Checks the ledger balance of an account";  // ledger: 2 tools
    if (i >= 2 && i < 5) description = "Audits the journal";             // journal: 3 tools
    tools.push_back(Tool("tool" + std::to_string(100 + i), "check", {"account"}, "", description));
  }
  const Catalogue catalogue = Of(tools);
  const auto lexicon = SmallLexicon();
  const TermTable table = TermsAt(&catalogue, Rung::L5, lexicon.get());
  // "account" is an object term, "of", "an" and "the" are stop words.
  EXPECT_EQ(table[0].Describes, (Words{"balanc", "balance", "check", "checks", "ledger"}));
  EXPECT_EQ(table[1].Describes, table[0].Describes);
  EXPECT_TRUE(table[2].Describes.empty());  // audits and journal stand in three
  EXPECT_TRUE(table[5].Describes.empty());                      // "do" and "it" are too short
  // Description words join only at L5.
  const TermTable l4 = TermsAt(&catalogue, Rung::L4, lexicon.get());
  EXPECT_TRUE(l4[0].Describes.empty());
}

TEST(TermsAtTest, CommonDescriptionWordsStayOutBelowFiftyToolsPerStem) {
  // Up to 99 tools the cap is 1: a stem in two descriptions is not rare.
  const Catalogue catalogue = Of({Tool("a", "get", {"x"}, "", "ledger totals"),
                                  Tool("b", "get", {"y"}, "", "ledger")});
  // Two tools give a cap of 1, so "ledger", which stands in both descriptions, is left out and
  // only a's "totals" and its stem remain.
  const TermTable table = TermsAt(&catalogue, Rung::L5, SmallLexicon().get());
  EXPECT_EQ(table[0].Describes, (Words{"total", "totals"}));
  EXPECT_TRUE(table[1].Describes.empty());
}

TEST(TermsAtTest, TermsWithASpaceAreNeverRecorded) {
  // The action "look up" holds a space, so it is no term. The title's head word gives "look"
  // instead.
  const Catalogue catalogue = Of({Tool("look_up_email", "look up", {"email"}, "Look Up email")});
  const auto lexicon = SmallLexicon();
  const TermTable table = TermsAt(&catalogue, Rung::L5, lexicon.get());
  EXPECT_EQ(table[0].Does, Words{"look"});  // from the title, at L4
  // Even at L5, the L2 family member "e mail" is left out because of its space.
  EXPECT_EQ(table[0].ToParts, std::vector<Words>{{"email"}});  // no "e mail"
}

// Rows sort by byte value, so "Send" ('S') comes before "alpha" ('a'). The two "send" rows keep
// catalogue order, a before d.
TEST(TermsAtTest, RowsInOrdinalOrderCapitalsFirstEqualNamesInCatalogueOrder) {
  const Catalogue catalogue = Of({Tool("send", "a", {}), Tool("Send", "b", {}), Tool("alpha", "c", {}),
                                  Tool("send", "d", {})});
  const TermTable table = TermsAt(&catalogue, Rung::L0);
  Words order;
  // The one-letter action tells which declaration each row came from.
  for (const ToolTerms& row : table) order.push_back(row.Name + ":" + row.Does[0]);
  EXPECT_EQ(order, (Words{"Send:b", "alpha:c", "send:a", "send:d"}));
}

TEST(TermsAtTest, ObjectPartsAreTheDistinctObjectWords) {
  struct Case {
    const char* name;
    Words segments;
    std::string object;
    Words words;
  };
  // When segments exist, the object is "ignored". It is used only when there are no segments.
  // Words are kept where they first appear, compared byte for byte, with empty words and stop
  // words dropped.
  const std::array<Case, 6> cases{{
      {"repeats, stop words and empty entries dropped", {"file", "of", "", "the", "file", "share"},
       "ignored", {"file", "share"}},
      {"each word where it first stands, however far its repeats",
       {"tax", "file", "share", "file", "tax", "report", "share"}, "ignored", {"tax", "file", "share", "report"}},
      {"words told apart byte for byte", {"File", "file", "FILE", "file"}, "ignored", {"File", "file", "FILE"}},
      {"the object alone without segments", {}, "invoice", {"invoice"}},
      {"an empty object", {}, "", {}},
      {"a stop word as the object", {}, "it", {}},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ToolDeclaration tool = Tool("t", "get", row.segments);
    // Tool takes no object, so it is set here.
    tool.Object = row.object;
    EXPECT_EQ(Vocabulary::ObjectWordsOf(&tool), row.words);
    const Catalogue catalogue = Of({tool});
    const TermTable table = TermsAt(&catalogue, Rung::L0);
    // The table holds one ToParts entry for each word ObjectWordsOf returns, including none for an
    // empty or stop-word object.
    EXPECT_EQ(table[0].ToParts.size(), row.words.size());
  }
}

TEST(TermsAtTest, NeedsAreSortedWithRepeatsKept) {
  const Catalogue catalogue = Of({Tool("t", "get", {"x"}, "", "", {"path", "Path", "id", "path"})});
  // Sorted by byte order, so "Path" < "id" < "path", and the repeated "path" stays.
  EXPECT_EQ(TermsAt(&catalogue, Rung::L0)[0].Needs, (Words{"Path", "id", "path", "path"}));
}

TEST(TermsAtTest, RungsAboveL1RefuseAnEmptyLexicon) {
  const Catalogue catalogue = Of({Tool("send_email", "send", {"email"})});
  const auto nouns_only = std::make_unique<Lexicon>();
  // This lexicon has only noun synsets. The expected error below calls it empty, so noun data
  // alone does not satisfy rungs L2 to L5.
  nouns_only->SetNounSynsets({{"mail", {"n1"}}});
  for (const Rung rung : {Rung::L2, Rung::L3, Rung::L4, Rung::L5}) {
    SCOPED_TRACE(NameOf(rung));
    // The casts give the initializer list one element type, the const Lexicon pointer.
    for (const Lexicon* lexicon : {static_cast<const Lexicon*>(nullptr), &Lexicon::Empty(),
                                   static_cast<const Lexicon*>(nouns_only.get())}) {
      try {
        TermsAt(&catalogue, rung, lexicon);
        // Reached only if TermsAt returns instead of throwing.
        ADD_FAILURE() << "built";
      } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation);
        const std::string name(NameOf(rung));
        EXPECT_EQ(error.message(),
                  "rung " + name +
                      " draws its terms from the lexicon and the one supplied is empty, so the "
                      "table would hold L1's terms under " +
                      name +
                      "'s name. Pass the pinned lexicon -- the package carries one -- or ask for "
                      "L0 or L1, which need none.");
      }
    }
  }
}

TEST(TermsAtTest, L0AndL1WithoutALexiconHaveNoVerbsLemmasOrNotSlips) {
  const Catalogue catalogue = Of({Tool("send_email", "send", {"email"})});
  for (const Rung rung : {Rung::L0, Rung::L1}) {
    SCOPED_TRACE(NameOf(rung));
    const TermTable table = TermsAt(&catalogue, rung);
    // Without a lexicon there are no verb tables and no not-slips at L0 or L1.
    EXPECT_TRUE(table.Verbs().empty());
    EXPECT_TRUE(table.VerbLemmas().empty());
    EXPECT_TRUE(table.VerbNotSlips().empty());
    EXPECT_TRUE(table[0].NotSlips.empty());
  }
  // The shared empty lexicon's near-slip memo holds no words.
  EXPECT_TRUE(Lexicon::Empty().NearSlips().Words().empty());
}

TEST(TermsAtTest, AbsentCatalogueAndToolAreNamed) {
  try {
    TermsAt(nullptr, Rung::L0);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 10), "catalogue:");
  }
  try {
    Vocabulary::ObjectWordsOf(nullptr);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 5), "tool:");
  }
}

TEST(TermsAtTest, WithALexiconTheTableSharesItsLemmasAndGathersNotSlipsOnce) {
  auto lexicon = SmallLexicon();
  // "spend" and "email" are English words one slip from the terms "send"
  // and "mail"; "mails" is too, but it is a form of a term.
  lexicon->SetDerivation({{"spend", {"spender"}}, {"spender", {"spend"}}, {"email", {"emailer"}},
                          {"mails", {"mailer"}}});
  const Catalogue catalogue = Of({Tool("send_mail", "send", {"mail"})});
  const TermTable table = TermsAt(&catalogue, Rung::L2, lexicon.get());
  // Same address: the table refers to the lexicon's lemmas rather than holding its own.
  EXPECT_EQ(&table.VerbLemmas(), &lexicon->VerbLemmas());
  EXPECT_FALSE(table.Verbs().empty());
  // Not-slips are found lazily, so building the table alone leaves the memo empty.
  EXPECT_TRUE(lexicon->NearSlips().Words().empty());  // nothing searched yet
  std::vector<std::thread> readers;
  std::vector<Words> seen(4);
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&, i] { seen[i] = table[0].NotSlips.Words(); });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(seen[0], (Words{"email", "spend"}));
  for (const Words& words : seen) EXPECT_EQ(words, seen[0]);
  // Reading the row filled the memo for both of its terms.
  EXPECT_NE(lexicon->NearSlips().Find("send"), nullptr);
  EXPECT_NE(lexicon->NearSlips().Find("mail"), nullptr);
  // A later table over the same lexicon finds the memo filled.
  const std::size_t memo = lexicon->NearSlips().Words().size();
  // The L3 table reads "send" and "mail" from the memo, so the memo's size stays the same.
  const TermTable again = TermsAt(&catalogue, Rung::L3, lexicon.get());
  EXPECT_EQ(again[0].NotSlips.Words(), seen[0]);
  EXPECT_EQ(lexicon->NearSlips().Words().size(), memo);
}

TEST(TermsAtTest, TablesBuiltAndReadOnSeveralThreadsOverOneLexiconAgree) {
  auto lexicon = SmallLexicon();
  lexicon->SetDerivation({{"spend", {"spender"}}, {"email", {"emailer"}}});
  const Catalogue catalogue =
      Of({Tool("send_mail", "send", {"mail"}), Tool("spend_money", "spend", {"money"})});
  std::vector<std::thread> threads;
  std::vector<Words> rows(6);
  std::vector<Words> verbs(6);
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      // Tables at L2 and L5 are built at the same time over one lexicon. The not-slips must not
      // depend on the rung or on which thread filled the memo first.
      const TermTable table = TermsAt(&catalogue, i % 2 == 0 ? Rung::L2 : Rung::L5, lexicon.get());
      rows[i] = table[0].NotSlips.Words();
      verbs[i] = Words(table.VerbNotSlips().begin(), table.VerbNotSlips().end());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(rows[i], rows[0]);
    EXPECT_EQ(verbs[i], verbs[0]);
  }
  // "spend" is a term of spend_money, yet it is still a near word for send_mail's row.
  EXPECT_EQ(rows[0], (Words{"email", "spend"}));  // a term of another row is still near
}

// A bound on the rows' bytes refuses a table only when the whole table's
// rows would pass it: what the ladder counts before it stops (the rows built,
// the least a family adds to the row being built) never exceeds what the
// rows hold in the end. "hub" has 30 relatives of 30 relatives each.
TEST(TermsAtTest, ABoundOnTheRowsRefusesOnlyATableWhoseRowsPassIt) {
  Lexicon::WordMap derivation = {{"send", {"sender"}}, {"sender", {"send", "sending"}}};
  Words relatives;
  // hub has 30 relatives, m0 to m29, and each has 30 kin. Every even kin word carries a long
  // suffix, so the rows' bytes depend on the words' lengths as well as their count.
  for (int i = 0; i < 30; ++i) {
    relatives.push_back("m" + std::to_string(i));
    Words kin;
    for (int j = 0; j < 30; ++j) kin.push_back("w" + std::to_string(i * 30 + j) + (j % 2 ? "" : "-of-a-long-word"));
    derivation[relatives.back()] = kin;
  }
  derivation["hub"] = relatives;
  Lexicon lexicon;
  lexicon.SetDerivation(derivation);
  lexicon.SetVerbSynsets({{"get", {"v1"}}, {"fetch", {"v1"}}});
  lexicon.SetSynsetVerbs({{"v1", {"fetch", "get"}}});
  // get_hub holds hub and m1, so both reach the large family. fetch_hub repeats it in another row.
  // zap_x has no lexicon entry.
  const Catalogue catalogue = Of({Tool("send_sender", "send", {"sender"}), Tool("get_hub", "get", {"hub", "m1"}),
                                  Tool("fetch_hub", "fetch", {"hub"}), Tool("zap_x", "zap", {"x"})});
  const TermTable whole = TermsAt(&catalogue, Rung::L2, &lexicon);
  // Only the rows count toward the bound, so the verbs' held bytes are subtracted from RowBytes.
  const std::size_t rows = whole.RowBytes() - HeldBytes::Of(whole.Verbs());
  // 30 relatives plus 900 kin is 930, so this proves the family walk reached two steps.
  ASSERT_GT(Row(whole, "get_hub").To.size(), 930u);

  struct Bound {
    const char* name;
    std::size_t bytes;
    bool refused;
  };
  // The exact total passes and one byte less is refused. "less than the first family" leaves four
  // bare rows plus 100 bytes, which the get_hub family alone exceeds.
  const std::array<Bound, 6> bounds{{
      {"exactly the rows' bytes", rows, false},
      {"no bound", Vocabulary::kUnboundedRows, false},
      {"a byte less", rows - 1, true},
      {"half", rows / 2, true},
      {"less than the first family", 4 * sizeof(ToolTerms) + 100, true},
      {"nothing", 0, true},
  }};
  for (const Bound& bound : bounds) {
    SCOPED_TRACE(bound.name);
    try {
      const TermTable table = TermsAt(&catalogue, Rung::L2, &lexicon, nullptr, bound.bytes);
      EXPECT_FALSE(bound.refused);
      ASSERT_EQ(table.Count(), whole.Count());
      for (std::size_t i = 0; i < table.Count(); ++i) {
        // A bound that passes must change no term.
        EXPECT_EQ(table[i].DoesAt, whole[i].DoesAt);
        EXPECT_EQ(table[i].ToAt, whole[i].ToAt);
        EXPECT_EQ(table[i].ToParts, whole[i].ToParts);
      }
    } catch (const Vocabulary::TermsTooLarge& large) {
      EXPECT_TRUE(bound.refused);
      // The refusal reports bytes above the bound but never above the full rows' total, as the
      // opening comment states.
      EXPECT_GT(large.Bytes(), bound.bytes);
      EXPECT_LE(large.Bytes(), rows);
    }
  }
}

TEST(TermsAtTest, WordsAndContentWords) {
  struct Case {
    const char* text;
    Words content;
    Words head;
  };
  // ContentWords lowercases, splits on anything not a letter, drops single letters and keeps stop
  // words. Words keeps the head: it drops stop words and stops at the first preposition ("to",
  // "for"). A text that opens with "which" gives no head at all.
  const std::array<Case, 6> cases{{
      {"Send an e-mail to the team", {"send", "an", "mail", "to", "the", "team"}, {"send", "mail"}},
      {"The Quick Report for Sales", {"the", "quick", "report", "for", "sales"}, {"quick", "report"}},
      {"abc1de f's", {"abc", "de"}, {"abc", "de"}},
      {"Café ÜBER", {"café", "über"}, {"café", "über"}},
      {"Which file", {"which", "file"}, {}},
      {"", {}, {}},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Vocabulary::ContentWords(row.text), row.content);
    EXPECT_EQ(Vocabulary::Words(row.text), row.head);
  }
}

TEST(TermsAtTest, StopWordsAreSortedAndOpenersAreTheSelectorsLists) {
  // The list must stay in sorted order.
  EXPECT_TRUE(std::is_sorted(Vocabulary::StopWords.begin(), Vocabulary::StopWords.end()));
  EXPECT_TRUE(Vocabulary::IsStopWord("within"));
  // The check is case-sensitive: "With" is not a stop word, though "within" is.
  EXPECT_FALSE(Vocabulary::IsStopWord("With"));
  for (const char* word : {"if", "which", "and", "about"}) EXPECT_TRUE(Vocabulary::OpensAPhrase(word)) << word;
  EXPECT_FALSE(Vocabulary::OpensAPhrase("report"));
}

TEST(TermsAtTest, RecordKeepsTheLowestRung) {
  Vocabulary::RungMap map;
  Vocabulary::Record(map, "send", Rung::L3);
  // L1 replaces L3, and the later L2 does not replace L1.
  Vocabulary::Record(map, "send", Rung::L1);
  Vocabulary::Record(map, "send", Rung::L2);
  // The empty term and the term with a space are never recorded.
  Vocabulary::Record(map, "", Rung::L0);
  Vocabulary::Record(map, "send out", Rung::L0);
  EXPECT_EQ(map, At({{"send", Rung::L1}}));
}

}  // namespace
}  // namespace kiv
