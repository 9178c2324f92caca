/*
 * Turns a user turn into a placeholder skeleton that names no customer word, and reports how often
 * each skeleton occurs across feedback cases. Tokens splits and lowers text. ReduceWith sorts each
 * word into a kept word or a placeholder, using word sets from the table and catalogue plus three
 * process-wide sets built once from the built-in vocabulary and the selector's lists. Report
 * reduces each case's turn against its answer and writes the shapes through a Writer, which throws
 * rather than let a customer or off-alphabet word out. WordsOfClientFile and WordsOfCatalogue
 * gather the customer words the writer refuses.
 */
#include "plan/authoring/grammar_shape.h"

#include <re2/re2.h>

#include <algorithm>
#include <map>

#include "plan/authoring/canonical_json.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/json_node.h"
#include "plan/selection/selection.h"
#include "plan/support/json.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::GrammarShape {
namespace {

// The function words of the closed class, beside the selector's lists.
constexpr std::string_view kFunctionWords =
    "a an the and or but nor so yet if then else than whichever whatever whoever whomever wherever whenever "
    "however can could may might must shall should will would do does did is am are was were be been being have "
    "has had not no yes please thanks thank hi hello i me my mine we us our ours you your yours he him his she "
    "her hers it its they them their theirs this that these those there here where when why how what which who "
    "whom whose all any each every some none both either neither one ones other another such same about above "
    "across after against along among around as at before behind below between beyond by down during except "
    "for from in into like near of off on onto out over past per since through to toward towards under until up "
    "upon via with within without also just only too very again now still already ever never more most less "
    "least much many few own while because though although unless whether";

template <typename List>
void AddAll(OrdinalSet& set, const List& list) {
  for (const auto& word : list) set.emplace(word);
}

// Receives a unit already lowered, so A-Z arrive as a-z. Every other unit, including non-ASCII
// letters, ends the current word.
bool IsWordUnit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'\'' || unit == u'.' ||
         unit == u'_';
}

// An empty word passes, so the empty word that Tokens makes from a lone run of full stops reduces
// to NUMBER.
bool AllDigits(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return IsAsciiDigit(c); });
}

// ReduceWith tests this only after AllDigits, so it catches mixed words such as "v2", "a_b" or
// "x.pdf" and sends them to IDENTIFIER.
bool HoldsDigitUnderscoreOrStop(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return IsAsciiDigit(c) || c == '_' || c == '.'; });
}

bool IsDateWord(std::string_view word) {
  return std::find(DateWords.begin(), DateWords.end(), word) != DateWords.end();
}

// A space between a letter a-z (or, with digits, 0-9) and an upper-case
// letter A-Z that follows it: "sendTo" reads "send To".
std::string SplitCamel(std::string_view text, bool after_digits) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    // With after_digits a digit also ends a word: "v2Name" becomes "v2 Name". Without it, the text
    // stays whole and tokenises to "v2name".
    const bool left = IsAsciiLower(text[i]) || (after_digits && IsAsciiDigit(text[i]));
    if (left && i + 1 < text.size() && IsAsciiUpper(text[i + 1])) out.push_back(' ');
  }
  return out;
}

void AddTokens(OrdinalSet& set, std::string_view text) {
  for (std::string& word : Tokens(text)) set.insert(std::move(word));
}

// Every piece between spaces of a string value that looks like an English
// word; "source" members skipped whole; "irregular" names itself.
void WalkEnglish(const JsonValue& value, OrdinalSet& words) {
  // Only lower-case pieces count. "don't" and "follow-up" pass, while "Send" and "x2" do not.
  static const RE2 kWord("^[a-z][a-z'-]*$");
  switch (value.kind()) {
    case JsonKind::kString:
      for (const std::string& piece : CutAtSpaces(value.string()))
        if (!piece.empty() && RE2::FullMatch(piece, kWord)) words.insert(piece);
      break;
    case JsonKind::kArray:
      for (const JsonValue& item : value.items()) WalkEnglish(item, words);
      break;
    case JsonKind::kObject:
      for (const JsonMember& member : value.members()) {
        // String values under "source" are never read, but their member name still goes through
        // the walk.
        if (member.name == "source") continue;
        if (member.name == "irregular") words.insert("irregular");
        WalkEnglish(member.value, words);
      }
      break;
    default:
      break;
  }
}

const OrdinalSet& EnglishWords() {
  static const OrdinalSet words = [] {
    OrdinalSet set;
    const JsonDocument document = JsonDocument::Parse(HostVocabulary::DefaultText());
    WalkEnglish(document.root(), set);
    // Irregular forms are keys of the top-level "irregular" object, which the string walk never
    // visits. Adding the names here brings them into the set.
    if (const JsonValue* irregular = document.root().Find("irregular"); irregular && irregular->is_object())
      for (const JsonMember& member : irregular->members()) set.insert(member.name);
    return set;
  }();
  return words;
}

const OrdinalSet& SenseVerbs() {
  static const OrdinalSet verbs = [] {
    OrdinalSet set;
    const JsonDocument document = JsonDocument::Parse(HostVocabulary::DefaultText());
    const JsonValue* senses = document.root().Find("senses");
    // A vocabulary without a "senses" object yields an empty set rather than an error. Senses
    // without a "verbs" array, and non-string verbs, are skipped.
    if (senses == nullptr || !senses->is_object()) return set;
    for (const JsonMember& sense : senses->members()) {
      const JsonValue* list = sense.value.Find("verbs");
      if (list == nullptr || !list->is_array()) continue;
      for (const JsonValue& verb : list->items())
        if (verb.is_string()) set.insert(verb.string());
    }
    return set;
  }();
  return verbs;
}

// Whether the set declares the word, allowing a plural "s" or "es".
bool Declared(const OrdinalSet& set, std::string_view word) {
  // For example, "files" matches "file" and "boxes" matches "box". Only the exact word, or the
  // word with one trailing "s" or "es" removed, is tried.
  if (set.count(word)) return true;
  if (word.ends_with('s') && set.count(word.substr(0, word.size() - 1))) return true;
  return word.size() > 1 && word.ends_with("es") && set.count(word.substr(0, word.size() - 2));
}

// The five word sets a reduction needs that depend on the table and
// catalogue only, made once per report.
struct Declarations {
  OrdinalSet actions;
  OrdinalSet objects;
  OrdinalSet parameters;
};

// Actions come from the table's Does and each tool's lower-cased Action. Objects come from To and
// the tool's object segments. Parameters come from camel-split required parameter names, with no
// splitting after digits.
Declarations DeclarationsOf(const TermTable& table, const Catalogue* catalogue) {
  Declarations made;
  for (const ToolTerms& row : table) {
    AddAll(made.actions, row.Does);
    AddAll(made.objects, row.To);
  }
  if (catalogue != nullptr) {
    for (const ToolDeclaration& tool : catalogue->Tools) {
      made.actions.insert(ToLowerInvariant(tool.Action));
      for (const std::string& segment : tool.ObjectSegments) made.objects.insert(ToLowerInvariant(segment));
      for (const std::string& parameter : tool.RequiredParams) AddTokens(made.parameters, SplitCamel(parameter, false));
    }
  }
  return made;
}

// The branch order decides each word's fate. For example, with action "send" and object "file",
// "send 3 files to bob_2" gives ACTION NUMBER OBJECT to IDENTIFIER. A customer word that is also
// closed-class or English skips those branches, so it ends as a placeholder or UNKNOWN.
std::vector<std::string> ReduceWith(std::string_view turn, const Selection* answer, const Declarations& declared,
                                    const OrdinalSet& customer) {
  OrdinalSet values;
  // A word that appears among the answer's argument values becomes VALUE even when it is also an
  // English or closed-class word.
  if (answer != nullptr)
    for (const auto& [name, value] : answer->Arguments) AddTokens(values, value);
  const OrdinalSet& closed = ClosedClass();
  const OrdinalSet& english = EnglishWords();
  const OrdinalSet& senses = SenseVerbs();

  std::vector<std::string> tokens;
  for (std::string& word : Tokens(turn)) {
    if (AllDigits(word)) {
      tokens.emplace_back("NUMBER");
    } else if (HoldsDigitUnderscoreOrStop(word)) {
      tokens.emplace_back("IDENTIFIER");
    } else if (IsDateWord(word)) {
      tokens.emplace_back("DATE");
    } else if (values.count(word)) {
      tokens.emplace_back("VALUE");
    } else if (closed.count(word) && !customer.count(word)) {
      tokens.push_back(std::move(word));
    } else if (Declared(declared.actions, word) || senses.count(word)) {
      tokens.emplace_back("ACTION");
    } else if (Declared(declared.objects, word)) {
      tokens.emplace_back("OBJECT");
    } else if (declared.parameters.count(word)) {
      tokens.emplace_back("PARAMETER");
    } else if (english.count(word) && !customer.count(word)) {
      tokens.push_back(std::move(word));
    } else {
      tokens.emplace_back("UNKNOWN");
    }
  }
  return tokens;
}

void RequireTable(const TermTable* table) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: a term table is required");
}

}  // namespace

// The pattern is compiled once and then shared by all calls.
bool IsSlug(std::string_view text) {
  static const RE2 kSlug{std::string(Slug)};
  return RE2::FullMatch(text, kSlug);
}

// For example, "Send 'Q3.pdf' to Ann." gives "send", "'q3.pdf'", "to", "ann". Apostrophes stay at
// the ends, but full stops do not.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool open = false;
  const auto finish = [&] {
    if (!open) return;
    // Only full stops are trimmed from the ends. A word made of full stops alone becomes an empty
    // string rather than being dropped.
    const std::size_t first = word.find_first_not_of('.');
    if (first == std::string::npos) {
      words.emplace_back();
    } else {
      const std::size_t last = word.find_last_not_of('.');
      words.push_back(word.substr(first, last - first + 1));
    }
    word.clear();
    open = false;
  };
  for (char16_t unit : ToUtf16(text)) {
    const char16_t lowered = ToLowerInvariant(unit);
    if (IsWordUnit(lowered)) {
      word.push_back(static_cast<char>(lowered));
      open = true;
    } else {
      finish();
    }
  }
  finish();
  return words;
}

// Built on first call in a static initialiser, then only read. A word found in several lists is
// kept once.
const OrdinalSet& ClosedClass() {
  static const OrdinalSet words = [] {
    OrdinalSet set;
    for (const std::string& word : CutAtSpaces(kFunctionWords)) set.insert(word);
    AddAll(set, Selector::Pronouns);
    AddAll(set, Selector::Determiners);
    AddAll(set, Selector::Auxiliaries);
    AddAll(set, Selector::Obligation);
    AddAll(set, Selector::Volitional);
    AddAll(set, Selector::FirstPerson);
    AddAll(set, Selector::Subordinators);
    AddAll(set, Selector::WhWords);
    AddAll(set, Selector::Conjunctions);
    AddAll(set, Selector::RequestFrame);
    AddAll(set, Selector::Prepositions);
    AddAll(set, Selector::BackReferring);
    AddAll(set, Selector::Ordinals);
    AddAll(set, Selector::Negators);
    AddAll(set, Selector::Negatives);
    AddAll(set, Selector::NegatedAuxiliaries);
    AddAll(set, Selector::Continuations);
    return set;
  }();
  return words;
}

// Copies the sets on every call, so changes to the result never reach the shared sets.
OrdinalSet Alphabet() {
  OrdinalSet alphabet = ClosedClass();
  alphabet.insert(EnglishWords().begin(), EnglishWords().end());
  AddAll(alphabet, Placeholders);
  return alphabet;
}

// The words are joined in the set's ordinal order. The digest therefore changes whenever any
// alphabet word is added or removed, and depends on nothing else.
std::string AlphabetDigest() {
  std::string joined;
  for (const std::string& word : Alphabet()) {
    if (!joined.empty()) joined.push_back('\n');
    joined += word;
  }
  return Sha256Hex(joined);
}

// Builds the table-derived sets on every call. Report builds them once for all of its cases.
std::vector<std::string> Reduce(std::string_view turn, const Selection* answer, const TermTable* table,
                                const Catalogue* catalogue, const OrdinalSet& customer_words) {
  RequireTable(table);
  return ReduceWith(turn, answer, DeclarationsOf(*table, catalogue), customer_words);
}

std::string Report(const std::vector<FeedbackCase>& cases,
                   const std::function<const Selection&(const FeedbackCase&)>& read, const TermTable* table,
                   const Catalogue* catalogue, const std::vector<std::string>& customer_words, std::int32_t k) {
  RequireTable(table);
  const OrdinalSet customer(customer_words.begin(), customer_words.end());
  // One writer serves the whole report, so any single refused token aborts it with
  // GrammarAlphabetViolation.
  const Writer writer(customer);
  const Declarations declared = DeclarationsOf(*table, catalogue);

  std::map<std::string, GrammarShapeEntry, OrdinalLess> entries;
  std::map<std::string, OrdinalSet, OrdinalLess> digests;
  for (const FeedbackCase& item : cases) {
    const Selection& answer = read(item);
    std::string shape = writer.Shape(ReduceWith(item.Turn, &answer, declared, customer));
    // A shape counts distinct case digests, so several cases of one agent and turn count as one
    // turn.
    digests[shape].insert(item.Digest);
    // Verdict, deciding rule and rules come only from the first case, in input order, that
    // produced the shape. Later cases add only to the count.
    if (entries.count(shape)) continue;
    GrammarShapeEntry entry;
    entry.Shape = shape;
    const std::string verdict = ToLowerInvariant(answer.Outcome());
    entry.Verdict = IsSlug(verdict) ? verdict : "other";
    // Unlike the verdict, the deciding rule is not lowered first, so an upper-case value is
    // written as "other".
    entry.DecidedBy = IsSlug(answer.DecidedBy) ? answer.DecidedBy : "other";
    OrdinalSet rules;
    for (const std::string& rewrite : answer.Rewrites) {
      // The rule name is the trimmed text before the first colon. "lexicon: ship -> send" gives
      // "lexicon", and a rewrite with no colon uses its whole text. Names outside RuleNames are
      // dropped.
      const std::string rule(TrimWhiteSpace(std::string_view(rewrite).substr(0, rewrite.find(':'))));
      if (std::find(RuleNames.begin(), RuleNames.end(), rule) != RuleNames.end()) rules.insert(rule);
    }
    entry.Rules.assign(rules.begin(), rules.end());
    entries.emplace(std::move(shape), std::move(entry));
  }

  // With k = 0 or k = -3 the threshold is 1, and this value, not k, is what the report records.
  const std::int32_t least = std::max<std::int32_t>(k, 1);
  JsonNode shapes = JsonNode::Array();
  // The map is ordered by shape, so shapes appear in ordinal order of their text.
  for (auto& [shape, entry] : entries) {
    const auto turns = static_cast<std::int32_t>(digests[shape].size());
    if (turns < least) continue;
    JsonNode object = JsonNode::Object();
    object.Set("decided_by", JsonNode::String(entry.DecidedBy));
    JsonNode rules = JsonNode::Array();
    for (const std::string& rule : entry.Rules) rules.Add(JsonNode::String(rule));
    object.Set("rules", std::move(rules));
    object.Set("shape", JsonNode::String(shape));
    object.Set("turns", JsonNode::Integer(turns));
    object.Set("verdict", JsonNode::String(entry.Verdict));
    shapes.Add(std::move(object));
  }
  JsonNode report = JsonNode::Object();
  report.Set("alphabet_digest", JsonNode::String(AlphabetDigest()));
  report.Set("k", JsonNode::Integer(least));
  report.Set("schema", JsonNode::String(std::string(Schema)));
  report.Set("shapes", std::move(shapes));
  return VocabularyMiner::Canonical(report) + "\n";
}

namespace {

// `holder` is the name of the nearest enclosing member and carries through arrays. Strings under
// "kind" or "agent" are never read as words.
void WalkClientFile(const JsonValue& value, std::string_view holder, OrdinalSet& words) {
  switch (value.kind()) {
    case JsonKind::kString:
      if (holder != "kind" && holder != "agent") AddTokens(words, value.string());
      break;
    case JsonKind::kArray:
      for (const JsonValue& item : value.items()) WalkClientFile(item, holder, words);
      break;
    case JsonKind::kObject: {
      // Under "kin" or "senses" the member names are themselves customer words, so they are added
      // beside their values.
      const bool named_groups = holder == "kin" || holder == "senses";
      for (const JsonMember& member : value.members()) {
        // These members are skipped together with everything beneath them.
        if (member.name == "version" || member.name == "source" || member.name == "settings") continue;
        if (named_groups) words.insert(member.name);
        WalkClientFile(member.value, member.name, words);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

OrdinalSet WordsOfClientFile(std::string_view json) {
  OrdinalSet words;
  // Blank text returns an empty set without parsing. Any other text must parse as JSON, or the
  // parser's error propagates.
  if (TrimWhiteSpace(json).empty()) return words;
  const JsonDocument document = JsonDocument::Parse(json);
  WalkClientFile(document.root(), "", words);
  return words;
}

OrdinalSet WordsOfCatalogue(const Catalogue* catalogue, const TermTable* table) {
  OrdinalSet words;
  if (catalogue != nullptr) {
    for (const ToolDeclaration& tool : catalogue->Tools) {
      // Tool names and parameters split after digits too, so "get2Fa" contributes "get2" and "fa".
      AddTokens(words, SplitCamel(tool.Name, true));
      for (const std::string& parameter : tool.RequiredParams) AddTokens(words, SplitCamel(parameter, true));
    }
  }
  if (table != nullptr) {
    for (const ToolTerms& row : *table) {
      AddAll(words, row.Does);
      AddAll(words, row.To);
    }
  }
  return words;
}

Writer::Writer(const std::vector<std::string>& customer_words)
    : Writer(OrdinalSet(customer_words.begin(), customer_words.end())) {}

// Each writer holds its own copy of the alphabet. Placeholders are taken out of the refused set so
// that they stay writable even if a customer list names them.
Writer::Writer(const OrdinalSet& customer_words) : alphabet_(Alphabet()), refused_(customer_words) {
  for (std::string_view placeholder : Placeholders) refused_.erase(std::string(placeholder));
}

// The alphabet is checked before the customer words, so an off-alphabet token reports that fault
// even when it is also a customer word. The returned reference lives only as long as the argument.
const std::string& Writer::Token(const std::string& token) const {
  if (!alphabet_.count(token))
    throw GrammarAlphabetViolation("a token outside the grammar alphabet was refused");
  if (refused_.count(token))
    throw GrammarAlphabetViolation("a word of the customer's catalogue or vocabulary was refused");
  return token;
}

// Throws at the first refused token and returns no partial shape. An empty token list gives an
// empty string.
std::string Writer::Shape(const std::vector<std::string>& tokens) const {
  std::string shape;
  for (const std::string& token : tokens) {
    if (!shape.empty()) shape.push_back(' ');
    shape += Token(token);
  }
  return shape;
}

}  // namespace kiv::GrammarShape
