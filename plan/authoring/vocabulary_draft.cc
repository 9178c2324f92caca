/*
 * Drafts a client vocabulary from the catalogue's declared terms. Derive builds the term table
 * from the catalogue alone at rung L0 and gathers drafted verbs and nouns with the tools that
 * declare them. It then proposes, in three passes, verbs joining or opening senses, nouns opening
 * kin groups, and irregular forms of drafted verbs, adding a report line for each proposal or
 * refusal. Words fixes the existing light, declared, sensed and kin word sets once, so these
 * passes filter against the vocabulary and catalogue as they stood, not against each other's
 * proposals. Write lays the result over the client JSON, and the finished text is parsed again
 * before it is returned.
 */
#include "plan/authoring/vocabulary_draft.h"

#include <memory>
#include <utility>

#include "plan/authoring/json_node.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/text.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

// A missing key gives an empty list, so callers can loop over it or intersect it without a check.
std::vector<std::string> ListOf(const Lexicon::WordTable& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? std::vector<std::string>() : found->second.Strings();
}

// The separator goes only between words: {"a", "b"} with ", " gives "a, b", one word gives that
// word alone, and none gives empty text.
template <typename Words>
std::string Joined(const Words& words, std::string_view separator) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += separator;
    text += word;
  }
  return text;
}

// Returns true at the first common string; an empty list on either side gives false.
bool Shares(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a)
    for (const std::string& y : b)
      if (x == y) return true;
  return false;
}

// The fixed word sets of the vocabulary in use and of the catalogue.
struct Words {
  // light holds the vocabulary's light words; declared holds every drafted verb and noun of the
  // catalogue; sensed holds the verbs already in any sense; kinned holds the words already in any
  // kin group.
  OrdinalSet light, declared, sensed, kinned;

  Words(const HostVocabulary& vocabulary, const VocabularyDraft::Declared& verbs,
        const VocabularyDraft::Declared& nouns) {
    light.insert(vocabulary.Light().begin(), vocabulary.Light().end());
    for (const auto& [word, tools] : verbs) declared.insert(word);
    for (const auto& [word, tools] : nouns) declared.insert(word);
    for (const VocabularySense& sense : vocabulary.Senses()) sensed.insert(sense.Verbs().begin(), sense.Verbs().end());
    for (const VocabularyGroup& group : vocabulary.Kin()) kinned.insert(group.Words().begin(), group.Words().end());
  }

  // A synonym may join a word's group: a single vocabulary word, neither
  // grammar nor light, and declared by no other tool word than `own`.
  bool Usable(const std::string& word, std::string_view own) const {
    // A word some tool declares is left out unless it is `own`, so a synonym never pulls another
    // tool's term into this group.
    if (!VocabularyFile::IsWord(word, false) || VocabularyFile::IsGrammar(word) || light.contains(word)) return false;
    return word == own || !declared.contains(word);
  }
};

// The member of that name when it is an object; otherwise a new empty
// object set in its place.
JsonNode& Section(JsonNode& document, std::string_view name) {
  // A member of another kind, such as an array or a string, is replaced by an empty object, and
  // its old content is lost.
  if (JsonNode* found = document.Find(name); found != nullptr && found->is_object()) return *found;
  return document.Set(name, JsonNode::Object());
}

// Appends to the array member `name` (made when it is none) each word it
// does not hold yet; its existing items keep their places.
void Append(JsonNode& into, std::string_view name, const OrdinalSet& words) {
  // A member of the name that is not an array is replaced by an empty array. Non-string items stay
  // and never count as holding a word.
  JsonNode* list = into.Find(name);
  if (list == nullptr || !list->is_array()) list = &into.Set(name, JsonNode::Array());
  for (const std::string& word : words) {
    bool held = false;
    for (const JsonNode& item : list->items()) held = held || (item.is_string() && item.text() == word);
    if (!held) list->Add(JsonNode::String(word));
  }
}

}  // namespace

// Length is counted in UTF-16 units, so every single-unit word is left out.
bool VocabularyDraft::Drafted(std::string_view word) {
  return Utf16Length(word) > 1 && !VocabularyFile::IsGrammar(word);
}

// The tools keep the order in which they first declare the word; a repeated tool is found by a
// linear scan and dropped.
void VocabularyDraft::Add(Declared& map, std::string_view word, std::string_view tool) {
  auto found = map.find(word);
  if (found == map.end()) found = map.emplace(std::string(word), std::vector<std::string>()).first;
  for (const std::string& held : found->second)
    if (held == tool) return;
  found->second.emplace_back(tool);
}

OrdinalSet& VocabularyDraft::Set(WordSets& map, std::string_view key) {
  auto found = map.find(key);
  if (found == map.end()) found = map.emplace(std::string(key), OrdinalSet()).first;
  return found->second;
}

// A tool missing from the map, or marked unstated, ends the loop with nullopt at once. Mixed flags
// survive the loop and give nullopt after it: {read: true, edit: false} leaves both flags false.
// An empty list leaves both true and gives true.
std::optional<bool> VocabularyDraft::Reads(const std::vector<std::string>& tools, const ReadingFlags& read_only) {
  bool all_read = true, all_write = true;
  for (const std::string& tool : tools) {
    const auto found = read_only.find(tool);
    if (found == read_only.end() || !found->second) return std::nullopt;
    all_read = all_read && *found->second;
    all_write = all_write && !*found->second;
  }
  if (all_read) return true;
  if (all_write) return false;
  return std::nullopt;
}

// Five tools a to e give "a, b, c and 2 more".
std::string VocabularyDraft::Named(const std::vector<std::string>& tools) {
  if (tools.size() <= 3) return Joined(tools, ", ");
  const std::vector<std::string> first(tools.begin(), tools.begin() + 3);
  return Joined(first, ", ") + " and " + std::to_string(tools.size() - 3) + " more";
}

VocabularyDraft VocabularyDraft::Derive(const Catalogue* catalogue, const ReadingFlags* read_only,
                                        const Lexicon* lexicon, std::optional<std::string_view> client_json) {
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  // With the empty map every lookup misses, so every verb not already in a sense ends up as a "not
  // drafted" line.
  static const ReadingFlags kUnstated;
  const ReadingFlags& flags = read_only != nullptr ? *read_only : kUnstated;
  const Lexicon& words = lexicon != nullptr ? *lexicon : Lexicon::Empty();
  std::unique_ptr<HostVocabulary> client;
  if (client_json) client = HostVocabulary::Parse(client_json);
  const HostVocabulary& vocabulary = client ? *client : HostVocabulary::Shared();

  // The declared terms come from the catalogue alone: the lexicon is what
  // the draft proposes from, not what the host declares.
  Declared verbs, nouns;
  const TermTable table = Vocabulary::TermsAt(catalogue, Rung::L0, &Lexicon::Empty(), &vocabulary);
  for (const ToolTerms& row : table) {
    for (const std::string& term : row.Does)
      if (Drafted(term)) Add(verbs, term, row.Name);
    for (const std::string& term : row.To)
      if (Drafted(term)) Add(nouns, term, row.Name);
  }
  const Words known(vocabulary, verbs, nouns);

  WordSets joined, kin;
  Opened opened;
  OrdinalMap<std::string> irregular;
  std::vector<std::string> lines;

  // Each sense goes into related at most once, the break stopping at its first verb that shares a
  // synset with this one. A verb joins only when exactly one sense is related and its tools'
  // reading equals that sense's Reads. Otherwise a known reading opens a new sense.
  for (const auto& [verb, tools] : verbs) {
    if (known.sensed.contains(verb)) continue;
    const std::optional<bool> reading = Reads(tools, flags);
    const std::vector<std::string>& synsets = ListOf(words.VerbSynsets(), verb);
    std::vector<const VocabularySense*> related;
    for (const VocabularySense& sense : vocabulary.Senses())
      for (const std::string& other : sense.Verbs())
        if (Shares(ListOf(words.VerbSynsets(), other), synsets)) {
          related.push_back(&sense);
          break;
        }
    if (related.size() == 1 && reading && *reading == related[0]->Reads()) {
      const VocabularySense& sense = *related[0];
      Set(joined, sense.Name()).insert(verb);
      // For the report, this is the first of the verb's synsets, in lexicon order, that some verb
      // of the sense also has.
      std::string shared;
      for (const std::string& synset : synsets) {
        for (const std::string& other : sense.Verbs())
          if (Shares(ListOf(words.VerbSynsets(), other), {synset})) {
            shared = synset;
            break;
          }
        if (!shared.empty()) break;
      }
      lines.push_back("senses." + sense.Name() + " += " + verb + "   (shares WordNet synset " + shared +
                      "; declared by " + Named(tools) + ")");
    } else if (reading) {
      bool names_sense = false;
      for (const VocabularySense& sense : vocabulary.Senses()) names_sense = names_sense || sense.Name() == verb;
      // Skipping a verb that already names a sense keeps the opened names apart from the names of
      // existing senses. Write relies on that.
      if (!VocabularyFile::IsWord(verb, false) || names_sense) continue;
      // One opened sense per verb. A synonym is added only if no existing sense holds it and
      // Usable passes, and the verb itself is always in the sense.
      OpenedSense& sense = opened[verb];
      sense.Reads = *reading;
      sense.Verbs.insert(verb);
      for (const std::string& synset : synsets)
        for (const std::string& other : ListOf(words.SynsetVerbs(), synset))
          if (known.Usable(other, verb) && !known.sensed.contains(other)) sense.Verbs.insert(other);
      lines.push_back("senses." + verb + " = " + Joined(sense.Verbs, ", ") + "   (reads " +
                      (*reading ? "yes" : "no") + "; " +
                      (synsets.empty() ? std::string("no WordNet synset") : "WordNet synsets " + Joined(synsets, ", ")) +
                      "; declared by " + Named(tools) + ")");
    } else {
      lines.push_back("not drafted: verb '" + verb + "' -- " + Named(tools) +
                      " do not all say whether they read, so its group cannot say either");
    }
  }

  // Without noun synsets, no kin group can be formed, so this one line stands for all kin
  // proposals.
  if (words.NounSynsets().empty()) {
    lines.push_back(
        "not drafted: kin groups -- the lexicon carries no noun synsets; build one that does with "
        "`kiv-extract lexicon --wordnet <english-wordnet.xml.gz>` and pass it as --lexicon");
  } else {
    for (const auto& [noun, tools] : nouns) {
      if (known.kinned.contains(noun) || !VocabularyFile::IsWord(noun, false)) continue;
      const std::vector<std::string>& synsets = ListOf(words.NounSynsets(), noun);
      OrdinalSet group;
      for (const std::string& synset : synsets)
        for (const std::string& other : ListOf(words.SynsetNouns(), synset))
          if (other != noun && known.Usable(other, noun) && !known.kinned.contains(other)) group.insert(other);
      // A noun with no usable synonym proposes nothing, so every drafted group holds the noun plus
      // at least one other word.
      if (group.empty()) continue;
      group.insert(noun);
      lines.push_back("kin." + noun + " = " + Joined(group, ", ") + "   (WordNet synsets " + Joined(synsets, ", ") +
                      "; declared by " + Named(tools) + ")");
      kin[noun] = std::move(group);
    }
  }

  // The bases a form may take are every declared verb and every verb joined or opened above. Forms
  // the vocabulary already lists as irregular are skipped.
  if (!words.VerbForms().empty()) {
    OrdinalSet drafted;
    for (const auto& [verb, tools] : verbs) drafted.insert(verb);
    for (const auto& [name, added] : joined) drafted.insert(added.begin(), added.end());
    for (const auto& [name, sense] : opened) drafted.insert(sense.Verbs.begin(), sense.Verbs.end());
    OrdinalSet forms;
    for (const VocabularyIrregular& entry : vocabulary.Irregular()) forms.insert(entry.Form());
    for (const auto& [form_view, base_list] : words.VerbForms()) {
      const std::string form(form_view);
      const std::vector<std::string> bases = base_list.Strings();
      if (forms.contains(form) || !VocabularyFile::IsWord(form, false)) continue;
      std::vector<std::string> candidates;
      for (const std::string& base : bases)
        if (drafted.contains(base)) candidates.push_back(base);
      if (candidates.empty()) continue;
      std::string base = candidates[0];
      // Among several drafted bases, the only one the catalogue declares wins. If bases x and y
      // are both drafted and only x is declared, x is chosen; with none declared, or both, the
      // form is refused.
      if (candidates.size() > 1) {
        std::vector<std::string> declared;
        for (const std::string& candidate : candidates)
          if (verbs.contains(candidate)) declared.push_back(candidate);
        if (declared.size() != 1) {
          lines.push_back("not drafted: irregular '" + form + "' -- a WordNet form of " + Joined(candidates, " and ") +
                          ", which this draft holds alike; add the one your users mean");
          continue;
        }
        base = declared[0];
      }
      lines.push_back("irregular." + form + " = " + base + "   (a WordNet form of " +
                      (bases.size() < 2 ? base : "one of " + Joined(bases, ", ")) + ")");
      irregular[form] = base;
    }
  }

  VocabularyDraft draft;
  draft.Json = Write(client_json, vocabulary, joined, opened, kin, irregular);
  // The count takes each irregular form, each joined verb, and every word of opened senses and kin
  // groups, the opening verb or noun included. One sense {a, b} and one group {n, m} give 4.
  std::size_t proposed = irregular.size();
  for (const auto& [name, added] : joined) proposed += added.size();
  for (const auto& [name, sense] : opened) proposed += sense.Verbs.size();
  for (const auto& [noun, group] : kin) proposed += group.size();
  draft.Proposed = static_cast<std::int32_t>(proposed);
  draft.Report.push_back("proposed " + std::to_string(proposed) + " word(s) from " + std::to_string(verbs.size()) +
                         " declared verb(s) and " + std::to_string(nouns.size()) +
                         " declared noun(s); review each before a router reads the file");
  for (std::string& line : lines) draft.Report.push_back(std::move(line));
  // A draft the vocabulary reader would refuse is no draft.
  HostVocabulary::Parse(std::string_view(draft.Json));
  return draft;
}

std::string VocabularyDraft::Write(std::optional<std::string_view> client_json, const HostVocabulary& vocabulary,
                                   const WordSets& joined, const Opened& opened, const WordSets& kin,
                                   const OrdinalMap<std::string>& irregular) {
  JsonNode document = JsonNode::Object();
  if (client_json) {
    const JsonDocument read = JsonDocument::Parse(*client_json);
    // Any root other than an object is refused before anything is built on it.
    if (read.root().kind() != JsonKind::kObject)
      throw Error(ErrorKind::kArgument, "json: a client vocabulary is a JSON object");
    document = JsonNode::From(read.root());
  }
  // A version the client already states is kept; only a missing or null one becomes 1.
  if (JsonNode* version = document.Find("version"); version == nullptr || version->is_null())
    document.Set("version", JsonNode::Integer(1));

  if (!irregular.empty()) {
    JsonNode& section = Section(document, "irregular");
    // Set replaces any entry of the same form already in the client text.
    for (const auto& [form, base] : irregular) section.Set(form, JsonNode::String(base));
  }
  if (!kin.empty()) {
    JsonNode& section = Section(document, "kin");
    for (const auto& [noun, group] : kin) Append(section, noun, group);
  }
  if (!joined.empty() || !opened.empty()) {
    JsonNode& section = Section(document, "senses");
    OrdinalSet names;
    for (const auto& [name, added] : joined) names.insert(name);
    for (const auto& [name, sense] : opened) names.insert(name);
    // names is the sorted union of joined and opened names. Derive keeps the two maps apart, so
    // in_joined alone tells which map a name came from.
    for (const std::string& name : names) {
      const auto in_joined = joined.find(name);
      JsonNode* sense = section.Find(name);
      if (sense == nullptr || !sense->is_object()) sense = &section.Set(name, JsonNode::Object());
      // A reads value the client already set is kept. Otherwise a joined sense takes the Reads of
      // the vocabulary's sense of that name (false if there is none), and an opened sense takes
      // its tools' agreed reading.
      if (const JsonNode* reads = sense->Find("reads"); reads == nullptr || reads->is_null()) {
        bool value = false;
        if (in_joined != joined.end()) {
          for (const VocabularySense& held : vocabulary.Senses())
            if (held.Name() == name) value = held.Reads();
        } else {
          value = opened.at(name).Reads;
        }
        sense->Set("reads", JsonNode::Boolean(value));
      }
      // Only the drafted verbs are appended; verbs already in the sense keep their places.
      Append(*sense, "verbs", in_joined != joined.end() ? in_joined->second : opened.at(name).Verbs);
    }
  }

  JsonWriter writer(&EscapeForReply, JsonLayout{2, "\r\n"});
  document.Write(writer);
  // The writer's lines end in CR LF, and a single LF ends the text.
  return writer.Take() + "\n";
}

}  // namespace kiv
