// The vocabulary file: the JSON document that carries a HostVocabulary (the
// built-in English default and every client file laid over it).
//
// The road of a file is fixed: Read turns one text into a Draft (strict:
// unknown members, duplicate member names and words outside the word test are
// refused), Merge lays a client draft over the default draft, Validate checks
// the rules only a whole vocabulary can break, and Build/Fill make the
// HostVocabulary through its setters. Canonical and DigestOf give the compact,
// name-ordered text of a vocabulary and its SHA-256, which routers, feedback
// records and benchmarks record.
//
// Errors: every fault of a file is an Error of kind kFormat whose message is a
// JSON pointer, ": " and a reason in lower case (at the root the pointer is
// empty, so the message begins with ": "). Missing arguments are kArgument
// errors. Nothing of a refused file is kept.
//
// Threads: every function is re-entrant; the constant tables are built once
// before first use and never change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plan/support/errors.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"
#include "plan/support/text.h"

namespace kiv {

class VocabularyFile {
 public:
  VocabularyFile() = delete;

  // The format versions this toolkit reads.
  static constexpr int MinVersion = 1;
  static constexpr int MaxVersion = 1;

  // One word-list class: its dotted path and whether its entries may be
  // phrases (words joined by single spaces) rather than single words.
  struct ListClass {
    std::string_view Path;
    bool Phrases;
  };

  // The 63 word-list classes, in report order.
  static const std::vector<ListClass>& Lists();
  // Classes a client file may not add grammar words to.
  static const std::vector<std::string_view>& Ungrammatical();
  // Safety classes: additions only, never replaced or removed.
  static const std::vector<std::string_view>& Guarded();
  // The fourteen idiom slots that must hold a word after the merge.
  static const std::vector<std::string_view>& Slots();
  // Note fields a term or phrase row may carry besides its own.
  static const std::vector<std::string_view>& RowNotes();

  // One sense group as read.
  struct SenseDraft {
    bool Reads = false;
    std::optional<bool> Plain;
    std::vector<std::string> Verbs;
  };

  // One file as read, before it is built.
  struct Draft {
    bool Client = false;
    std::optional<bool> Slips;
    std::optional<bool> Structural;
    std::vector<std::pair<std::string, SenseDraft>> Senses;
    std::vector<std::pair<std::string, std::vector<std::string>>> Kin;
    struct PhrasalRow {
      std::string Verb, Particle, ReadsAs;
    };
    std::vector<PhrasalRow> Phrasal;
    std::vector<std::pair<std::string, std::string>> Irregular;
    std::map<std::string, std::vector<std::string>, OrdinalLess> Lists;
    std::optional<std::string> ReadingVerb;
    struct QuestionRow {
      std::string Phrase, Canonical;
    };
    std::vector<QuestionRow> Questions;
    std::vector<HostTerm> Terms;
    std::vector<HostPhrase> Phrases;
    std::vector<std::string> TermAt;
    std::vector<std::string> PhraseAt;
    std::vector<std::string> Warnings;
    // (class path, pointer of the entry)
    std::vector<std::pair<std::string, std::string>> Replace;
    // (class path, [(word, pointer of the word)])
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Remove;
  };

  // What the merge did to one class.
  struct Count {
    std::string Path;
    int32_t Default = 0;
    int32_t Added = 0;
    int32_t Removed = 0;
    bool Replaced = false;
    int32_t Merged = 0;
  };

  // ---- Format (pointers, word tests, classes) ----

  // The format error "<pointer>: <reason>".
  static Error Refused(std::string_view pointer, std::string_view reason);
  // The format error for a member that has no place at `at`.
  static Error Unknown(std::string_view at, std::string_view key);
  // `key` escaped for a JSON pointer ("~" -> "~0", then "/" -> "~1").
  static std::string Token(std::string_view key);
  // A word: a-z, 0-9, hyphen, apostrophe; with `phrases`, also words joined
  // by single spaces.
  static bool IsWord(std::string_view word, bool phrases);
  // An entry of the reader's closed-class word lists.
  static bool IsGrammar(std::string_view word);
  // Whether `path` names a class for "replace" (words false) or "remove".
  static bool IsClass(std::string_view path, bool words);
  // The position of `path` in Lists(), or -1.
  static int ListIndex(std::string_view path);
  static bool InGuarded(std::string_view path);
  static bool InUngrammatical(std::string_view path);
  // The position of the first pair whose name equals `key`, or -1.
  template <typename Second>
  static int Index(const std::vector<std::pair<std::string, Second>>& pairs, std::string_view key) {
    for (size_t i = 0; i < pairs.size(); ++i)
      if (pairs[i].first == key) return static_cast<int>(i);
    return -1;
  }

  // ---- Reading ----

  // Reads one file into a draft; `client` says it is a client file.
  static Draft Read(std::string_view json, bool client);
  // The text of the built-in English vocabulary the library carries.
  static std::string ReadDefault();

  // ---- Merge ----

  // Lays `client` over `defaults`; `counts` receives the tallies in report
  // order. Neither input changes; the client's row objects are shared.
  static Draft Merge(const Draft& defaults, const Draft& client, std::vector<Count>& counts);
  // The same draft without the tallies.
  static Draft Merge(const Draft& defaults, const Draft& client);

  // ---- Validation and building ----

  static void Validate(const Draft& merged);
  static std::unique_ptr<HostVocabulary> Build(const Draft& draft);
  // The same vocabulary, the draft's lists and rows moved into it: the draft
  // is left unspecified.
  static std::unique_ptr<HostVocabulary> Build(Draft&& draft);
  static void Fill(const Draft& draft, HostVocabulary& target);
  // Reads `default_json`, merges `client_json` over it when given, validates
  // and builds.
  static std::unique_ptr<HostVocabulary> Load(std::string_view default_json,
                                              const std::optional<std::string_view>& client_json);
  // A copy of the draft's list for `path`, or an empty list.
  static std::vector<std::string> L(const Draft& draft, std::string_view path);

  // ---- Canonical text and digest ----

  // A value of a canonical document. std::monostate stands for an absent
  // value, which has no canonical form.
  struct Value;
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, OrdinalLess>;
  struct Value {
    std::variant<std::monostate, std::string, bool, int32_t, List, Map> Held;
  };

  static std::string Canonical(const HostVocabulary& v);
  static void Write(const Value& value, std::string& text);
  static std::string DigestOf(std::string_view canonical);
  // The vocabulary's own list for a class path of Lists().
  static const std::vector<std::string>& ListOf(const HostVocabulary& v, std::string_view path);

  // Orders rows of texts of equal width position by position (ordinal).
  struct RowComparer {
    static int Order(const std::vector<std::string>& x, const std::vector<std::string>& y);
    bool operator()(const std::vector<std::string>& x, const std::vector<std::string>& y) const {
      return Order(x, y) < 0;
    }
  };

  // ---- Checks and drafts ----

  // The report of a client file laid over the built-in default.
  static std::vector<std::string> Check(const std::optional<std::string_view>& json);
  static Draft ReadDefaultDraft(std::string_view default_json);
  static std::unique_ptr<HostVocabulary> BuildDraft(const Draft& draft);
  // The term and phrase rows of the vocabulary that can never apply to the
  // catalogue, one warning line each, judged against the catalogue's term
  // table at L1: a row for an agent the catalogue does not list, or whose
  // written words name no term of a tool its agent sees. Framing phrases are
  // never judged. Empty when every row can apply.
  // The same, with the table built here; absent arguments are refused
  // (kArgument, naming "vocabulary" or "catalogue").
  static std::vector<std::string> Unused(const HostVocabulary* vocabulary, const Catalogue* catalogue);
  static std::vector<std::string> UnusedIn(const HostVocabulary& vocabulary, const Catalogue& catalogue,
                                           const TermTable& table);
};

}  // namespace kiv
