/*
 * Tests VocabularyDraft, which turns a catalogue, per-tool reading flags and an optional lexicon
 * into a draft vocabulary. Derive yields a Report of proposals and refusals, a Proposed word count
 * and the Json text, written over an optional client file. A fixture catalogue and lexicon drive
 * most branches of the derivation through the report and the exact bytes written. Further tests
 * cover the draft without flags or lexicon, a lexicon read from disk, the small static helpers,
 * how Write treats the members a client text already holds, and the failures Derive and Write
 * raise.
 */
#include "plan/authoring/vocabulary_draft.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "plan/support/errors.h"
#include "tests/plan/authoring/failure_text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {
namespace {

using testing_authoring::Failure;

// Builds a parameterless tool with exactly one object segment, so each tool here declares one noun
// to the draft.
ToolDeclaration Tool(std::string name, std::string action, std::string object) {
  ToolDeclaration tool;
  tool.Name = std::move(name);
  tool.Action = std::move(action);
  tool.ObjectSegments = {std::move(object)};
  return tool;
}

// A catalogue and a lexicon that reach every road of a derivation over the
// English default: a verb that joins "create" through "post", one that
// opens a sense with a synonym (and is offered a light, a grammar, a
// declared and an already sensed word it must not take), one related to two
// senses, one related to a reading sense that its tool does not share, one
// whose tool leaves its reading unstated, one declared by five tools that
// disagree; nouns with and without synonyms to group; irregular forms with
// one base, one declared base among two, two declared bases, a known form,
// a form of no drafted verb and a form that is no vocabulary word.
class VocabularyDraftTest : public ::testing::Test {
 protected:
  // The fixture counts six distinct verbs (mail, archive, tally, glance, ping, sync) and ten
  // nouns, one per tool. The report's opening line states these numbers.
  VocabularyDraftTest() {
    // Five tools share the verb "sync" so that the refusal line must shorten its tool list with
    // "and 2 more".
    catalogue_.Tools = {Tool("mail_invoice", "mail", "invoice"),   Tool("archive_ticket", "archive", "ticket"),
                        Tool("tally_votes", "tally", "vote"),      Tool("glance_report", "glance", "report"),
                        Tool("ping_host", "ping", "host"),         Tool("sync_alpha", "sync", "alpha"),
                        Tool("sync_beta", "sync", "beta"),         Tool("sync_gamma", "sync", "gamma"),
                        Tool("sync_delta", "sync", "delta"),       Tool("sync_omega", "sync", "omega")};
    // Reading flags per tool. ping_host states nothing and sync_omega is absent, and sync_beta
    // disagrees with the other sync tools. Reads then yields no answer for both "ping" and "sync",
    // so neither verb is drafted.
    flags_ = {{"mail_invoice", false}, {"archive_ticket", false}, {"tally_votes", true},
              {"glance_report", false}, {"ping_host", std::nullopt}, {"sync_alpha", true},
              {"sync_beta", false},    {"sync_gamma", true},        {"sync_delta", true}};
    // "mail" shares v-mail with "post", which is how "mail" joins the default's "create" sense
    // rather than opening one. "tally" sits in two synsets. "glance" shares v-look with "look".
    lexicon_.SetVerbSynsets({{"mail", {"v-mail"}},
                             {"post", {"v-mail"}},
                             {"archive", {"v-keep"}},
                             {"tally", {"v-count", "v-sum"}},
                             {"count", {"v-count"}},
                             {"total", {"v-sum"}},
                             {"glance", {"v-look"}},
                             {"look", {"v-look"}}});
    // The v-keep list offers "archive" several candidates. Only "shelve" reaches the report, so
    // the other offered words are not taken.
    lexicon_.SetSynsetVerbs({{"v-mail", {"mail", "post", "dispatch"}},
                             {"v-keep", {"archive", "shelve", "data", "it", "ping", "save", "put away"}},
                             {"v-count", {"count", "tally"}},
                             {"v-sum", {"total", "tally"}},
                             {"v-look", {"look", "glance"}}});
    // "vote" has two noun synsets, and their members are merged into one kin group: ballot, poll,
    // vote.
    lexicon_.SetNounSynsets({{"invoice", {"n-bill"}}, {"ticket", {"n-ticket"}}, {"vote", {"n-vote", "n-ballot"}}});
    // n-bill also lists the declared noun "ticket", but the drafted kin.invoice group holds only
    // bill and invoice.
    lexicon_.SetSynsetNouns({{"n-bill", {"invoice", "bill", "ticket", "info", "the"}},
                             {"n-ticket", {"ticket", "invoice", "info"}},
                             {"n-vote", {"vote", "ballot"}},
                             {"n-ballot", {"ballot", "poll"}}});
    // The forms cover each irregular branch. "tallied" has a single base. "stowed" has one
    // declared base among two. "pung" has two declared bases and is refused. "sent" is already
    // known to the default. "went" has no drafted base. "Mailt" is no vocabulary word. Only the
    // first three reach the report.
    lexicon_.SetVerbForms({{"tallied", {"tally"}},
                           {"stowed", {"shelve", "archive"}},
                           {"pung", {"ping", "tally"}},
                           {"sent", {"send"}},
                           {"went", {"go", "wend"}},
                           {"Mailt", {"mail"}}});
  }

  Catalogue catalogue_;
  VocabularyDraft::ReadingFlags flags_;
  Lexicon lexicon_;
};

// Report lines run in a fixed order: verbs in alphabetical order, each as a new sense, a join or a
// refusal; then kin groups; then irregular forms. Each part is sorted by its key.
TEST_F(VocabularyDraftTest, ReportsEachProposalAndRefusalInOrder) {
  // Without client text the draft is built on the English default alone.
  const VocabularyDraft draft = VocabularyDraft::Derive(&catalogue_, &flags_, &lexicon_, std::nullopt);
  const std::vector<std::string> expected = {
      "proposed 12 word(s) from 6 declared verb(s) and 10 declared noun(s); review each before a router reads the "
      "file",
      "senses.archive = archive, shelve   (reads no; WordNet synsets v-keep; declared by archive_ticket)",
      "senses.glance = glance   (reads no; WordNet synsets v-look; declared by glance_report)",
      "senses.create += mail   (shares WordNet synset v-mail; declared by mail_invoice)",
      "not drafted: verb 'ping' -- ping_host do not all say whether they read, so its group cannot say either",
      "not drafted: verb 'sync' -- sync_alpha, sync_beta, sync_delta and 2 more do not all say whether they read, "
      "so its group cannot say either",
      "senses.tally = tally   (reads yes; WordNet synsets v-count, v-sum; declared by tally_votes)",
      "kin.invoice = bill, invoice   (WordNet synsets n-bill; declared by mail_invoice)",
      "kin.vote = ballot, poll, vote   (WordNet synsets n-vote, n-ballot; declared by tally_votes)",
      "not drafted: irregular 'pung' -- a WordNet form of ping and tally, which this draft holds alike; add the "
      "one your users mean",
      "irregular.stowed = archive   (a WordNet form of one of shelve, archive)",
      "irregular.tallied = tally   (a WordNet form of tally)",
  };
  // Proposed counts words, not lines: archive, shelve, glance, mail and tally make 5; bill,
  // invoice, ballot, poll and vote make 5 more; stowed and tallied make 2. That gives 12.
  EXPECT_EQ(draft.Report, expected);
  EXPECT_EQ(draft.Proposed, 12);
}

// The whole document, byte for byte: the client's members in place (its
// sense extended), then the sections the draft adds; CR LF between lines,
// one final LF, and the reply writer's escaping of ' < >.
TEST_F(VocabularyDraftTest, WritesTheDraftOverTheClientText) {
  // The client already has a "create" sense with its own verb and reads flag. Its source string
  // holds an apostrophe and angle brackets to show how the writer escapes them.
  const std::string client =
      "{\"source\": \"Acme's file <1>\", \"version\": 1, "
      "\"senses\": {\"create\": {\"verbs\": [\"enrol\"], \"reads\": false}}}";
  // The joined verb "mail" is appended after the client's "enrol". Senses the client lacks follow
  // in alphabetical order, and each new sense writes "reads" before "verbs".
  const VocabularyDraft draft = VocabularyDraft::Derive(&catalogue_, &flags_, &lexicon_, client);
  const std::string expected =
      "{\r\n"
      "  \"source\": \"Acme\\u0027s file \\u003C1\\u003E\",\r\n"
      "  \"version\": 1,\r\n"
      "  \"senses\": {\r\n"
      "    \"create\": {\r\n"
      "      \"verbs\": [\r\n"
      "        \"enrol\",\r\n"
      "        \"mail\"\r\n"
      "      ],\r\n"
      "      \"reads\": false\r\n"
      "    },\r\n"
      "    \"archive\": {\r\n"
      "      \"reads\": false,\r\n"
      "      \"verbs\": [\r\n"
      "        \"archive\",\r\n"
      "        \"shelve\"\r\n"
      "      ]\r\n"
      "    },\r\n"
      "    \"glance\": {\r\n"
      "      \"reads\": false,\r\n"
      "      \"verbs\": [\r\n"
      "        \"glance\"\r\n"
      "      ]\r\n"
      "    },\r\n"
      "    \"tally\": {\r\n"
      "      \"reads\": true,\r\n"
      "      \"verbs\": [\r\n"
      "        \"tally\"\r\n"
      "      ]\r\n"
      "    }\r\n"
      "  },\r\n"
      "  \"irregular\": {\r\n"
      "    \"stowed\": \"archive\",\r\n"
      "    \"tallied\": \"tally\"\r\n"
      "  },\r\n"
      "  \"kin\": {\r\n"
      "    \"invoice\": [\r\n"
      "      \"bill\",\r\n"
      "      \"invoice\"\r\n"
      "    ],\r\n"
      "    \"vote\": [\r\n"
      "      \"ballot\",\r\n"
      "      \"poll\",\r\n"
      "      \"vote\"\r\n"
      "    ]\r\n"
      "  }\r\n"
      "}\n";
  // The "irregular" and "kin" sections, absent from the client, are appended after its own members
  // in alphabetical order.
  EXPECT_EQ(draft.Json, expected);
  // A client file that opens with a byte-order mark drafts the same.
  const VocabularyDraft marked =
      VocabularyDraft::Derive(&catalogue_, &flags_, &lexicon_, "\xEF\xBB\xBF" + client);
  EXPECT_EQ(marked.Json, expected);
  EXPECT_EQ(marked.Report, draft.Report);
}

// Each row removes one input. A missing flags table leaves every verb without a reading answer. A
// missing lexicon removes every synset.
TEST_F(VocabularyDraftTest, WithoutFlagsOrLexicon) {
  struct Row {
    const char* name;
    bool flags;
    bool lexicon;
    std::vector<std::string> report;
  };
  const std::string kin_note =
      "not drafted: kin groups -- the lexicon carries no noun synsets; build one that does with `kiv-extract "
      "lexicon --wordnet <english-wordnet.xml.gz>` and pass it as --lexicon";
  // Without flags, 7 words remain: the 5 kin words plus the 2 irregular forms. Every verb,
  // including the mail join, is refused.
  const std::array<Row, 2> rows = {{
      {"no reading flags: every verb outside the senses is not drafted", false, true,
       {"proposed 7 word(s) from 6 declared verb(s) and 10 declared noun(s); review each before a router reads the "
        "file",
        "not drafted: verb 'archive' -- archive_ticket do not all say whether they read, so its group cannot say "
        "either",
        "not drafted: verb 'glance' -- glance_report do not all say whether they read, so its group cannot say "
        "either",
        "not drafted: verb 'mail' -- mail_invoice do not all say whether they read, so its group cannot say either",
        "not drafted: verb 'ping' -- ping_host do not all say whether they read, so its group cannot say either",
        "not drafted: verb 'sync' -- sync_alpha, sync_beta, sync_delta and 2 more do not all say whether they "
        "read, so its group cannot say either",
        "not drafted: verb 'tally' -- tally_votes do not all say whether they read, so its group cannot say either",
        "kin.invoice = bill, invoice   (WordNet synsets n-bill; declared by mail_invoice)",
        "kin.vote = ballot, poll, vote   (WordNet synsets n-vote, n-ballot; declared by tally_votes)",
        "not drafted: irregular 'pung' -- a WordNet form of ping and tally, which this draft holds alike; add the "
        "one your users mean",
        "irregular.stowed = archive   (a WordNet form of one of shelve, archive)",
        "irregular.tallied = tally   (a WordNet form of tally)"}},
      {"no lexicon: each agreed verb opens a sense of its own, no kin, no irregular form", true, false,
       {"proposed 4 word(s) from 6 declared verb(s) and 10 declared noun(s); review each before a router reads the "
        "file",
        "senses.archive = archive   (reads no; no WordNet synset; declared by archive_ticket)",
        "senses.glance = glance   (reads no; no WordNet synset; declared by glance_report)",
        "senses.mail = mail   (reads no; no WordNet synset; declared by mail_invoice)",
        "not drafted: verb 'ping' -- ping_host do not all say whether they read, so its group cannot say either",
        "not drafted: verb 'sync' -- sync_alpha, sync_beta, sync_delta and 2 more do not all say whether they "
        "read, so its group cannot say either",
        "senses.tally = tally   (reads yes; no WordNet synset; declared by tally_votes)", kin_note}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Derive accepts null for the flags and for the lexicon, and handles each as an absent input
    // rather than failing.
    const VocabularyDraft draft = VocabularyDraft::Derive(&catalogue_, row.flags ? &flags_ : nullptr,
                                                          row.lexicon ? &lexicon_ : nullptr, std::nullopt);
    EXPECT_EQ(draft.Report, row.report);
  }
}

// The fixture lexicon shipped with the tests: "send" shares a synset with
// "post" and joins "create"; "sent" is a form the English default knows
// already, "went" a form of the drafted "go" among two bases.
TEST_F(VocabularyDraftTest, ReadsTheFixtureLexicon) {
  // The lexicon is read from the shared test data directory. The report below depends on that
  // file's synset ids and forms.
  const std::unique_ptr<Lexicon> fixture = Lexicon::Read(std::string(KIV_TEST_DATA) + "/lexicon/wordnet_fixture.lexicon.json");
  Catalogue catalogue;
  // Each tool gives one verb and one noun, which the report's "2 declared verb(s) and 2 declared
  // noun(s)" reflects.
  catalogue.Tools = {Tool("send_message", "send", "sender"), Tool("go_home", "go", "home")};
  const VocabularyDraft::ReadingFlags flags = {{"send_message", false}, {"go_home", false}};
  // Proposed here is 5: go, the joined send, sender, transmitter and went. "sent" adds nothing
  // because the English default already holds it.
  const VocabularyDraft draft = VocabularyDraft::Derive(&catalogue, &flags, fixture.get(), std::nullopt);
  const std::vector<std::string> expected = {
      "proposed 5 word(s) from 2 declared verb(s) and 2 declared noun(s); review each before a router reads the "
      "file",
      "senses.go = go   (reads no; no WordNet synset; declared by go_home)",
      "senses.create += send   (shares WordNet synset test-01-v; declared by send_message)",
      "kin.sender = sender, transmitter   (WordNet synsets test-10-n; declared by send_message)",
      "irregular.went = go   (a WordNet form of one of go, wend)",
  };
  EXPECT_EQ(draft.Report, expected);
}

// Exercises the static helpers that Derive builds on, each on its own.
TEST(VocabularyDraftWords, SmallOperations) {
  struct Drafted {
    const char* word;
    bool drafted;
  };
  // A word is drafted only with two letters or more and when it is not a grammar word. "é" spans
  // two bytes in UTF-8 yet is refused, so the length rule does not count bytes.
  for (const Drafted& row : std::array<Drafted, 4>{{{"x", false}, {"the", false}, {"ab", true}, {"é", false}}}) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(VocabularyDraft::Drafted(row.word), row.drafted);
  }

  // Add keeps tools in first-seen order per verb and skips repeats: b, a, b gives b, a.
  VocabularyDraft::Declared declared;
  VocabularyDraft::Add(declared, "mail", "b");
  VocabularyDraft::Add(declared, "mail", "a");
  VocabularyDraft::Add(declared, "mail", "b");
  EXPECT_EQ(declared.at("mail"), (std::vector<std::string>{"b", "a"}));

  // Set returns a reference to the key's set and creates the set on first use, so an insert
  // through it is kept in the map.
  VocabularyDraft::WordSets sets;
  VocabularyDraft::Set(sets, "k").insert("w");
  EXPECT_EQ(VocabularyDraft::Set(sets, "k"), OrdinalSet{"w"});

  // Reads answers true or false only when every listed tool has a stated flag and all agree. A
  // mixed flag, an unstated flag or a tool absent from the table yields no answer.
  const VocabularyDraft::ReadingFlags flags = {{"r", true}, {"r2", true}, {"w", false}, {"u", std::nullopt}};
  struct Reads {
    const char* name;
    std::vector<std::string> tools;
    std::optional<bool> reads;
  };
  const std::array<Reads, 5> reads = {{{"all read", {"r", "r2"}, true},
                                       {"all write", {"w"}, false},
                                       {"mixed", {"r", "w"}, std::nullopt},
                                       {"one unstated", {"r", "u"}, std::nullopt},
                                       {"one missing", {"r", "gone"}, std::nullopt}}};
  for (const Reads& row : reads) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VocabularyDraft::Reads(row.tools, flags), row.reads);
  }

  // Named joins up to three names with ", ". Past three, it keeps the first three and adds "and N
  // more", so five names give "a, b, c and 2 more".
  struct Named {
    std::vector<std::string> tools;
    const char* named;
  };
  const std::array<Named, 4> named = {{{{"a"}, "a"},
                                       {{"a", "b", "c"}, "a, b, c"},
                                       {{"a", "b", "c", "d"}, "a, b, c and 1 more"},
                                       {{"a", "b", "c", "d", "e"}, "a, b, c and 2 more"}}};
  for (const Named& row : named) {
    SCOPED_TRACE(row.named);
    EXPECT_EQ(VocabularyDraft::Named(row.tools), row.named);
  }
}

// How the writer treats what the client text already holds.
TEST(VocabularyDraftWrite, KeepsOrReplacesTheClientMembers) {
  // Write is given the English default directly, together with hand-built joins, kin and irregular
  // forms, so no derivation runs here.
  const HostVocabulary& english = HostVocabulary::Shared();
  const VocabularyDraft::WordSets joined = {{"delete", {"scrap"}}};
  const VocabularyDraft::WordSets kin = {{"bill", {"bill", "invoice"}}};
  const OrdinalMap<std::string> irregular = {{"scrapt", "scrap"}};
  struct Row {
    const char* name;
    std::optional<std::string> client;
    std::string json;
  };
  // Without client text the sections come out in alphabetical order: version, irregular, kin,
  // senses. "delete" is written with reads false.
  const std::array<Row, 5> rows = {{
      {"no client text", std::nullopt,
       "{\r\n  \"version\": 1,\r\n  \"irregular\": {\r\n    \"scrapt\": \"scrap\"\r\n  },\r\n  \"kin\": {\r\n    "
       "\"bill\": [\r\n      \"bill\",\r\n      \"invoice\"\r\n    ]\r\n  },\r\n  \"senses\": {\r\n    \"delete\": "
       "{\r\n      \"reads\": false,\r\n      \"verbs\": [\r\n        \"scrap\"\r\n      ]\r\n    }\r\n  }\r\n}\n"},
      {"a null version set in its place, numbers kept as written", "{\"version\": null, \"x\": 1.50}",
       "{\r\n  \"version\": 1,\r\n  \"x\": 1.50,\r\n  \"irregular\": {\r\n    \"scrapt\": \"scrap\"\r\n  },\r\n  "
       "\"kin\": {\r\n    \"bill\": [\r\n      \"bill\",\r\n      \"invoice\"\r\n    ]\r\n  },\r\n  \"senses\": {\r\n"
       "    \"delete\": {\r\n      \"reads\": false,\r\n      \"verbs\": [\r\n        \"scrap\"\r\n      ]\r\n    }\r\n"
       "  }\r\n}\n"},
      {"sections that are no object replaced by the drafted ones alone",
       "\xEF\xBB\xBF{\"kin\": [\"x\"], \"senses\": 3, \"irregular\": null, \"version\": 1}",
       "{\r\n  \"kin\": {\r\n    \"bill\": [\r\n      \"bill\",\r\n      \"invoice\"\r\n    ]\r\n  },\r\n  \"senses\": "
       "{\r\n    \"delete\": {\r\n      \"reads\": false,\r\n      \"verbs\": [\r\n        \"scrap\"\r\n      ]\r\n    }"
       "\r\n  },\r\n  \"irregular\": {\r\n    \"scrapt\": \"scrap\"\r\n  },\r\n  \"version\": 1\r\n}\n"},
      {"existing groups and senses extended, their reads and words kept",
       "{\"version\": 1, \"irregular\": {\"scrapt\": \"x\"}, \"kin\": {\"bill\": [\"invoice\", 7, \"check\"]}, "
       "\"senses\": {\"delete\": {\"verbs\": \"scrap\", \"reads\": true}}}",
       "{\r\n  \"version\": 1,\r\n  \"irregular\": {\r\n    \"scrapt\": \"scrap\"\r\n  },\r\n  \"kin\": {\r\n    "
       "\"bill\": [\r\n      \"invoice\",\r\n      7,\r\n      \"check\",\r\n      \"bill\"\r\n    ]\r\n  },\r\n  "
       "\"senses\": {\r\n    \"delete\": {\r\n      \"verbs\": [\r\n        \"scrap\"\r\n      ],\r\n      \"reads\": "
       "true\r\n    }\r\n  }\r\n}\n"},
      {"an empty object", "{}",
       "{\r\n  \"version\": 1,\r\n  \"irregular\": {\r\n    \"scrapt\": \"scrap\"\r\n  },\r\n  \"kin\": {\r\n    "
       "\"bill\": [\r\n      \"bill\",\r\n      \"invoice\"\r\n    ]\r\n  },\r\n  \"senses\": {\r\n    \"delete\": "
       "{\r\n      \"reads\": false,\r\n      \"verbs\": [\r\n        \"scrap\"\r\n      ]\r\n    }\r\n  }\r\n}\n"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string_view> client =
        row.client ? std::optional<std::string_view>(*row.client) : std::nullopt;
    // Each row compares the complete output, from its CR LF line breaks to the single LF at the
    // end.
    EXPECT_EQ(VocabularyDraft::Write(client, english, joined, {}, kin, irregular), row.json);
  }
  // Nothing drafted: only the version is added.
  EXPECT_EQ(VocabularyDraft::Write("{\"source\": \"\xC3\xA9\"}", english, {}, {}, {}, {}),
            "{\r\n  \"source\": \"\\u00E9\",\r\n  \"version\": 1\r\n}\n");
}

// Each row expects a failure whose text starts with its kind, a "|", then a location or argument
// and a message.
TEST_F(VocabularyDraftTest, Refusals) {
  Catalogue foreign;
  // "über" is drafted (two letters or more, no grammar word) and joins
  // "create" through "post", but no vocabulary word: the reader refuses the
  // draft.
  foreign.Tools = {Tool("post_uber", "\xC3\xBC" "ber", "note")};
  const VocabularyDraft::ReadingFlags writes = {{"post_uber", false}};
  // This replaces the fixture's verb synsets so the non-ASCII verb shares v-mail with "post". The
  // derivation therefore tries to join it to "create".
  lexicon_.SetVerbSynsets({{"\xC3\xBC" "ber", {"v-mail"}}, {"post", {"v-mail"}}});
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string failure;
  };
  // Derive refuses a null catalogue, a client member the reader does not know, client text that is
  // not JSON, and its own draft when the reader rejects it. Write rejects client text that is no
  // JSON object.
  const std::array<Row, 5> rows = {{
      {"no catalogue", [&] { VocabularyDraft::Derive(nullptr, &flags_, &lexicon_, std::nullopt); },
       "argument|catalogue: a catalogue is required"},
      {"a client text with a member the reader does not know",
       [&] { VocabularyDraft::Derive(&catalogue_, &flags_, &lexicon_, "{\"version\": 1, \"colour\": 1}"); },
       "format|/colour: unknown key"},
      {"a client text that is not JSON", [&] { VocabularyDraft::Derive(&catalogue_, &flags_, &lexicon_, "{"); },
       "format|: not JSON: "},
      {"a draft the reader refuses", [&] { VocabularyDraft::Derive(&foreign, &writes, &lexicon_, std::nullopt); },
       "format|/senses/create/verbs/0: "},
      {"a client text that is no object, written directly",
       [&] { VocabularyDraft::Write("[1]", HostVocabulary::Shared(), {}, {}, {}, {}); },
       "argument|json: a client vocabulary is a JSON object"},
  }};
  // Only the prefix of each failure is compared. Any text after the expected prefix is not
  // checked, and the full failure is printed if the comparison fails.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string failure = Failure(row.call);
    EXPECT_EQ(failure.substr(0, row.failure.size()), row.failure) << failure;
  }
}

}  // namespace
}  // namespace kiv
