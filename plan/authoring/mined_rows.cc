// The candidate rows of a case and their application to the client
// vocabulary document.
#include <algorithm>
#include <unordered_set>

#include "plan/authoring/canonical_json.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/support/errors.h"
#include "plan/support/text.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {

// The NUL byte separates class and row, so ("ab","c") and ("a","bc") produce different keys.
std::string MinedRow::Key() const {
  std::string key = Class;
  key.push_back('\0');
  key += Row;
  return key;
}

// The class is quoted but Row is inserted as is, since it already holds canonical JSON text.
std::string MinedRow::Ordering() const { return "{\"class\":\"" + Class + "\",\"row\":" + Row + "}"; }

namespace VocabularyMiner {
namespace {

// Split lowers text first, so only lower-case ASCII letters, digits, apostrophes and hyphens make
// up tokens; every other byte, non-ASCII included, ends a token.
bool IsTokenCharacter(char c) { return IsAsciiLower(c) || IsAsciiDigit(c) || c == '\'' || c == '-'; }

bool AllDigits(std::string_view word) { return std::all_of(word.begin(), word.end(), IsAsciiDigit); }

bool Contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsParticle(std::string_view word) {
  return std::find(std::begin(Particles), std::end(Particles), word) != std::end(Particles);
}

// Lowered, open only, each once, ordinal order.
std::vector<std::string> OpenLowered(const std::vector<std::string>& words) {
  // The ordinal set removes duplicates and fixes the order, so the first noun or verb picked by
  // Generate is the ordinally smallest.
  OrdinalSet kept;
  for (const std::string& word : words) {
    std::string lowered = ToLowerInvariant(word);
    if (Open(lowered)) kept.insert(std::move(lowered));
  }
  return {kept.begin(), kept.end()};
}

JsonNode StringArray(std::initializer_list<std::string_view> words) {
  JsonNode array = JsonNode::Array();
  for (std::string_view word : words) array.Add(JsonNode::String(std::string(word)));
  return array;
}

// The text of a string, the empty word for null; anything else is a
// document of the wrong shape.
const std::string& WordOf(const JsonNode& node, std::string_view where) {
  // A static empty string lets a reference be returned for null without pointing at a temporary.
  static const std::string empty;
  if (node.is_null()) return empty;
  if (!node.is_string()) throw Error(ErrorKind::kFormat, std::string(where) + " must hold strings");
  return node.text();
}

const std::string& StringMember(const JsonNode& row, std::string_view name, std::string_view row_class) {
  const JsonNode* value = row.Find(name);
  if (value == nullptr || !value->is_string())
    throw Error(ErrorKind::kFormat,
                "a '" + std::string(row_class) + "' row needs the string member '" + std::string(name) + "'");
  return value->text();
}

// The member of that name when it is of `kind`; otherwise a new empty
// value of that kind set in its place (or appended).
JsonNode& Ensure(JsonNode& parent, std::string_view name, JsonKind kind) {
  // A member of another kind is replaced in place by an empty value of the requested kind, so an
  // array "kin" would be discarded. Only object and array kinds are produced.
  if (JsonNode* existing = parent.Find(name); existing != nullptr && existing->kind() == kind) return *existing;
  return parent.Set(name, kind == JsonKind::kObject ? JsonNode::Object() : JsonNode::Array());
}

bool Holds(const JsonNode& group, std::string_view word) {
  return std::any_of(group.items().begin(), group.items().end(),
                     [&](const JsonNode& item) { return item.is_string() && item.text() == word; });
}

// Merges the words into the first group that already holds any of them, adding only the missing
// ones. Otherwise it appends a new group named after the first word.
void ApplyKin(JsonNode& document, const std::vector<std::string>& words) {
  JsonNode& kin = Ensure(document, "kin", JsonKind::kObject);
  for (auto& member : kin.members()) {
    JsonNode& group = member.second;
    if (!group.is_array()) continue;
    if (std::none_of(words.begin(), words.end(), [&](const std::string& w) { return Holds(group, w); })) continue;
    for (const std::string& word : words)
      if (!Holds(group, word)) group.Add(JsonNode::String(word));
    return;
  }
  JsonNode array = JsonNode::Array();
  for (const std::string& word : words) array.Add(JsonNode::String(word));
  std::string name = words.empty() ? std::string() : words.front();
  // Example: {"bill","invoice"} when a group "bill" exists but holds neither word becomes
  // "bill-invoice", then "bill-invoice-2" if that name is taken too.
  if (kin.Find(name) != nullptr) {
    // The joined name, or the first of its numbered forms that is free: a
    // group already there is never overwritten.
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : "-") + word;
    name = joined;
    for (int n = 2; kin.Find(name) != nullptr; ++n) name = joined + "-" + std::to_string(n);
  }
  kin.Append(std::move(name), std::move(array));
}

// Walks a dotted slot such as "idioms.mark_as.verbs": each part before a dot becomes an object,
// the last part an array, and the word is added once.
void ApplyIdiom(JsonNode& document, std::string_view slot, const std::string& word) {
  JsonNode* at = &document;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = slot.find('.', start);
    const std::string_view part = slot.substr(start, dot == std::string_view::npos ? slot.npos : dot - start);
    if (dot == std::string_view::npos) {
      JsonNode& list = Ensure(*at, part, JsonKind::kArray);
      if (!Holds(list, word)) list.Add(JsonNode::String(word));
      return;
    }
    at = &Ensure(*at, part, JsonKind::kObject);
    start = dot + 1;
  }
}

void ApplyRemove(JsonNode& document, const std::string& word) {
  JsonNode* kin = document.Find("kin");
  JsonNode* terms = document.Find("terms");
  // Every value read below is checked first, so a document of the wrong
  // shape is refused unchanged.
  if (kin != nullptr && kin->is_object())
    for (const auto& [name, group] : kin->members())
      if (group.is_array())
        for (const JsonNode& item : group.items()) WordOf(item, "the kin groups");
  // This first pass only validates; WordOf throws on a non-string, so no edit below runs on a
  // malformed document.
  if (terms != nullptr && terms->is_array())
    for (const JsonNode& item : terms->items())
      if (const JsonNode* from = item.is_object() ? item.Find("from") : nullptr; from != nullptr)
        WordOf(*from, "the terms rows' \"from\"");

  if (kin != nullptr && kin->is_object()) {
    std::vector<std::string> emptied;
    for (auto& [name, group] : kin->members()) {
      if (!group.is_array()) continue;
      auto& items = group.items();
      // Removes every copy of the word from the group.
      const auto held = std::remove_if(items.begin(), items.end(), [&](const JsonNode& item) {
        return WordOf(item, "the kin groups") == word;
      });
      if (held == items.end()) continue;  // never held the word: kept as it is
      items.erase(held, items.end());
      // Groups left with fewer than two words are collected and removed after the loop, because
      // erasing members while iterating would invalidate the loop.
      if (items.size() < 2) emptied.push_back(name);
    }
    for (const std::string& name : emptied) kin->Remove(name);
  }
  if (terms != nullptr && terms->is_array()) {
    auto& items = terms->items();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const JsonNode& item) {
                                 const JsonNode* from = item.is_object() ? item.Find("from") : nullptr;
                                 // Null "from" values never match; non-string ones were already
                                 // refused by the first pass.
                                 return from != nullptr && !from->is_null() && from->text() == word;
                               }),
                items.end());
  }
}

}  // namespace

// Example: "Don't stop-now, 2x!" gives "don't", "stop-now" and "2x".
std::vector<std::string> Split(std::string_view text) {
  const std::string lowered = ToLowerInvariant(text);
  std::vector<std::string> tokens;
  std::string token;
  for (char c : lowered) {
    if (IsTokenCharacter(c)) {
      token.push_back(c);
    } else if (!token.empty()) {
      tokens.push_back(std::move(token));
      token.clear();
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

// Drops tokens made only of digits, and any token that also appears in an argument value. For
// "show order 17 for blue" with an argument "blue", this gives "show", "order", "for".
std::vector<std::string> Words(std::string_view turn, const Selection* answer) {
  std::unordered_set<std::string> argument_tokens;
  if (answer != nullptr)
    for (const auto& [name, value] : answer->Arguments)
      for (std::string& token : Split(value)) argument_tokens.insert(std::move(token));
  std::vector<std::string> words;
  for (std::string& token : Split(turn))
    if (!AllDigits(token) && !argument_tokens.contains(token)) words.push_back(std::move(token));
  return words;
}

// A word is open when it has at least two UTF-16 units and is not a closed-class word, so single
// letters never count.
bool Open(std::string_view word) { return Utf16Length(word) >= 2 && !GrammarShape::ClosedClass().contains(std::string(word)); }

// Collects every kin group word and every non-null "from" of the terms rows, and throws on any
// that is not a string. The empty word is removed.
OrdinalSet ClientWords(const JsonNode& document) {
  OrdinalSet words;
  if (const JsonNode* kin = document.Find("kin"); kin != nullptr && kin->is_object())
    for (const auto& [name, group] : kin->members())
      if (group.is_array())
        for (const JsonNode& item : group.items()) words.insert(WordOf(item, "the kin groups"));
  if (const JsonNode* terms = document.Find("terms"); terms != nullptr && terms->is_array())
    for (const JsonNode& item : terms->items())
      if (const JsonNode* from = item.is_object() ? item.Find("from") : nullptr; from != nullptr && !from->is_null())
        words.insert(WordOf(*from, "the terms rows' \"from\""));
  words.erase(std::string());
  return words;
}

MinedRow Row(std::string_view row_class, const JsonNode& object) {
  MinedRow row;
  row.Class = std::string(row_class);
  row.Row = Canonical(object);
  return row;
}

// Members are appended in name order; Append does no lookup, since the object starts empty.
JsonNode Term(std::string_view kind, std::string_view from, std::string_view to, std::string_view agent) {
  JsonNode term = JsonNode::Object();
  term.Append("agent", JsonNode::String(std::string(agent)));
  term.Append("from", JsonNode::String(std::string(from)));
  term.Append("kind", JsonNode::String(std::string(kind)));
  term.Append("to", JsonNode::String(std::string(to)));
  return term;
}

// The ordinally smaller word comes first, so a pair yields the same kin row whichever side it
// comes from.
std::pair<std::string, std::string> Ordered(std::string_view a, std::string_view b) {
  if (OrdinalLess{}(b, a)) return {std::string(b), std::string(a)};
  return {std::string(a), std::string(b)};
}

void Generate(const FeedbackCase& labelled, Reading& reading, const JsonNode& document,
              const std::vector<FeedbackCase>& tuning, const RowSink& emit) {
  const Selection& answer = reading.Answer(labelled.Agent, labelled.Turn);
  const std::vector<std::string> words = Words(labelled.Turn, &answer);

  // Any Does or To term of any tool counts as declared; only words outside this set are proposed.
  std::unordered_set<std::string> declared;
  for (const ToolTerms& row : reading.Table()) {
    declared.insert(row.Does.begin(), row.Does.end());
    declared.insert(row.To.begin(), row.To.end());
  }
  std::vector<std::string> undeclared;
  for (const std::string& word : words)
    if (!declared.contains(word) && Open(word) && !Contains(undeclared, word)) undeclared.push_back(word);

  const ToolTerms* tool = nullptr;
  // Only a confirmed case whose label names a table row proposes vocabulary; other cases reach
  // only the removal check below.
  if (labelled.Kind == FeedbackKind::kConfirmed && !labelled.Label.empty())
    for (const ToolTerms& row : reading.Table())
      if (row.Name == labelled.Label) {
        tool = &row;
        break;
      }

  if (tool != nullptr) {
    const ToolDeclaration* declaration = nullptr;
    for (const ToolDeclaration& candidate : reading.Catalogue().Tools)
      if (candidate.Name == tool->Name) {
        declaration = &candidate;
        break;
      }
    // The declaration's ObjectSegments and Action take precedence over the table's To and Does;
    // both are lowered and filtered to open words.
    const std::vector<std::string> nouns = OpenLowered(
        declaration != nullptr && !declaration->ObjectSegments.empty() ? declaration->ObjectSegments : tool->To);
    const std::vector<std::string> verbs =
        OpenLowered(declaration != nullptr && !declaration->Action.empty()
                        ? std::vector<std::string>{declaration->Action}
                        : tool->Does);
    // An empty agent is written as "*".
    const std::string agent = labelled.Agent.empty() ? std::string("*") : labelled.Agent;

    std::vector<std::string> candidates;
    const auto add_candidate = [&](const std::string& word) {
      if (!declared.contains(word) && !Contains(candidates, word)) candidates.push_back(word);
    };
    for (const std::string& word : undeclared) add_candidate(word);
    for (const std::string& word : undeclared)
      if (word.size() > 3 && word.ends_with('s') && !word.ends_with("ss")) add_candidate(word.substr(0, word.size() - 1));
    // Each candidate pairs with every noun, giving a kin row and a term row, and with every verb,
    // giving an action row.
    for (const std::string& word : candidates) {
      for (const std::string& noun : nouns) {
        const auto [first, second] = Ordered(word, noun);
        JsonNode kin = JsonNode::Object();
        kin.Append("words", StringArray({first, second}));
        emit(Row("kin", kin));
        emit(Row("terms", Term("term", word, noun, agent)));
      }
      for (const std::string& verb : verbs) emit(Row("terms", Term("action", word, verb, agent)));
    }

    if (!verbs.empty() && !nouns.empty()) {
      // The canonical phrase is the first verb and first noun, e.g. "create order".
      const std::string canonical = verbs.front() + " " + nouns.front();
      // Every window of 2 to 4 consecutive words that contains an undeclared word becomes a
      // phrase; five words give at most 4+3+2 = 9 windows.
      for (std::size_t length = 2; length <= 4; ++length) {
        for (std::size_t start = 0; start + length <= words.size(); ++start) {
          const auto begin = words.begin() + static_cast<std::ptrdiff_t>(start);
          const auto end = begin + static_cast<std::ptrdiff_t>(length);
          if (std::none_of(begin, end, [&](const std::string& w) { return Contains(undeclared, w); })) continue;
          JsonNode phrase = JsonNode::Object();
          phrase.Append("agent", JsonNode::String(agent));
          phrase.Append("canonical", JsonNode::String(canonical));
          phrase.Append("kind", JsonNode::String("domain"));
          phrase.Append("phrase", JsonNode::String(Spaced(begin, end)));
          emit(Row("phrases", phrase));
        }
      }
    }

    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      // An undeclared word followed by a particle is proposed as a phrasal verb that reads as each
      // of the tool's verbs.
      if (!Contains(undeclared, words[i]) || !IsParticle(words[i + 1])) continue;
      for (const std::string& verb : verbs) {
        JsonNode phrasal = JsonNode::Object();
        phrasal.Append("particle", JsonNode::String(words[i + 1]));
        phrasal.Append("reads_as", JsonNode::String(verb));
        phrasal.Append("verb", JsonNode::String(words[i]));
        emit(Row("phrasal", phrasal));
      }
    }

    IdiomRows(labelled, reading, *tool, undeclared, emit);
  }

  // A client word is proposed for removal when it occurs in this turn and at least one tuning case
  // contains it, and every tuning case containing it is forbidden.
  for (const std::string& client : ClientWords(document)) {
    if (!Contains(words, client)) continue;
    bool any = false;
    bool all_forbidden = true;
    for (const FeedbackCase& other : tuning) {
      if (!Contains(Words(other.Turn, nullptr), client)) continue;
      any = true;
      if (other.Kind != FeedbackKind::kForbidden) {
        all_forbidden = false;
        break;
      }
    }
    if (!any || !all_forbidden) continue;
    JsonNode remove = JsonNode::Object();
    remove.Append("word", JsonNode::String(client));
    emit(Row("remove", remove));
  }
}

void IdiomRows(const FeedbackCase& labelled, const Reading& reading, const ToolTerms& tool,
               const std::vector<std::string>& undeclared, const RowSink& emit) {
  const std::vector<std::string> tokens = Split(labelled.Turn);
  std::vector<std::string> nouns;
  // These nouns are the tool's open To terms as they stand, without lowering.
  for (const std::string& term : tool.To)
    if (Open(term)) nouns.push_back(term);
  const auto has = [&](std::initializer_list<std::string_view> cues) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
      return std::find(cues.begin(), cues.end(), token) != cues.end();
    });
  };

  std::vector<std::pair<std::string_view, std::string>> proposals;
  const auto propose = [&](std::string_view slot, const std::vector<std::string>& words) {
    for (const std::string& word : words) proposals.emplace_back(slot, word);
  };

  const auto first_as = std::find(tokens.begin(), tokens.end(), "as");
  // The condition holds when "as" occurs anywhere except only at the first token: "mark it as
  // done" proposes the undeclared words before "as".
  if (first_as != tokens.end() && std::find(tokens.begin() + 1, tokens.end(), "as") != tokens.end()) {
    std::vector<std::string> before;
    for (const std::string& word : undeclared)
      if (std::find(tokens.begin(), first_as, word) != first_as) before.push_back(word);
    propose("idioms.mark_as.verbs", before);
  }
  if (has({"what"})) {
    propose("idioms.what_happened.verbs", undeclared);
    propose("idioms.what_happened.nouns", nouns);
  }
  if (has({"how"})) {
    propose("idioms.how_doing.words", undeclared);
    propose("idioms.how_doing.nouns", nouns);
  }
  // "what" also triggers the what_happened slots above, so one turn can propose the same words to
  // several slots.
  if (has({"which", "what"})) {
    propose("idioms.relation.verbs", undeclared);
    propose("idioms.relation.nouns", nouns);
  }
  if (has({"is", "are", "was", "were", "look", "looks"})) {
    propose("idioms.is_right.adjectives", undeclared);
    propose("idioms.is_right.fillers", undeclared);
  }
  // Only the turn's first open token is proposed as a summarise verb, and only if it is
  // undeclared.
  if (const auto first_open = std::find_if(tokens.begin(), tokens.end(), [](const std::string& t) { return Open(t); });
      first_open != tokens.end() && Contains(undeclared, *first_open)) {
    propose("idioms.summarise.verbs", {*first_open});
    propose("idioms.summarise.nouns", nouns);
  }
  // A word directly before "of", such as "list" in "list of orders", is proposed as a container
  // noun.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i + 1] == "of" && Contains(undeclared, tokens[i])) propose("idioms.container.nouns", {tokens[i]});

  // Repeated slot/word pairs are emitted once, and words the host vocabulary already lists in that
  // slot are skipped.
  std::vector<std::pair<std::string_view, std::string>> seen;
  for (const auto& proposal : proposals) {
    if (std::find(seen.begin(), seen.end(), proposal) != seen.end()) continue;
    seen.push_back(proposal);
    if (Contains(VocabularyFile::ListOf(reading.Host(), proposal.first), proposal.second)) continue;
    JsonNode idiom = JsonNode::Object();
    idiom.Append("slot", JsonNode::String(std::string(proposal.first)));
    idiom.Append("word", JsonNode::String(proposal.second));
    emit(Row("idioms", idiom));
  }
}

void Apply(JsonNode& document, const MinedRow& row) {
  // An unknown class is refused as an argument error before the row text is parsed.
  static constexpr std::string_view kClasses[] = {"kin", "terms", "phrases", "phrasal", "idioms", "remove"};
  if (std::find(std::begin(kClasses), std::end(kClasses), row.Class) == std::end(kClasses))
    throw Error(ErrorKind::kArgument, "the miner writes no '" + row.Class + "' rows");
  const JsonNode object = JsonNode::From(JsonDocument::Parse(row.Row).root());
  if (!object.is_object()) throw Error(ErrorKind::kFormat, "a mined row must be a JSON object");

  // Everything the row is read for is checked before the document changes.
  if (row.Class == "kin") {
    const JsonNode* words = object.Find("words");
    if (words == nullptr || !words->is_array() || words->items().empty())
      throw Error(ErrorKind::kFormat, "a 'kin' row needs the array member 'words'");
    std::vector<std::string> texts;
    for (const JsonNode& word : words->items()) {
      if (!word.is_string()) throw Error(ErrorKind::kFormat, "a 'kin' row's words must be strings");
      texts.push_back(word.text());
    }
    ApplyKin(document, texts);
  } else if (row.Class == "idioms") {
    const std::string& slot = StringMember(object, "slot", row.Class);
    const std::string& word = StringMember(object, "word", row.Class);
    ApplyIdiom(document, slot, word);
  } else if (row.Class == "remove") {
    ApplyRemove(document, StringMember(object, "word", row.Class));
  } else {
    // Terms, phrases and phrasal rows are appended to the array of that name, which is created if
    // absent or not an array. No duplicate check is made, so applying a row twice adds it twice.
    Ensure(document, row.Class, JsonKind::kArray).Add(object);
  }
}

}  // namespace VocabularyMiner
}  // namespace kiv
