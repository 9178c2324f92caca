/*
 * Tests how a reader recovers misspelt, run-together and split words against declared terms. A
 * fixture builds one reader from a vocabulary holding just an opener and two irregular rows, so
 * everything else must come from the sets each test passes in. Table rows give a token or turn,
 * the term sets and verbs, and the expected readings. Single-slip corrections are checked both
 * directly and through a slip index, and the first-letter filter is checked against the full
 * form-by-form test.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "english_reader.h"
#include "plan/selection/first_letter.h"
#include "plan/selection/reader.h"
#include "plan/selection/slip_index.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

using Selector::Reader;
using testing_support::Tokens;
using testing_support::Tool;
using testing_support::Words;
using List = std::vector<std::string>;

// A reader over an otherwise empty vocabulary, so that only the fixed
// function words are known, with one irregular verb.
class RespellingsTest : public ::testing::Test {
 protected:
  // The reader is constructed after every setter, because a reader reflects the vocabulary as it
  // stood when built.
  RespellingsTest() : vocabulary_(false) {
    std::vector<VocabularyIrregular> irregular(2);
    // This row lets 'understood' reach the half 'stand' in RunTogetherEnglish.
    irregular[0].SetForm("stood");
    irregular[0].SetBase("stand");
    // A pair of words whose joining has an irregular base of another letter.
    irregular[1].SetForm("drovecar");
    irregular[1].SetBase("ride");
    vocabulary_.SetIrregular(std::move(irregular));
    vocabulary_.SetOpeners({"kindly"});
    reader_ = std::make_unique<Reader>(vocabulary_);
  }

  // Declared before reader_, so it is destroyed after the reader that refers to it.
  HostVocabulary vocabulary_;
  std::unique_ptr<Reader> reader_;
};

TEST_F(RespellingsTest, Respelt) {
  struct Row {
    const char* name;
    std::string token;
    OrdinalSet declared;
    List verbs;
    // Treated as real words: a token found here, directly or through its singular, is not respelt.
    OrdinalSet not_slips;
    OrdinalSet read;
  };
  // 'fiel' reaches 'file' by swapping two neighbours, and 'fiels' gets there through its singular.
  // Three-unit, capitalised, already-declared, function-word and opener tokens are never respelt,
  // and a verb is reached only with the same first unit unless it is also declared. Two swaps are
  // allowed in a long word, but not against a short term. Candidates of different stems ('forms',
  // 'from') give nothing, while 'list' and 'lists' share a stem and give the shorter.
  const std::vector<Row> rows = {
      {"swap", "fiel", Words({"file"}), {}, {}, Words({"file"})},
      {"through the singular", "fiels", Words({"file"}), {}, {}, Words({"file"})},
      {"neither word nor singular one slip away", "flies", Words({"file"}), {}, {}, {}},
      {"three units", "fil", Words({"fill"}), {}, {}, {}},
      {"capital", "Fiel", Words({"file"}), {}, {}, {}},
      {"declared itself", "file", Words({"file", "fiel"}), {}, {}, {}},
      {"function word", "with", Words({"wish"}), {}, {}, {}},
      {"known word one slip from a term", "kindly", Words({"kindyl"}), {}, {}, {}},
      {"verb with the same first unit", "lsit", {}, {"list"}, {}, Words({"list"})},
      {"verb with another first unit", "ilst", {}, {"list"}, {}, {}},
      {"declared with another first unit", "ilst", Words({"list"}), {"list"}, {}, Words({"list"})},
      {"replacement is two slips and the token is short", "cart", Words({"card", "cast"}), {}, {}, {}},
      {"long swap", "invocies", Words({"invoices"}), {}, {}, Words({"invoices"})},
      {"two swaps in a long word", "nivioces", Words({"invoices"}), {}, {}, Words({"invoices"})},
      {"two slips from a short term", "nivioces", Words({"nvoice"}), {}, {}, {}},
      {"different stems", "form", Words({"forms", "from"}), {}, {}, {}},
      {"one stem gives the shortest", "lsits", Words({"list", "lists"}), {}, {}, Words({"list"})},
      {"an English word near the term", "fiel", Words({"file"}), {}, Words({"fiel"}), {}},
      {"a lemma near the term", "fiels", Words({"file"}), {}, Words({"fiel"}), {}},
      {"not all letters", "fi-el", Words({"fi-le"}), {}, {}, {}},
      {"a unit left out", "invoce", Words({"invoice", "voice"}), {}, {}, Words({"invoice"})},
      {"a unit added", "invoicce", Words({"invoice"}), {}, {}, Words({"invoice"})},
      {"a replacement in a long word", "invoixes", Words({"invoices"}), {}, {}, Words({"invoices"})},
      {"a term one unit of another script longer", "invoic", Words({"invoic\u00E9"}), {}, {},
       Words({"invoic\u00E9"})},
      {"one slip from one long term, more from another", "shipmnets", Words({"shipments", "shipmates"}), {}, {},
       Words({"shipments"})},
      {"two slips from long terms of two stems", "shipmxnts", Words({"shipments", "shipmints"}), {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reader_->Respelt(row.token, row.declared, row.not_slips, row.verbs), row.read);
    // The same when the declared terms are found through their index.
    const reading::SlipIndex index(row.declared);
    EXPECT_EQ(reader_->Respelt(row.token, row.declared, row.not_slips, row.verbs, &index), row.read);
  }
}

TEST_F(RespellingsTest, FirstLetterAgreesWithTheForms) {
  // Each word against each set, as NamesTerm reads it from all the forms:
  // stems, singulars and s-less forms that end otherwise, an irregular base
  // of another letter, words not of lower-case letters and digits, words
  // with digits.
  const std::array<const char*, 15> words = {"invoices", "invoicing", "queries", "ponies", "ride",
                                             "drovecar", "xylophone", "Invoice", "in-voice", "yelling",
                                             "stood", "idly", "2024", "item2s", "9lives"};
  const std::array<OrdinalSet, 6> sets = {Words({"invoice"}), Words({"query", "pony"}), Words({"ride", "yell"}),
                                          Words({"stand", "Invoice", "idl"}), Words({"2024", "item2", "9live"}),
                                          OrdinalSet{}};
  for (const OrdinalSet& set : sets) {
    // One filter per set is kept for all eight rounds, so whatever it learns from earlier calls
    // must still agree with NamesTerm.
    reading::ByFirstLetter by_letter(*reader_, set);
    // Past the words after which it settles whether any term is an
    // irregular base.
    for (int round = 0; round < 8; ++round) {
      for (const char* word : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(by_letter.Names(word), reading::NamesTerm(*reader_, word, set));
      }
    }
  }
}

// Function words and the opener are known with no terms; 'invoices' is known with 'invoice' as a
// term but not with 'bill'.
TEST_F(RespellingsTest, IsKnown) {
  EXPECT_TRUE(reader_->IsKnown("the", {}));
  EXPECT_TRUE(reader_->IsKnown("kindly", {}));  // openers are known words
  EXPECT_TRUE(reader_->IsKnown("invoices", Words({"invoice"})));
  EXPECT_FALSE(reader_->IsKnown("invoices", Words({"bill"})));
}

TEST_F(RespellingsTest, CompoundsAndRunTogether) {
  const std::vector<ToolTerms> tools = {
      Tool("share_file", {"share"}, {"file", "share"}, {}, {{"file", "files"}, {"share"}}),
      Tool("list_orders", {"list"}, {"order"}, {}, {{"order"}}),
      Tool("get_item_price_list", {"get"}, {}, {}, {{"item"}, {"price"}, {"list"}}),
  };
  // Pairs each tool's neighbouring word groups, every form of one group with the next. {file,
  // files} and {share} give two compounds; item/price/list gives 'item price' and 'price list' but
  // no 'item list'; the one-group tool gives none.
  const OrdinalSet compounds = Reader::Compounds(tools);
  EXPECT_EQ(compounds, Words({"file share", "files share", "item price", "price list"}));

  struct Row {
    const char* name;
    std::string token;
    List readings;
  };
  // The right half may take an inflected form, and 'pricelist' splits 5+4 into 'price list'. The
  // five-unit 'itemx', the hyphenated token and the reversed 'sharefile' give nothing.
  const std::array<Row, 6> rows = {{
      {"compound", "fileshare", {"file share"}},
      {"right half's form completes it", "fileshares", {"file shares"}},
      {"five units", "itemx", {}},
      {"not all letters", "file-share", {}},
      {"no compound", "sharefile", {}},
      {"halves of three units at least", "pricelist", {"price list"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reader_->RunTogether(row.token, compounds), row.readings);
  }
  EXPECT_TRUE(reader_->RunTogether("fileshare", OrdinalSet{}).empty());
}

TEST_F(RespellingsTest, Unjoined) {
  const OrdinalSet compounds = Words({"file share"});
  const List verbs = {"list"};
  const OrdinalSet none;
  // Needs at least one verb. A token named in the third set, or a form of it in the fourth
  // ('fileshare' for 'fileshares'), stays joined.
  EXPECT_EQ(reader_->Unjoined("fileshare", compounds, none, none, verbs), List{"file share"});
  EXPECT_TRUE(reader_->Unjoined("fileshare", compounds, none, none, {}).empty());  // no verbs
  EXPECT_TRUE(reader_->Unjoined("fileshare", compounds, Words({"fileshare"}), none, verbs).empty());
  EXPECT_TRUE(reader_->Unjoined("fileshares", compounds, none, Words({"fileshare"}), verbs).empty());

  // The turn parser passes sets gathered on first use.
  const Selector::Deferred gathered([] { return std::vector<std::string>{"file share"}; });
  const Selector::Deferred english([] { return std::vector<std::string>{}; });
  EXPECT_EQ(reader_->Unjoined("fileshare", gathered, none, english, verbs), List{"file share"});
}

TEST_F(RespellingsTest, ApartAndRejoined) {
  const OrdinalSet declared = Words({"fileshare", "sharepoint", "abcd"});
  const OrdinalSet none;
  struct Row {
    const char* name;
    std::string turn;
    int at;
    bool apart;
    std::string rejoined;
  };
  // Apart says whether the tokens at at and at+1 join into a declared term. Rejoined returns that
  // term only when the join is unambiguous, so in 'file share point' both pairs are apart but
  // neither rejoins. Positions -1 and the last index have no pair, 'ab cd' joins too short, and a
  // function word or opener never counts as a half.
  const std::array<Row, 9> rows = {{
      {"split term", "file share list", 0, true, "fileshare"},
      {"the pair after", "file share list", 1, false, ""},
      {"last index", "file share list", 2, false, ""},
      {"before the start", "file share list", -1, false, ""},
      {"both pairs join", "file share point", 0, true, ""},
      {"both pairs join, second", "file share point", 1, true, ""},
      {"joined too short", "ab cd", 0, false, ""},
      {"function word part", "the share", 0, false, ""},
      {"opener part", "kindly share", 0, false, ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto tokens = Tokens(row.turn);
    EXPECT_EQ(reader_->Apart(tokens, row.at, declared, none), row.apart);
    EXPECT_EQ(reader_->Rejoined(tokens, row.at, declared, none), row.rejoined);
  }
  // A first word that heads a value is not half of a term.
  EXPECT_FALSE(reader_->Apart(Tokens("files share"), 0, Words({"filesshare"}), Words({"file"})));
  EXPECT_TRUE(reader_->Apart(Tokens("files share"), 0, Words({"filesshare"}), none));
  // The joined word names a term through any of its forms: its plural's
  // singular, or an irregular base that starts with another letter.
  EXPECT_TRUE(reader_->Apart(Tokens("file shares"), 0, declared, none));
  EXPECT_TRUE(reader_->Apart(Tokens("drove car"), 0, Words({"ride"}), none));
  EXPECT_FALSE(reader_->Apart(Tokens("drove car"), 0, Words({"drive"}), none));
}

TEST_F(RespellingsTest, RunTogetherEnglish) {
  const std::vector<ToolTerms> tools = {
      Tool("stand_under", {"stand"}, {"under", "stand"}, {}, {{"under"}, {"stand"}}),
  };
  // Lexicon words are kept only when they split into the tool's compound 'under stand', so
  // 'underdog', 'under-stand' and the bare 'stand' are dropped.
  const WordLookup lexicon(std::vector<std::string>{"stand", "underdog", "understand", "understands",
                                                    "understood", "under-stand"});
  // understood reaches the compound through the irregular base of its half.
  EXPECT_EQ(reader_->RunTogetherEnglish(tools, &lexicon), Words({"understand", "understands", "understood"}));
  // Without a lexicon, or with a tool of a single word group and so no compound, nothing is found.
  EXPECT_TRUE(reader_->RunTogetherEnglish(tools, nullptr).empty());
  const std::vector<ToolTerms> single = {Tool("stand", {"stand"}, {"desk"}, {}, {{"desk"}})};
  EXPECT_TRUE(reader_->RunTogetherEnglish(single, &lexicon).empty());
}

TEST(RespellingsEnglishTest, KnownEnglishWordsAreNotRespelt) {
  // Uses the built-in English reader, where 'show' is a known word.
  const Reader& reader = testing_support::EnglishReader();
  // "show" is a sense verb of the built-in vocabulary: known, never a slip.
  EXPECT_TRUE(reader.Respelt("show", Words({"shows"}), OrdinalSet{}, List{}).empty());
}

}  // namespace
}  // namespace kiv
