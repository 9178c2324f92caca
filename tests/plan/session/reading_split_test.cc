/*
 * Checks how Reading splits text: Paragraphs drops bullet and number markers and joins the lines
 * of each block, Pieces cuts an utterance at conjunctions, sentence ends and sequencing words, and
 * Joined glues some pieces back. Pieces and Joined both take the action terms, and Joined also
 * takes the declared verbs. The word tests are checked alone, and Opening is checked on long texts
 * whose tail sits at many byte offsets, against the same tail read alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "plan/session/reading.h"

namespace kiv {
namespace {

using Session::Reading;
using Texts = std::vector<std::string>;

// Built once, on the first call, as a function-local static, so every test reads with the same
// instance.
const Reading& English() {
  static const Reading reading(nullptr);
  return reading;
}

// The action terms given to Pieces, Joined, Requests and Inflected; they are Declared plus
// "order".
const OrdinalSet& Actions() {
  static const OrdinalSet actions = {"list", "send", "export", "email", "open", "retry", "show", "order"};
  return actions;
}

// "order" is an action term but no declared verb.
const OrdinalSet& Declared() {
  static const OrdinalSet declared = {"list", "send", "export", "email", "open", "retry", "show"};
  return declared;
}

// Keeps only each piece's text, in order, so rows compare against plain string lists and the flags
// are checked apart.
Texts TextsOf(const std::vector<Reading::Piece>& pieces) {
  Texts texts;
  for (const Reading::Piece& piece : pieces) texts.push_back(piece.Text);
  return texts;
}

TEST(ReadingSplitTest, Paragraphs) {
  struct Row {
    const char* name;
    const char* prompt;
    Texts paragraphs;
  };
  // A marker is a dash or one to three digits with "." or ")", and it counts only with a space
  // after it; "\r\n" breaks a line like "\n", the lines of a block are joined with one space and
  // their leading blanks dropped, a blank line ends the block, and a prompt of white space alone
  // gives no paragraph.
  const std::array<Row, 7> rows = {{
      {"bullets are paragraphs", "- list invoices\n- send it\n- close it", {"list invoices", "send it", "close it"}},
      {"numbered markers are dropped", "1. list invoices\r\n12) send it", {"list invoices", "send it"}},
      {"four digits are no marker", "1234. items", {"1234. items"}},
      {"lines of one block are joined", "list the\n  invoices\n\nsend it", {"list the invoices", "send it"}},
      {"empty prompt", "", {}},
      {"white space only", " \n\t\r\n ", {}},
      {"a marker without its space stays", "-x and 1.5 and a) b", {"-x and 1.5 and a) b"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(English().Paragraphs(row.prompt), row.paragraphs);
  }
}

TEST(ReadingSplitTest, Markers) {
  // Marker gives the byte length of the marker and its space, or 0 for none: "123) a" gives three
  // digits, ")" and a space, 5.
  EXPECT_EQ(Reading::Marker("- a"), 2);
  EXPECT_EQ(Reading::Marker("\u2022 a"), 4);  // the bullet is three bytes
  EXPECT_EQ(Reading::Marker("123) a"), 5);
  EXPECT_EQ(Reading::Marker("1234. a"), 0);
  EXPECT_EQ(Reading::Marker("1.5"), 0);
  EXPECT_EQ(Reading::Marker("a) b"), 0);
  EXPECT_EQ(Reading::Marker("-"), 0);
}

TEST(ReadingSplitTest, PiecesAndJoining) {
  struct Row {
    const char* name;
    const char* utterance;
    Texts pieces;   // as cut
    Texts joined;   // after gluing back
  };
  // Pieces keeps a comma on the left of its cut, drops "and then" and "and after that" at the cut
  // but leaves "also" on the right, and cuts nothing after a colon or at an abbreviation's dot.
  // Joined glues back a comma cut and a piece that points back to the question before it; in the
  // last row "order" is an action term, so Pieces cuts there, and Joined puts the value back
  // without the "and".
  const std::array<Row, 9> rows = {{
      {"and before a new verb cuts", "export the report and email it", {"export the report", "email it"},
       {"export the report", "email it"}},
      {"a comma before a noun glues back", "send the report, the invoice", {"send the report,", "the invoice"},
       {"send the report, the invoice"}},
      {"a question then a piece pointing back", "which invoices are open? which of that list are overdue?",
       {"which invoices are open?", "which of that list are overdue?"},
       {"which invoices are open? which of that list are overdue?"}},
      {"abbreviations do not end sentences", "show e.g. the invoice and approx. ten items",
       {"show e.g. the invoice and approx. ten items"}, {"show e.g. the invoice and approx. ten items"}},
      {"list mode after a colon", "send these: the report, the invoice and the memo",
       {"send these: the report, the invoice and the memo"}, {"send these: the report, the invoice and the memo"}},
      {"and then", "list invoices and then send it", {"list invoices", "send it"}, {"list invoices", "send it"}},
      {"and after that", "list invoices and after that send it", {"list invoices", "send it"},
       {"list invoices", "send it"}},
      {"and also cuts before also", "list invoices and also send it", {"list invoices", "also send it"},
       {"list invoices", "also send it"}},
      {"and before a value reads as a value", "open invoice 4411 and order 5522",
       {"open invoice 4411", "order 5522"}, {"open invoice 4411 order 5522"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Reading::Piece> pieces = English().Pieces(row.utterance, Actions());
    EXPECT_EQ(TextsOf(pieces), row.pieces);
    EXPECT_EQ(TextsOf(English().Joined(pieces, Actions(), Declared())), row.joined);
  }
}

TEST(ReadingSplitTest, FlagsOfPieces) {
  // A sentence end, "Next" and an "and" give three pieces; the flags say which kind of cut opened
  // each one.
  const std::vector<Reading::Piece> pieces =
      English().Pieces("export the report and email it. Next send it", Actions());
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_FALSE(pieces[0].Joined);
  EXPECT_TRUE(pieces[1].Joined);  // cut inside a sentence by "and"
  EXPECT_FALSE(pieces[1].Sequenced);
  EXPECT_TRUE(pieces[2].Sequenced);  // opened by a sequencing word, which is dropped
  EXPECT_EQ(pieces[2].Text, "send it");
  // Empty and blank utterances give no pieces, not one empty piece.
  EXPECT_TRUE(English().Pieces("", Actions()).empty());
  EXPECT_TRUE(English().Pieces(" \t ", Actions()).empty());
}

TEST(ReadingSplitTest, Predicates) {
  const Reading& reading = English();
  EXPECT_TRUE(reading.Question("which invoices are open?"));
  EXPECT_FALSE(reading.Question("list invoices"));
  EXPECT_TRUE(reading.PointsBack("open that one"));
  EXPECT_FALSE(reading.PointsBack("that one"));  // the first token does not count
  // Asks holds for a question word after an opening such as "please", or for a closing "?", but
  // not for a bare command.
  EXPECT_TRUE(reading.Asks("please what is open"));
  EXPECT_TRUE(reading.Asks("open it?"));
  EXPECT_FALSE(reading.Asks("open it"));
  // Requests holds for "and" followed by an action or for a question, not for "and" before a noun
  // or for an opening alone.
  EXPECT_TRUE(reading.Requests("and email it", Actions(), Declared()));
  EXPECT_FALSE(reading.Requests("and the invoice", Actions(), Declared()));
  EXPECT_TRUE(reading.Requests("what is open", Actions(), Declared()));
  EXPECT_FALSE(reading.Requests("please", Actions(), Declared()));
  // Inflected holds for a form of an action term other than the term itself.
  EXPECT_TRUE(reading.Inflected("sends", Actions()));
  EXPECT_FALSE(reading.Inflected("send", Actions()));
  EXPECT_TRUE(reading.Inflected("sent", Actions()));  // an irregular form describes
  // Shaped holds for tokens joined by "-" or "_", and not for a plain word.
  EXPECT_TRUE(Reading::Shaped("INV-4411"));
  EXPECT_TRUE(Reading::Shaped("a_b"));
  EXPECT_FALSE(Reading::Shaped("invoice"));
}

// The first token past the openings is found from the head of a long text:
// a token the next word changes ("what s" reads "whats"), a contraction, a
// conjunction, an aside or a text of openings only read as the whole text
// reads, wherever the head is cut.
TEST(ReadingSplitTest, OpeningOfALongText) {
  struct Row {
    const char* name;
    const char* tail;
    const char* opening;
  };
  const std::array<Row, 7> rows = {{
      {"the next word joins the token", "what s open", "whats"},
      {"a lone clitic is a token", "s open", "s"},
      {"a contraction adds a token", "i m sending it", "i"},
      {"a conjunction is no token", "and send it", "send"},
      {"an aside is taken out first", "(and more) send it", "send"},
      {"an aside later in the text", "send it (please)", "send"},
      {"openings only", "please please", ""},
  }};
  for (const Row& row : rows) {
    // 68 to 76 copies of "please " at seven bytes each, plus 1 to 8 blanks, put the tail at every
    // byte offset from 477 to 540, so a cut of the head anywhere in that range meets the tail's
    // first token at each position.
    for (std::size_t openings = 68; openings <= 76; ++openings) {
      for (std::size_t blanks = 1; blanks <= 8; ++blanks) {
        std::string text;
        for (std::size_t k = 0; k < openings; ++k) text += "please ";
        text += std::string(blanks, ' ') + row.tail;
        SCOPED_TRACE(std::string(row.name) + " after " + std::to_string(text.size() - std::strlen(row.tail)) +
                     " bytes");
        EXPECT_EQ(English().Opening(text), row.opening);
      }
    }
    SCOPED_TRACE(row.name);
    // The tail alone must give the same opening, the reading the long texts are held to.
    EXPECT_EQ(English().Opening(row.tail), row.opening);
  }
}

}  // namespace
}  // namespace kiv
