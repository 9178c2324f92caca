// The strict reader of one vocabulary file: every fault is a format error at
// the JSON pointer of the offending value, and the first fault ends the read.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "plan/resources/resources.h"
#include "plan/support/json.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Draft = VocabularyFile::Draft;
using Words = std::vector<std::string>;

// The embedded resource that ReadDefault looks up.
constexpr std::string_view kDefaultResource = "Kiv.Toolkit.vocabulary.english.json";

// Both helpers never return, so callers use them as one-line guards with no else.
[[noreturn]] void Refuse(std::string_view at, std::string_view reason) {
  throw VocabularyFile::Refused(at, reason);
}

[[noreturn]] void RefuseUnknown(std::string_view at, std::string_view key) {
  throw VocabularyFile::Unknown(at, key);
}

// Appends an escaped member name: "/senses" and "a/b" give "/senses/a~1b".
std::string Child(std::string_view at, std::string_view name) {
  return std::string(at) + "/" + VocabularyFile::Token(name);
}

std::string Child(std::string_view at, size_t index) {
  return std::string(at) + "/" + std::to_string(index);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The blanks that folding trims and collapses.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Row texts are compared folded: blanks trimmed, inner runs of blanks made
// one space, A to Z lower-cased, everything else kept.
std::string Folded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  bool pending_space = false;
  for (char c : text) {
    if (IsBlank(c)) {
      pending_space = !folded.empty();
      continue;
    }
    if (pending_space) folded += ' ';
    pending_space = false;
    folded += AsciiLower(c);
  }
  return folded;
}

// Objects with more members than this look names up in a hash set; smaller
// ones compare with the members before them, which allocates nothing.
constexpr size_t kLinearDuplicateScan = 16;

// seen is fresh for each object and holds views into the document's member names, which stay valid
// while the document lives.
bool SeenBefore(const std::vector<JsonMember>& members, size_t index,
                std::unordered_set<std::string_view, WordHash>& seen) {
  std::string_view name = members[index].name;
  if (members.size() <= kLinearDuplicateScan) {
    for (size_t i = 0; i < index; ++i)
      if (members[i].name == name) return true;
    return false;
  }
  return !seen.insert(name).second;
}

// Duplicate member names anywhere in the document, depth first in document
// order; looked for before any member is read. `at` is the pointer of
// `value`, grown and shrunk in place as the walk descends.
void Unique(const JsonValue& value, std::string& at) {
  size_t length = at.size();
  if (value.is_object()) {
    std::unordered_set<std::string_view, WordHash> seen;
    const std::vector<JsonMember>& members = value.members();
    for (size_t i = 0; i < members.size(); ++i) {
      at += '/';
      at += VocabularyFile::Token(members[i].name);
      if (SeenBefore(members, i, seen))
        Refuse("", "not JSON: duplicate member name " + Quoted(members[i].name) + " at " + at);
      Unique(members[i].value, at);
      // Cuts the pointer back to the parent's, ready for the next sibling.
      at.resize(length);
    }
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.items().size(); ++i) {
      at += '/';
      at += std::to_string(i);
      Unique(value.items()[i], at);
      at.resize(length);
    }
  }
}

std::string WordOf(const JsonValue& value, std::string_view at, bool phrases) {
  if (!value.is_string()) Refuse(at, "must be a string");
  const std::string& text = value.string();
  if (!VocabularyFile::IsWord(text, phrases))
    Refuse(at, Quoted(text) + (phrases ? " is not lower-case letters, digits, hyphens or "
                                         "apostrophes, one space between words"
                                       : " is not one word of lower-case letters, digits, "
                                         "hyphens or apostrophes"));
  return text;
}

// Duplicates within one list are kept here; the merge's AddsOnce drops them. With grammar_refused,
// any word that IsGrammar accepts is refused.
Words WordsOf(const JsonValue& value, std::string_view at, bool phrases, bool grammar_refused) {
  if (!value.is_array()) Refuse(at, "must be an array of words");
  Words words;
  words.reserve(value.items().size());
  for (size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& element = value.items()[i];
    // Most entries are good words: the pointer is made only for a refusal.
    if (!element.is_string() || !VocabularyFile::IsWord(element.string(), phrases))
      WordOf(element, Child(at, i), phrases);
    const std::string& word = element.string();
    if (grammar_refused && VocabularyFile::IsGrammar(word))
      Refuse(Child(at, i), Quoted(word) + " is grammar, and a client file may not make it vocabulary");
    words.push_back(word);
  }
  return words;
}

// Only 0x20 to 0x7E pass. Tabs, newlines and bytes of 0x80 and above fail whether char is signed
// or not.
bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string Text(const JsonValue& value, std::string_view at) {
  if (!value.is_string()) Refuse(at, "must be a string");
  if (!IsPrintableAscii(value.string())) Refuse(at, "must be printable ASCII");
  return value.string();
}

bool Boolean(const JsonValue& value, std::string_view at) {
  if (!value.is_boolean()) Refuse(at, "must be true or false");
  return value.boolean();
}

// Callers pass only paths that ListIndex finds. The grammar test applies to client files and
// ungrammatical classes only.
void WordList(const JsonValue& value, std::string_view at, std::string_view path, Draft& draft) {
  int index = VocabularyFile::ListIndex(path);
  bool phrases = VocabularyFile::Lists()[index].Phrases;
  bool grammar_refused = draft.Client && VocabularyFile::InUngrammatical(path);
  draft.Lists[std::string(path)] = WordsOf(value, at, phrases, grammar_refused);
}

// Whether some class path of Lists() lies below the group `path`.
bool OpensGroup(std::string_view path) {
  std::string prefix = std::string(path) + ".";
  for (const VocabularyFile::ListClass& list : VocabularyFile::Lists())
    if (list.Path.starts_with(prefix)) return true;
  return false;
}

// Walks group objects down to their lists, so "dates", then "segments", then "date" reaches the
// list "dates.segments.date". A member that is neither a list nor a deeper group is refused.
void Nested(const JsonValue& value, std::string_view at, std::string_view path, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    std::string inner = std::string(path) + "." + member.name;
    if (VocabularyFile::ListIndex(inner) >= 0)
      WordList(member.value, pointer, inner, draft);
    else if (OpensGroup(inner))
      Nested(member.value, pointer, inner, draft);
    else
      RefuseUnknown(pointer, member.name);
  }
}

// Omitted settings stay unset, and MergeDrafts then treats them as on.
void Settings(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    if (member.name == "slips")
      draft.Slips = Boolean(member.value, pointer);
    else if (member.name == "structural_rules")
      draft.Structural = Boolean(member.value, pointer);
    else
      RefuseUnknown(pointer, member.name);
  }
}

// A group name, form or other member name that must be one word.
void GroupName(const JsonMember& member, std::string_view pointer, std::string_view reason) {
  if (member.name == "agent") RefuseUnknown(pointer, member.name);
  if (!VocabularyFile::IsWord(member.name, false)) Refuse(pointer, Quoted(member.name) + std::string(reason));
}

// Fields may come in any order. reads and verbs are required and plain is optional. Sense verbs
// are never grammar-checked, even in client files.
void Senses(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object of sense groups");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    GroupName(member, pointer, " is not a group name of one word");
    if (!member.value.is_object()) Refuse(pointer, "must be an object with reads and verbs");
    VocabularyFile::SenseDraft group;
    bool has_reads = false, has_verbs = false;
    for (const JsonMember& field : member.value.members()) {
      std::string inner = Child(pointer, field.name);
      if (field.name == "reads") {
        group.Reads = Boolean(field.value, inner);
        has_reads = true;
      } else if (field.name == "plain") {
        group.Plain = Boolean(field.value, inner);
      } else if (field.name == "verbs") {
        group.Verbs = WordsOf(field.value, inner, false, false);
        has_verbs = true;
      } else {
        RefuseUnknown(inner, field.name);
      }
    }
    if (!has_reads) Refuse(pointer + "/reads", "missing; every sense group says whether it reads");
    if (!has_verbs) Refuse(pointer + "/verbs", "missing");
    draft.Senses.emplace_back(member.name, std::move(group));
  }
}

void KinGroups(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object of kin groups");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    GroupName(member, pointer, " is not a group name of one word");
    // Kin words are grammar-checked whenever the file is a client's.
    draft.Kin.emplace_back(member.name, WordsOf(member.value, pointer, false, draft.Client));
  }
}

void PhrasalRows(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_array()) Refuse(at, "must be an array of phrasal verbs");
  for (size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& element = value.items()[i];
    std::string pointer = Child(at, i);
    if (!element.is_object()) Refuse(pointer, "must be an object with verb, particle and reads_as");
    std::optional<std::string> verb, particle, reads_as;
    for (const JsonMember& field : element.members()) {
      std::string inner = Child(pointer, field.name);
      if (field.name == "verb")
        verb = WordOf(field.value, inner, false);
      else if (field.name == "particle")
        particle = WordOf(field.value, inner, false);
      else if (field.name == "reads_as")
        reads_as = field.value.is_string() && field.value.string().empty()
                       ? std::string()
                       : WordOf(field.value, inner, false);
      else
        RefuseUnknown(inner, field.name);
    }
    if (!verb) Refuse(pointer + "/verb", "missing");
    if (!particle) Refuse(pointer + "/particle", "missing");
    if (!reads_as) Refuse(pointer + "/reads_as", "missing; empty for a verb of no sense");
    draft.Phrasal.push_back({std::move(*verb), std::move(*particle), std::move(*reads_as)});
  }
}

void IrregularForms(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object of forms and their bases");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    GroupName(member, pointer, " is not one word");
    std::string base = WordOf(member.value, pointer, false);
    // The member name is the form and its value the base, so a form that maps to itself is
    // refused.
    if (base == member.name) Refuse(pointer, Quoted(member.name) + " is its own base");
    draft.Irregular.emplace_back(member.name, std::move(base));
  }
}

// Both fields may be phrases of several words.
void QuestionRows(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_array()) Refuse(at, "must be an array of question forms");
  for (size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& element = value.items()[i];
    std::string pointer = Child(at, i);
    if (!element.is_object()) Refuse(pointer, "must be an object with phrase and canonical");
    std::optional<std::string> phrase, canonical;
    for (const JsonMember& field : element.members()) {
      std::string inner = Child(pointer, field.name);
      if (field.name == "phrase")
        phrase = WordOf(field.value, inner, true);
      else if (field.name == "canonical")
        canonical = WordOf(field.value, inner, true);
      else
        RefuseUnknown(inner, field.name);
    }
    if (!phrase) Refuse(pointer + "/phrase", "missing");
    if (!canonical) Refuse(pointer + "/canonical", "missing");
    draft.Questions.push_back({std::move(*phrase), std::move(*canonical)});
  }
}

using RowFields = OrdinalMap<std::string>;

// Each member must be one of the row's four fields or a note, and every value a printable ASCII
// string. Absent fields later read as empty through FieldOf.
RowFields Row(const JsonValue& row, std::string_view at,
              const std::array<std::string_view, 4>& fields) {
  if (!row.is_object()) Refuse(at, "must be an object");
  RowFields found;
  const auto& notes = VocabularyFile::RowNotes();
  for (const JsonMember& member : row.members()) {
    bool known = std::find(fields.begin(), fields.end(), member.name) != fields.end() ||
                 std::find(notes.begin(), notes.end(), member.name) != notes.end();
    if (!known) Refuse(Child(at, member.name), "unknown key");
    // Rows are the bulk of a client file: the pointer is made only for a refusal.
    if (!member.value.is_string() || !IsPrintableAscii(member.value.string()))
      Text(member.value, Child(at, member.name));
    found[member.name] = member.value.string();
  }
  return found;
}

std::string FieldOf(const RowFields& fields, std::string_view name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// An absent or empty agent becomes "*".
std::string AgentOf(const RowFields& fields) {
  std::string agent = FieldOf(fields, "agent");
  return agent.empty() ? "*" : agent;
}

template <size_t N>
bool OneOf(const std::array<std::string_view, N>& kinds, std::string_view kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// from and to are folded before the emptiness test, so a value of only blanks counts as missing.
// kind is compared as written, without folding. Each row's pointer goes to TermAt for later
// messages.
void TermRows(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_array()) Refuse(at, "must be an array of rows");
  for (size_t i = 0; i < value.items().size(); ++i) {
    std::string pointer = Child(at, i);
    RowFields fields = Row(value.items()[i], pointer, {"kind", "from", "to", "agent"});
    HostTerm term;
    term.SetKind(FieldOf(fields, "kind"));
    term.SetFrom(Folded(FieldOf(fields, "from")));
    term.SetTo(Folded(FieldOf(fields, "to")));
    term.SetAgent(AgentOf(fields));
    if (!OneOf(HostVocabulary::TermKinds, term.Kind()))
      Refuse(pointer + "/kind", "kind " + Quoted(term.Kind()) + " is not 'term' or 'action'");
    if (term.From().empty() || term.To().empty())
      Refuse(pointer, "a row needs both 'from' and 'to'");
    draft.Terms.push_back(std::move(term));
    draft.TermAt.push_back(std::move(pointer));
  }
}

void PhraseRows(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_array()) Refuse(at, "must be an array of rows");
  for (size_t i = 0; i < value.items().size(); ++i) {
    std::string pointer = Child(at, i);
    RowFields fields = Row(value.items()[i], pointer, {"kind", "phrase", "canonical", "agent"});
    HostPhrase phrase;
    phrase.SetKind(FieldOf(fields, "kind"));
    phrase.SetPhrase(Folded(FieldOf(fields, "phrase")));
    phrase.SetCanonical(Folded(FieldOf(fields, "canonical")));
    phrase.SetAgent(AgentOf(fields));
    if (!OneOf(HostVocabulary::PhraseKinds, phrase.Kind()))
      Refuse(pointer + "/kind",
             "kind " + Quoted(phrase.Kind()) + " is not framing, question, passive or domain");
    if (phrase.Phrase().empty()) Refuse(pointer, "a row needs a phrase");
    // A framing row must have an empty canonical, and any other kind a non-empty one. So framing
    // with canonical "x" is refused, and so is a domain row with none.
    if ((phrase.Kind() == "framing") != phrase.Canonical().empty())
      Refuse(pointer, "framing has no canonical form, and every other kind has one");
    draft.Phrases.push_back(std::move(phrase));
    draft.PhraseAt.push_back(std::move(pointer));
  }
}

std::string AdditionsOnly(std::string_view path) {
  return Quoted(path) +
         " is a safety class, and takes additions only: a client file may add words to it and "
         "may not remove or replace any";
}

// IsClass with words false also admits the whole "kin" and "senses" classes. Each path keeps its
// pointer for the merge's warnings.
void ReplaceList(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_array()) Refuse(at, "must be an array of class paths");
  for (size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& element = value.items()[i];
    std::string pointer = Child(at, i);
    if (!element.is_string()) Refuse(pointer, "must be a string");
    const std::string& path = element.string();
    if (!VocabularyFile::IsClass(path, false)) Refuse(pointer, Quoted(path) + " is not a class");
    if (VocabularyFile::InGuarded(path)) Refuse(pointer, AdditionsOnly(path));
    draft.Replace.emplace_back(path, std::move(pointer));
  }
}

// Entries are read as phrases so that a phrasal "verb particle" or a question phrase can be named.
// Each word keeps its pointer for the merge's warnings.
void RemoveMap(const JsonValue& value, std::string_view at, Draft& draft) {
  if (!value.is_object()) Refuse(at, "must be an object of class paths and words");
  for (const JsonMember& member : value.members()) {
    std::string pointer = Child(at, member.name);
    const std::string& path = member.name;
    if (!VocabularyFile::IsClass(path, true))
      Refuse(pointer, Quoted(path) + " is not a class words are removed from");
    if (VocabularyFile::InGuarded(path)) Refuse(pointer, AdditionsOnly(path));
    if (!member.value.is_array()) Refuse(pointer, "must be an array of words");
    std::vector<std::pair<std::string, std::string>> words;
    for (size_t i = 0; i < member.value.items().size(); ++i) {
      std::string inner = Child(pointer, i);
      std::string word = WordOf(member.value.items()[i], inner, true);
      words.emplace_back(std::move(word), std::move(inner));
    }
    draft.Remove.emplace_back(path, std::move(words));
  }
}

// The version must be a whole number between MinVersion and MaxVersion. The message quotes the raw
// text as written in the file.
void CheckVersion(const JsonValue& root) {
  const JsonValue* version = nullptr;
  for (const JsonMember& member : root.members())
    if (member.name == "version") version = &member.value;
  if (version == nullptr) Refuse("/version", "missing; it is 1");
  double number = version->number();
  if (!version->is_number() || number != std::floor(number) ||
      number < VocabularyFile::MinVersion || number > VocabularyFile::MaxVersion)
    Refuse("/version", "this toolkit reads versions " + std::to_string(VocabularyFile::MinVersion) +
                           " to " + std::to_string(VocabularyFile::MaxVersion) +
                           ", and the file says " + std::string(version->raw()) +
                           "; write a version the installed toolkit reads");
}

// The top-level names that open nested groups of lists.
constexpr std::string_view kGroups[] = {"idioms", "parameter_kinds", "dates", "sequences",
                                        "harness"};

// "version" was already checked before this runs. "source" is only checked as printable text and
// kept nowhere. "replace" and "remove" are allowed only in client files.
void Dispatch(const JsonMember& member, Draft& draft) {
  const std::string& name = member.name;
  const JsonValue& value = member.value;
  std::string pointer = Child("", name);
  if (name == "version") {
    return;
  } else if (name == "source") {
    Text(value, pointer);
  } else if (name == "settings") {
    Settings(value, pointer, draft);
  } else if (name == "senses") {
    Senses(value, pointer, draft);
  } else if (name == "kin") {
    KinGroups(value, pointer, draft);
  } else if (name == "phrasal") {
    PhrasalRows(value, pointer, draft);
  } else if (name == "irregular") {
    IrregularForms(value, pointer, draft);
  } else if (name == "question_forms") {
    QuestionRows(value, pointer, draft);
  } else if (name == "reading_verb") {
    draft.ReadingVerb = WordOf(value, pointer, false);
  } else if (name == "terms") {
    TermRows(value, pointer, draft);
  } else if (name == "phrases") {
    PhraseRows(value, pointer, draft);
  } else if (name == "replace") {
    if (!draft.Client) Refuse(pointer, "the default file replaces nothing");
    ReplaceList(value, pointer, draft);
  } else if (name == "remove") {
    if (!draft.Client) Refuse(pointer, "the default file removes nothing");
    RemoveMap(value, pointer, draft);
  } else if (name.find('.') == std::string::npos && VocabularyFile::ListIndex(name) >= 0) {
    WordList(value, pointer, name, draft);
  } else if (std::find(std::begin(kGroups), std::end(kGroups), name) != std::end(kGroups)) {
    Nested(value, pointer, name, draft);
  } else {
    RefuseUnknown(pointer, name);
  }
}

}  // namespace

// Parse, then require an object root, then look for duplicates, then check the version, and only
// then read members in document order. A JSON parse error becomes a format error at the empty
// pointer; any other error passes through unchanged.
VocabularyFile::Draft VocabularyFile::Read(std::string_view json, bool client) {
  std::optional<JsonDocument> document;
  try {
    document.emplace(JsonDocument::Parse(json));
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::kJsonReading) throw;
    Refuse("", "not JSON: " + std::string(error.message()));
  }
  const JsonValue& root = document->root();
  if (!root.is_object()) Refuse("", "the root is not an object");
  std::string at;
  Unique(root, at);
  CheckVersion(root);

  Draft draft;
  draft.Client = client;
  for (const JsonMember& member : root.members()) Dispatch(member, draft);
  return draft;
}

// Throws an invalid-operation error when the resource is absent, and returns the text without its
// byte order mark.
std::string VocabularyFile::ReadDefault() {
  std::optional<std::string_view> bytes = FindResource(kDefaultResource);
  if (!bytes)
    throw Error(ErrorKind::kInvalidOperation,
                "the toolkit carries no " + std::string(kDefaultResource));
  return std::string(WithoutByteOrderMark(*bytes));
}

}  // namespace kiv
