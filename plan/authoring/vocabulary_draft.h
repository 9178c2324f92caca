// Drafting a client vocabulary from a catalogue and a WordNet-derived
// lexicon. The catalogue's declared verbs and nouns that the vocabulary in
// use does not group yet are proposed: a verb joins the one sense it shares
// a verb synset with (when its tools read as that sense does), or opens a
// sense of its own with its synonyms; a noun opens a kin group with its
// synonyms; irregular forms of the drafted verbs are recorded. The result
// is the amended client text, a review report (a summary line, then one
// line per proposal or refusal) and the number of words proposed. Nothing
// is written to a file: the caller decides what to do with the draft.
//
// Errors (kiv::Error): a null catalogue (argument, "catalogue"); a client
// text the vocabulary reader refuses, and a draft it would refuse, with
// that reader's error. Nothing is returned then. Verbs whose tools do not
// agree on reading and irregular forms with several equal bases are not
// errors but "not drafted" lines of the report.
//
// Threads: every function is re-entrant; a derivation runs on the caller's
// thread and only reads the catalogue, the lexicon and the vocabulary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {

struct VocabularyDraft {
  // The drafted client vocabulary text.
  std::string Json;
  // The review report: the summary line first, then one line per proposal
  // or refusal (verbs, then kin groups, then irregular forms).
  std::vector<std::string> Report;
  // The number of words proposed.
  std::int32_t Proposed = 0;

  // A tool's name to true (it only reads), false (it writes) or nullopt
  // (unstated). A tool missing from the map counts as unstated.
  using ReadingFlags = OrdinalMap<std::optional<bool>>;
  // A declared word to the tools declaring it, in the order they first do.
  using Declared = OrdinalMap<std::vector<std::string>>;
  // A name (sense, kin group) to its words.
  using WordSets = OrdinalMap<OrdinalSet>;
  // A new sense: whether its verbs only read, and its verbs.
  struct OpenedSense {
    bool Reads = false;
    OrdinalSet Verbs;
  };
  using Opened = OrdinalMap<OpenedSense>;

  // The draft of `catalogue` with `lexicon` over `client_json` (the English
  // default when absent). A null `read_only` counts as empty (every tool
  // unstated), a null lexicon as Lexicon::Empty().
  static VocabularyDraft Derive(const Catalogue* catalogue, const ReadingFlags* read_only,
                                const Lexicon* lexicon, std::optional<std::string_view> client_json);

  // True when the word is longer than one character and not a grammar word.
  static bool Drafted(std::string_view word);
  // Appends `tool` to the word's list (made when missing) unless it is there.
  static void Add(Declared& map, std::string_view word, std::string_view tool);
  // The key's set, made empty when missing.
  static OrdinalSet& Set(WordSets& map, std::string_view key);
  // True when every tool only reads, false when every tool writes; nullopt
  // when any is unstated or they are mixed.
  static std::optional<bool> Reads(const std::vector<std::string>& tools, const ReadingFlags& read_only);
  // Up to three names joined with ", "; more give the first three, " and ",
  // the number of the others and " more".
  static std::string Named(const std::vector<std::string>& tools);
  // The client text (an empty object when absent; a leading byte-order mark
  // skipped) with "version" made 1 when missing or null, and the drafted
  // "irregular", "kin" and "senses" members set or extended in place. Written
  // two spaces a level with CR LF between lines, members in the order they
  // stand, strings in the plan reply's escaping, and one final LF. A text
  // that is not a JSON object is refused (JSON reading or argument error).
  static std::string Write(std::optional<std::string_view> client_json, const HostVocabulary& vocabulary,
                           const WordSets& joined, const Opened& opened, const WordSets& kin,
                           const OrdinalMap<std::string>& irregular);
};

}  // namespace kiv
