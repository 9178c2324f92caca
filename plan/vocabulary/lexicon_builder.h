// The lexicon builder: reads Open English WordNet in its WN-LMF XML form and
// keeps what the vocabulary ladder and the vocabulary drafts need (noun and
// verb lemmas, the derivational links between them, synset membership, the
// verbs' written forms), then writes the lexicon file that Lexicon::Read
// loads, digests it, and hands out the NOTICE that travels with every
// lexicon file.
//
// The input is read line by line and never held whole: the builder expects
// the layout that WordNet's own release writes, one element per line. A line
// longer than kMaxLineBytes is refused rather than buffered without bound,
// and an input from which no lexical entry was read at all (a document laid
// out another way, or not WN-LMF) is refused rather than reported as an
// empty lexicon.
//
// Lexicon file: one JSON object on one line, then a line feed; its ten
// members in code-point order of their names; every map's keys in code-point
// order; strings escaped only where JSON requires it (see Serialise). Two
// lexicons with equal maps serialise to the same bytes.
//
// Thread-safety: the line patterns are compiled once under thread-safe
// static initialisation and only read; builds may run on several threads.
//
// Errors (kiv::Error): an empty path or a null source or lexicon is an
// argument error; a file that cannot be read, a damaged gzip stream or bytes
// that are not UTF-8 an input/output error; an over-long line or an input
// without a lexical entry a format error; a missing NOTICE resource an
// invalid-operation error.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "plan/support/progress.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {

struct LexiconBuilder {
  static constexpr std::string_view kSource = "Open English WordNet 2024";
  static constexpr std::string_view kLicence = "CC BY 4.0";
  static constexpr std::string_view kAttribution =
      "Open English WordNet (https://en-word.net/), CC BY 4.0, derived from Princeton WordNet. "
      "See NOTICE beside this file.";
  static constexpr std::string_view kKept =
      "noun and verb lemmas; derivational links between them, stored symmetrically; verb synset "
      "membership with singleton synsets dropped. For drafting a client's vocabulary file only, "
      "and read by no rung: noun synset membership with singleton synsets dropped, and irregular "
      "verb forms mapped to every base WordNet writes them under. No glosses, no examples, no "
      "other relation, no adjective and no adverb.";
  // The name under which the library carries the NOTICE.
  static constexpr std::string_view kNoticeResource = "Kiv.Toolkit.lexicon.NOTICE";
  // The longest line read, in bytes without its line end. WordNet's own
  // release writes lines of at most a few hundred bytes (546 in the 2024
  // edition); the cap only stops a file without line ends (or a gzip bomb)
  // from being held whole.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

  // Reads the WN-LMF file at `path`, through gzip when its file name ends in
  // ".gz" (exactly; ".GZ" is read as it is). The bytes must be UTF-8; a
  // byte-order mark is read as a character of the first line. `progress`
  // (progress.h) is told the bytes of the file read of its size, then the
  // lexicon's making, on the calling thread.
  static std::unique_ptr<Lexicon> Build(const std::string& path, const ProgressFunction& progress = {});
  // Reads WN-LMF lines from `source` (UTF-8 bytes) to its end; the stream
  // stays the caller's. `name` stands for the input in messages.
  static std::unique_ptr<Lexicon> Build(std::istream* source,
                                        std::string_view name = "the WN-LMF input");

  // The lexicon file's text. Keys are written in code-point order; the words
  // of each list in the order the lexicon holds them.
  static std::string Serialise(const Lexicon* lexicon);

  // The lower-case hexadecimal SHA-256 of the text's bytes.
  static std::string Sha256(std::string_view text);

  // The whole NOTICE text, read from the library's resources on every call
  // (a leading byte-order mark dropped).
  static std::string ReadNotice();
  static std::string Notice() { return ReadNotice(); }

  // The Unicode default lower-casing of the whole text (U+0130 becomes
  // U+0069 U+0307, capital sigma becomes final sigma at the end of a word,
  // every other character its simple lower-case mapping). Lower-case ASCII
  // comes back unchanged.
  static std::string Lower(std::string_view text);
  // The five predefined XML entity references replaced by their characters in
  // one pass; no other reference is decoded.
  static std::string Unescape(std::string_view text);
};

}  // namespace kiv
