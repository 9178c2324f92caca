/*
 * These tests check LexiconBuilder, which reads a WN-LMF XML source one element per line, from a
 * path, a gzip path or a stream, and builds a Lexicon. Serialise turns that Lexicon into JSON
 * text, and the tests compare the text byte for byte with stored files. Other tests pin the line
 * rules (CR, LF and CRLF, a CRLF split across reads, the line-length cap), the refusals and their
 * error kinds and message prefixes, and the entry rules of the reader. The text helpers Lower,
 * Unescape and Sha256 and the carried notice are tested as well. Temporary inputs get per-process
 * names and are listed in a global that deletes them when the program exits.
 */
#include "plan/vocabulary/lexicon_builder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/errors.h"

namespace kiv {
namespace {

using Words = std::vector<std::string>;

// KIV_TEST_DATA is a string macro supplied by the build. The golden inputs and outputs sit in its
// lexicon/ subfolder.
const std::string kData = std::string(KIV_TEST_DATA) + "/lexicon/";

// A file that cannot be opened yields an empty string rather than an error. This is why the
// golden-file tests assert that the expected text is non-empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The files the tests write, removed when the program ends.
struct TempFiles {
  // Runs when the global below is destroyed at program exit, after all tests. The error_code
  // overload keeps paths that were never written from throwing, and remove_all also clears the
  // directory made as "folder.gz".
  ~TempFiles() {
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
  std::vector<std::string> paths;
};
TempFiles temp_files;

// Per process, since several test runs may share the temporary folder.
std::string TempPath(const std::string& name) {
  const std::string path = (std::filesystem::path(testing::TempDir()) /
                            ("kiv_lexicon_builder_" + std::to_string(getpid()) + "_" + name))
                               .string();
  // The path is recorded before anything is written, so paths used only as missing files are
  // listed too. Removing them later is harmless.
  temp_files.paths.push_back(path);
  return path;
}

std::string WriteTemp(const std::string& name, std::string_view bytes) {
  const std::string path = TempPath(name);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before any Build reads it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Writes the bytes as a single gzip member. gzclose finishes the member and its trailer before the
// path is returned.
std::string GzipTemp(const std::string& name, std::string_view bytes) {
  const std::string path = TempPath(name);
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return path;
}

// Sends in-memory text through the stream overload, so the line and entry rules can be tested
// without files.
std::unique_ptr<Lexicon> BuildText(const std::string& text) {
  std::istringstream stream(text);
  return LexiconBuilder::Build(&stream);
}

// The temporary unique_ptr lives until the end of the full expression, so the raw pointer stays
// valid while Serialise runs.
std::string SerialisedText(const std::string& text) {
  return LexiconBuilder::Serialise(BuildText(text).get());
}

// One verb entry per call, laid out as WordNet's release writes it.
std::string VerbEntry(std::string_view lemma, std::string_view sense, std::string_view synset) {
  // Writes one element per line, which the reader requires. For example, VerbEntry("fetch", "s1",
  // "v1") gives four lines: the entry opening with id x-fetch, a verb Lemma "fetch", a Sense s1 in
  // synset v1, and the closing tag.
  return Concat({"    <LexicalEntry id=\"x-", lemma, "\">\n      <Lemma writtenForm=\"", lemma,
                 "\" partOfSpeech=\"v\"/>\n      <Sense id=\"", sense, "\" synset=\"", synset,
                 "\"/>\n    </LexicalEntry>\n"});
}

// ---- The fixture, with its exact lexicon file ----

TEST(LexiconBuilderTest, FixtureBuildsToItsExactLexiconFilePlainGzippedAndStreamed) {
  const std::string expected = ReadBytes(kData + "wordnet_fixture.lexicon.json");
  ASSERT_FALSE(expected.empty());
  // The plain and gzipped fixtures must serialise to the same bytes. The .gz one is decompressed
  // because of its extension.
  for (const char* name : {"wordnet_fixture.xml", "wordnet_fixture.xml.gz"}) {
    SCOPED_TRACE(name);
    const auto lexicon = LexiconBuilder::Build(kData + name);
    EXPECT_EQ(LexiconBuilder::Serialise(lexicon.get()), expected);
  }
  // The stream overload reads the plain XML directly and does no decompression.
  std::ifstream stream(kData + "wordnet_fixture.xml", std::ios::binary);
  EXPECT_EQ(LexiconBuilder::Serialise(LexiconBuilder::Build(&stream).get()), expected);
}

TEST(LexiconBuilderTest, FixtureLexiconReadsBackToTheSameText) {
  const std::string expected = ReadBytes(kData + "wordnet_fixture.lexicon.json");
  // Parsing the golden text and serialising it again gives the same bytes, so the stored file is
  // already in the serialiser's canonical form.
  const auto lexicon = Lexicon::ReadText(expected, "fixture");
  EXPECT_EQ(LexiconBuilder::Serialise(lexicon.get()), expected);
  EXPECT_EQ(lexicon->Derivation().at("send"), Words{"sender"});
  // "went" maps to two lemmas, and they come back in sorted order.
  EXPECT_EQ(lexicon->VerbForms().at("went"), (Words{"go", "wend"}));
}

TEST(LexiconBuilderTest, EmptyLexiconIsTheTenMembersWithEmptyMaps) {
  Lexicon empty;
  // A default-constructed lexicon and the shared Empty() instance must both serialise to the
  // stored empty file.
  EXPECT_EQ(LexiconBuilder::Serialise(&empty), ReadBytes(kData + "empty.lexicon.json"));
  EXPECT_EQ(LexiconBuilder::Serialise(&Lexicon::Empty()), ReadBytes(kData + "empty.lexicon.json"));
}

TEST(LexiconBuilderTest, EntryOrderOfTheInputDoesNotChangeTheFile) {
  const std::string a = VerbEntry("fetch", "s1", "v1") + VerbEntry("get", "s2", "v1");
  const std::string b = VerbEntry("get", "s2", "v1") + VerbEntry("fetch", "s1", "v1");
  EXPECT_EQ(SerialisedText(a), SerialisedText(b));
  // Whatever the input order, the verbs of synset v1 come back sorted.
  EXPECT_EQ(BuildText(a)->SynsetVerbs().at("v1"), (Words{"fetch", "get"}));
}

// ---- Line rules ----

TEST(LexiconBuilderTest, LinesEndAtCarriageReturnLineFeedOrBoth) {
  const std::string lf = VerbEntry("fetch", "s1", "v1") + VerbEntry("get", "s2", "v1");
  std::string cr = lf;
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  std::string crlf;
  // Expands each LF into CRLF, while the line before this one replaces each LF with a bare CR.
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string expected = SerialisedText(lf);
  EXPECT_EQ(SerialisedText(cr), expected);
  EXPECT_EQ(SerialisedText(crlf), expected);
  // The last line needs no line end.
  EXPECT_EQ(SerialisedText(lf.substr(0, lf.size() - 1)), expected);
}

TEST(LexiconBuilderTest, CarriageReturnAndLineFeedSplitAcrossReadsEndOneLine) {
  // The reader takes 64 KiB at a time; put the CR of a CRLF at the last byte
  // of the first read. Line numbers in the UTF-8 error show whether the LF
  // started a line of its own.
  const std::string head = "<Lemma writtenForm=\"go\" partOfSpeech=\"v\"/>\r\n";
  std::string text = head + std::string(65536 - head.size() - 1, ' ') + "\r\n";
  text += "bad \xFF byte\n";
  std::istringstream stream(text);
  try {
    LexiconBuilder::Build(&stream);
    FAIL() << "invalid UTF-8 was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInputOutput);
    EXPECT_EQ(error.message(), "the WN-LMF input: line 3 is not valid UTF-8");
  }
}

TEST(LexiconBuilderTest, LineAtTheCapIsReadAndOnePastIsRefused) {
  const std::string entry = VerbEntry("fetch", "s1", "v1") + VerbEntry("get", "s2", "v1");
  // The entry text is eight lines long. The ninth line is exactly kMaxLineBytes of 'x' and is
  // accepted, and only synset v1 is built.
  const std::string at_cap = entry + std::string(LexiconBuilder::kMaxLineBytes, 'x') + "\n";
  EXPECT_EQ(BuildText(at_cap)->SynsetVerbs().size(), 1u);
  // One byte over the cap and with no line end, so the cap also applies to a final line that has
  // no line end. The message shows that the cap is 1048576 bytes.
  const std::string past_cap = entry + std::string(LexiconBuilder::kMaxLineBytes + 1, 'x');
  try {
    BuildText(past_cap);
    FAIL() << "an over-long line was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kFormat);
    EXPECT_EQ(error.message(),
              "the WN-LMF input: line 9 is longer than 1048576 bytes; a WN-LMF file is read one "
              "element per line");
  }
}

TEST(LexiconBuilderTest, GzipFileWithoutLineEndsIsRefusedAtTheCap) {
  const std::string path = GzipTemp("no_line_ends.xml.gz", std::string(3 << 20, '<'));
  try {
    LexiconBuilder::Build(path);
    FAIL() << "a file without line ends was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kFormat);
    EXPECT_NE(error.message().find("line 1 is longer than 1048576 bytes"), std::string::npos);
  }
}

// ---- Refusals ----

TEST(LexiconBuilderTest, RefusesWhatItCannotRead) {
  const std::string fixture = ReadBytes(kData + "wordnet_fixture.xml");
  const std::string gz = ReadBytes(kData + "wordnet_fixture.xml.gz");
  std::string one_line = fixture;  // valid XML, laid out on one line
  // With every LF replaced, the whole document is one line, and it must be refused as a format
  // error.
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  struct Row {
    const char* name;
    std::string path;
    ErrorKind kind;
    std::string message;  // the start of the message
  };
  const std::string missing = TempPath("no_such_wordnet.xml");
  const std::array<Row, 10> rows{{
      {"empty path", "", ErrorKind::kArgument, "path: a WN-LMF document is required"},
      {"missing file", missing, ErrorKind::kInputOutput, "'" + missing + "' could not be opened"},
      {"endless device", "/dev/zero", ErrorKind::kInputOutput, "'/dev/zero' is not a regular file"},
      {"kernel file of no size", "/proc/self/maps", ErrorKind::kInputOutput,
       "'/proc/self/maps' reports a size of 0 but reads on"},
      {"empty file", WriteTemp("empty.xml", ""), ErrorKind::kFormat, "'"},
      {"one-line layout", WriteTemp("one_line.xml", one_line), ErrorKind::kFormat, "'"},
      {"not gzip", WriteTemp("plain.xml.gz", fixture), ErrorKind::kInputOutput, "the gzip stream of '"},
      {"truncated gzip", WriteTemp("cut.xml.gz", gz.substr(0, gz.size() / 2)), ErrorKind::kInputOutput,
       "the gzip stream of '"},
      {"gzip with trailing bytes", WriteTemp("tail.xml.gz", gz + "junk"), ErrorKind::kInputOutput,
       "the gzip stream of '"},
      {"invalid UTF-8", WriteTemp("latin1.xml", fixture + "caf\xE9\n"), ErrorKind::kInputOutput, "'"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      LexiconBuilder::Build(row.path);
      ADD_FAILURE() << "built";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      // Only the start of each message is compared. The full message is printed when it differs.
      EXPECT_EQ(error.message().substr(0, row.message.size()), row.message) << error.message();
    }
  }
}

TEST(LexiconBuilderTest, InputWithoutAnyEntryIsRefusedWithTheReason) {
  try {
    BuildText("<?xml version=\"1.0\"?>\n<LexicalResource>\n</LexicalResource>\n");
    FAIL() << "built";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kFormat);
    // The first 58 characters are pinned exactly. The hint about one element per line is checked
    // anywhere in the message.
    EXPECT_EQ(error.message().substr(0, 58),
              "the WN-LMF input: no WN-LMF lexical entry was read. The bu");
    EXPECT_NE(error.message().find("one element per line"), std::string::npos);
  }
  // Adjectives alone are entries: the input is WN-LMF, the lexicon empty.
  const auto adjectives = BuildText("<Lemma writtenForm=\"quick\" partOfSpeech=\"a\"/>\n");
  EXPECT_TRUE(adjectives->IsEmpty());
}

TEST(LexiconBuilderTest, NullArgumentsAreNamed) {
  try {
    // The cast selects the stream overload over the path overload. The message must name the
    // parameter "source".
    LexiconBuilder::Build(static_cast<std::istream*>(nullptr));
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 7), "source:");
  }
  try {
    LexiconBuilder::Serialise(nullptr);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 8), "lexicon:");
  }
}

TEST(LexiconBuilderTest, OnlyALowerCaseGzExtensionIsDecompressed) {
  const std::string fixture = ReadBytes(kData + "wordnet_fixture.xml");
  const std::string expected = ReadBytes(kData + "wordnet_fixture.lexicon.json");
  // A directory whose name ends in .gz holds a plain file. Only the file name's own ending decides
  // whether to decompress, so both inputs are read as plain XML, as is the upper-case .GZ.
  std::filesystem::create_directories(TempPath("folder.gz"));
  for (const std::string& name : {std::string("upper.xml.GZ"), std::string("folder.gz/plain.xml")}) {
    SCOPED_TRACE(name);
    const std::string path = WriteTemp(name, fixture);
    EXPECT_EQ(LexiconBuilder::Serialise(LexiconBuilder::Build(path).get()), expected);
  }
  // Two gzip members one after the other read as one stream.
  const std::string gz = ReadBytes(kData + "wordnet_fixture.xml.gz");
  const std::string twice = WriteTemp("twice.xml.gz", gz + gz);
  EXPECT_EQ(LexiconBuilder::Serialise(LexiconBuilder::Build(twice).get()), expected);
}

// ---- Entries ----

TEST(LexiconBuilderTest, EntryRulesOfTheLineReader) {
  struct Row {
    const char* name;
    std::string input;
    std::string map;  // the map to look at
    std::string expected;  // its serialised form
  };
  // A verb entry whose lemma is written "Run". The expected maps show it lowered to "run".
  const std::string lemma_v = "<LexicalEntry id=\"e\">\n<Lemma writtenForm=\"Run\" partOfSpeech=\"v\"/>\n";
  const std::array<Row, 7> rows{{
      {"a sense of an adjective still becomes the current sense",
       VerbEntry("mail", "m1", "v1") + VerbEntry("post", "p1", "v1") +
           "<Lemma writtenForm=\"quick\" partOfSpeech=\"a\"/>\n<Sense id=\"q1\" synset=\"a1\"/>\n"
           "<SenseRelation relType=\"derivation\" target=\"m1\"/>\n",
       "derivation", "{}"},
      {"a sense line without a synset changes nothing",
       lemma_v + "<Sense id=\"r1\" synset=\"v1\"/>\n<Sense id=\"r2\"/>\n"
                 "<SenseRelation relType=\"derivation\" target=\"x1\"/>\n" +
           VerbEntry("runner", "x1", "v1"),
       "derivation", R"({"run":["runner"],"runner":["run"]})"},
      {"a relation before any sense is dropped",
       lemma_v + "<SenseRelation relType=\"derivation\" target=\"x1\"/>\n" +
           VerbEntry("runner", "x1", "v1"),
       "derivation", "{}"},
      {"a later record of a sense id replaces the earlier",
       VerbEntry("fetch", "s1", "v1") + VerbEntry("get", "s1", "v1") + VerbEntry("bring", "s2", "v1"),
       "synset_verbs", R"({"v1":["bring","get"]})"},
      {"forms follow only a verb lemma and never equal it",
       lemma_v + "<Form writtenForm=\"ran\"/>\n<Form writtenForm=\"RUN\"/>\n"
                 "<LexicalEntry id=\"n\">\n<Lemma writtenForm=\"mouse\" partOfSpeech=\"n\"/>\n"
                 "<Form writtenForm=\"mice\"/>\n",
       "verb_forms", R"({"ran":["run"]})"},
      {"a form after a new entry opens has no lemma",
       lemma_v + "<LexicalEntry id=\"f\">\n<Form writtenForm=\"ran\"/>\n", "verb_forms", "{}"},
      {"a verb in singleton synsets only is dropped",
       VerbEntry("fetch", "s1", "v1") + VerbEntry("get", "s2", "v1") + VerbEntry("go", "s3", "v2"),
       "verb_synsets", R"({"fetch":["v1"],"get":["v1"]})"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = SerialisedText(row.input);
    const std::string key = "\"" + row.map + "\":";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    // The map ends where the next member (",") or the object ("}") begins.
    const std::string value = text.substr(at + key.size(), row.expected.size() + 1);
    EXPECT_TRUE(value == row.expected + "," || value == row.expected + "}") << text.substr(at);
  }
}

// ---- Text ----

TEST(LexiconBuilderTest, LowerIsTheUnicodeDefaultLowerCasing) {
  struct Row {
    const char* name;
    std::string text;
    std::string lower;
  };
  const std::array<Row, 9> rows{{
      {"lower-case ASCII", "send-mail 2", "send-mail 2"},
      {"upper-case ASCII", "AT&T", "at&t"},
      {"sigma alpha sigma", "\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c2"},
      {"sigma alone", "\u03a3", "\u03c3"},
      {"sigma before a full stop ends the word", "\u0391\u03a3.", "\u03b1\u03c2."},
      {"sigma inside a word", "\u0391\u03a3\u0391", "\u03b1\u03c3\u03b1"},
      {"sigma after an apostrophe-joined letter", "\u0391'\u03a3", "\u03b1'\u03c2"},
      {"capital I with dot above", "\u0130stanbul", "i\u0307stanbul"},
      {"a letter above U+FFFF", "\U00010400x", "\U00010428x"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LexiconBuilder::Lower(row.text), row.lower);
  }
}

TEST(LexiconBuilderTest, UnescapeDecodesTheFivePredefinedEntitiesInOnePass) {
  struct Row {
    std::string text;
    std::string plain;
  };
  const std::array<Row, 6> rows{{
      {"AT&amp;T", "AT&T"},
      {"&amp;lt;", "&lt;"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&#38; &#x26;", "&#38; &#x26;"},
      {"&nbsp; &", "&nbsp; &"},
      {"&am", "&am"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LexiconBuilder::Unescape(row.text), row.plain);
  }
}

TEST(LexiconBuilderTest, SerialiseEscapesOnlyWhatJsonRequiresAndOrdersByCodePoint) {
  Lexicon lexicon;
  // U+E000 sorts after U+10000 in UTF-16 units but before it by code point.
  lexicon.SetDerivation({
      {"\U00010000", {"a\"b\\c"}},
      {"\ue000", {"\b\t\n\f\r\x01\x1f\x7f\u00e9"}},
  });
  const std::string text = LexiconBuilder::Serialise(&lexicon);
  EXPECT_NE(text.find("\"derivation\":{\"\ue000\":[\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\u00e9\"],"
                      "\"\U00010000\":[\"a\\\"b\\\\c\"]},"),
            std::string::npos)
      << text;
}

TEST(LexiconBuilderTest, Sha256OfTheEmptyTextIsTheDigestOfNoBytes) {
  // Pins the output form: 64 lower-case hex digits.
  EXPECT_EQ(LexiconBuilder::Sha256(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// ---- The NOTICE ----

TEST(LexiconBuilderTest, NoticeIsTheCarriedAsciiTextWithCrLfLineEnds) {
  const std::string notice = LexiconBuilder::ReadNotice();
  // The carried text must be 2121 bytes, and ReadNotice and Notice must return the same bytes.
  EXPECT_EQ(notice.size(), 2121u);
  EXPECT_EQ(LexiconBuilder::Notice(), notice);
  EXPECT_TRUE(std::all_of(notice.begin(), notice.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // Checks both directions: each LF must follow a CR, and each CR must precede an LF. This rules
  // out bare line ends of either kind.
  for (std::size_t i = 0; i < notice.size(); ++i) {
    if (notice[i] == '\n') {
      ASSERT_TRUE(i > 0 && notice[i - 1] == '\r') << "at " << i;
    }
    if (notice[i] == '\r') {
      ASSERT_TRUE(i + 1 < notice.size() && notice[i + 1] == '\n') << "at " << i;
    }
  }
  // The notice must name the data's source, its licence, the older work it derives from, and the
  // requirement to ship it with the lexicon.
  for (const char* needed : {"Open English WordNet", "2024", "https://en-word.net/", "CC BY 4.0",
                             "https://creativecommons.org/licenses/by/4.0/", "Princeton WordNet",
                             "https://wordnet.princeton.edu/", "must ship with the lexicon"}) {
    EXPECT_NE(notice.find(needed), std::string::npos) << needed;
  }
}

}  // namespace
}  // namespace kiv
