// Laying a client vocabulary draft over the default draft, with a tally per
// class and warnings for replacements and removals that found nothing.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "plan/support/word_hash.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Draft = VocabularyFile::Draft;
using Count = VocabularyFile::Count;
using Words = std::vector<std::string>;

// The five classes that hold groups or rows rather than one word list.
constexpr std::string_view kStructured[] = {"senses", "kin", "phrasal", "irregular",
                                            "question_forms"};

// The counts of one merge by class path. An ordered map with ordinal comparison keeps the paths
// sorted, so WithGroups hands group tallies back in name order.
class Tallies {
 public:
  // Creates the tally on first use, so a counter can be bumped for a path that has none yet.
  Count& operator[](std::string_view path) {
    auto found = tallies_.find(path);
    if (found == tallies_.end()) {
      Count count;
      count.Path = std::string(path);
      found = tallies_.emplace(count.Path, std::move(count)).first;
    }
    return found->second;
  }

  // Unlike operator[], creates nothing. It is used for group paths, which only replacements
  // register.
  Count* Find(std::string_view path) {
    auto found = tallies_.find(path);
    return found == tallies_.end() ? nullptr : &found->second;
  }

  // The tallies of every path that begins with `group` and ".", in ordinal
  // order of their paths.
  void WithGroups(std::string_view group, std::vector<Count>& out) const {
    // The dot keeps the bare "kin" or "senses" tally itself out of its own group list.
    std::string prefix = std::string(group) + ".";
    for (const auto& [path, count] : tallies_)
      if (path.starts_with(prefix)) out.push_back(count);
  }

 private:
  std::map<std::string, Count, OrdinalLess> tallies_;
};

// For senses and kin, sums the words over all groups. For phrasal, irregular and question_forms,
// counts rows. Otherwise it takes the flat list's size, or 0 when the draft has no entry for the
// path.
int32_t Measure(const Draft& draft, std::string_view path) {
  size_t total = 0;
  if (path == "senses") {
    for (const auto& [name, group] : draft.Senses) total += group.Verbs.size();
  } else if (path == "kin") {
    for (const auto& [name, words] : draft.Kin) total += words.size();
  } else if (path == "phrasal") {
    total = draft.Phrasal.size();
  } else if (path == "irregular") {
    total = draft.Irregular.size();
  } else if (path == "question_forms") {
    total = draft.Questions.size();
  } else {
    auto found = draft.Lists.find(path);
    if (found != draft.Lists.end()) total = found->second.size();
  }
  return static_cast<int32_t>(total);
}

// Appends each word when the list does not hold it yet; true when
// appended. The list's words are kept as a set beside it, so a client list
// of thousands of words costs each word one look-up.
class AddsOnce {
 public:
  // The set is seeded with the list's words as they stand, so duplicates already in the list stay,
  // but Add never creates a new one. The list is held by reference and must change only through
  // Add while this object lives, or the set goes stale.
  explicit AddsOnce(Words& words) : words_(words), held_(words.begin(), words.end()) {}
  bool Add(const std::string& word) {
    // Matches the whole word exactly, case included.
    if (!held_.insert(word).second) return false;
    words_.push_back(word);
    return true;
  }

 private:
  Words& words_;
  std::unordered_set<std::string, WordHash, std::equal_to<>> held_;
};

// The place of the first row of each key, and of each row appended after.
template <typename Key>
class FirstPlaces {
 public:
  // emplace leaves an existing key alone, so each key keeps its first row. With rows keyed a, b,
  // a, Find(a) gives 0.
  template <typename Rows, typename KeyOf>
  FirstPlaces(const Rows& rows, KeyOf key_of) {
    for (std::size_t i = 0; i < rows.size(); ++i) places_.emplace(key_of(rows[i]), i);
  }
  // The place of the key's first row, or -1.
  int Find(const Key& key) const {
    const auto found = places_.find(key);
    return found == places_.end() ? -1 : static_cast<int>(found->second);
  }
  // Called right after a push, so a later client row of the same key overwrites this row instead
  // of appending again.
  void Appended(Key key, std::size_t at) { places_.emplace(std::move(key), at); }

 private:
  std::unordered_map<Key, std::size_t, WordHash, std::equal_to<>> places_;
};

// Fills the empty result with the defaults. Plain is made definite, false when unset, so AddSenses
// can compare it. Every class in Lists() gets an entry, empty when the defaults lack it, so later
// look-ups by list path always find one.
void CopyDefault(const Draft& defaults, Draft& result) {
  for (const auto& [name, group] : defaults.Senses) {
    VocabularyFile::SenseDraft copy;
    copy.Reads = group.Reads;
    copy.Plain = group.Plain.value_or(false);
    copy.Verbs = group.Verbs;
    result.Senses.emplace_back(name, std::move(copy));
  }
  result.Kin = defaults.Kin;
  result.Phrasal = defaults.Phrasal;
  result.Questions = defaults.Questions;
  result.Irregular = defaults.Irregular;
  for (const VocabularyFile::ListClass& list : VocabularyFile::Lists()) {
    auto found = defaults.Lists.find(list.Path);
    result.Lists[std::string(list.Path)] = found == defaults.Lists.end() ? Words() : found->second;
  }
  result.ReadingVerb = defaults.ReadingVerb;
}

// Runs before any addition, so a replaced class ends up holding only the client's words. A named
// group is emptied but kept in its place. A group that does not exist only adds a warning.
void ApplyReplacements(const Draft& client, Draft& result, Tallies& tallies,
                       std::set<std::string, OrdinalLess>& replaced_senses) {
  for (const auto& [path, pointer] : client.Replace) {
    // Marked even when the named group then proves missing.
    tallies[path].Replaced = true;
    if (VocabularyFile::ListIndex(path) >= 0) {
      result.Lists[path].clear();
    } else if (path == "kin") {
      result.Kin.clear();
    } else if (path == "senses") {
      result.Senses.clear();
    } else if (path == "irregular") {
      result.Irregular.clear();
    } else if (path == "phrasal") {
      result.Phrasal.clear();
    } else if (path == "question_forms") {
      result.Questions.clear();
    } else if (path.starts_with("kin.")) {
      std::string name = path.substr(4);
      int at = VocabularyFile::Index(result.Kin, name);
      if (at < 0) {
        result.Warnings.push_back(pointer + ": there is no kin group '" + name +
                                  "'; nothing replaced");
        continue;
      }
      // Whole classes are measured up front, so a named group's default size is taken here, just
      // before it is emptied.
      tallies[path].Default = static_cast<int32_t>(result.Kin[at].second.size());
      result.Kin[at].second.clear();
    } else if (path.starts_with("senses.")) {
      std::string name = path.substr(7);
      int at = VocabularyFile::Index(result.Senses, name);
      if (at < 0) {
        result.Warnings.push_back(pointer + ": there is no sense group '" + name +
                                  "'; nothing replaced");
        continue;
      }
      tallies[path].Default = static_cast<int32_t>(result.Senses[at].second.Verbs.size());
      result.Senses[at].second.Verbs.clear();
      // Lets AddSenses accept the client's reads and plain flags for this group instead of
      // refusing them as a contradiction.
      replaced_senses.insert(name);
    }
  }
}

std::string FirstOfPair(const auto& pair) { return pair.first; }

// A new group is appended with the client's flags. A replaced group takes the client's reads, and
// its plain flag when given. Any other existing group must agree with the client on reads, and on
// plain when given, or the merge throws. Verbs are then added once each and counted under
// "senses".
void AddSenses(const Draft& client, Draft& result, Tallies& tallies,
               const std::set<std::string, OrdinalLess>& replaced_senses) {
  FirstPlaces<std::string> senses(result.Senses, [](const auto& pair) { return FirstOfPair(pair); });
  for (const auto& [name, group] : client.Senses) {
    int at = senses.Find(name);
    if (at < 0) {
      VocabularyFile::SenseDraft fresh;
      fresh.Reads = group.Reads;
      fresh.Plain = group.Plain.value_or(false);
      result.Senses.emplace_back(name, std::move(fresh));
      at = static_cast<int>(result.Senses.size()) - 1;
      senses.Appended(name, result.Senses.size() - 1);
    } else if (replaced_senses.contains(name)) {
      VocabularyFile::SenseDraft& target = result.Senses[at].second;
      target.Reads = group.Reads;
      // When the client omits plain, the default's flag, already made false if unset, stays.
      if (group.Plain) target.Plain = group.Plain;
    } else {
      const VocabularyFile::SenseDraft& target = result.Senses[at].second;
      const char* reason = "contradicts the default's; replace the group to redefine it";
      std::string pointer = "/senses/" + VocabularyFile::Token(name);
      // Thrown rather than warned, so the first contradiction ends the merge. The pointer reads
      // "/senses/<name>/reads".
      if (target.Reads != group.Reads) throw VocabularyFile::Refused(pointer + "/reads", reason);
      if (group.Plain && *group.Plain != target.Plain.value_or(false))
        throw VocabularyFile::Refused(pointer + "/plain", reason);
    }
    AddsOnce verbs(result.Senses[at].second.Verbs);
    for (const std::string& verb : group.Verbs)
      if (verbs.Add(verb)) ++tallies["senses"].Added;
  }
}

// Kin groups are created as needed and extended. A phrasal, irregular or question row whose key is
// already present overwrites the first row of that key in place and is not counted as added; a new
// key is appended and counted. Terms and phrases are appended with no check for repeats.
void AddRows(const Draft& client, Draft& result, Tallies& tallies) {
  FirstPlaces<std::string> kin(result.Kin, [](const auto& pair) { return FirstOfPair(pair); });
  for (const auto& [name, words] : client.Kin) {
    int at = kin.Find(name);
    if (at < 0) {
      result.Kin.emplace_back(name, Words());
      at = static_cast<int>(result.Kin.size()) - 1;
      kin.Appended(name, result.Kin.size() - 1);
    }
    AddsOnce group(result.Kin[at].second);
    for (const std::string& word : words)
      if (group.Add(word)) ++tallies["kin"].Added;
  }
  // A phrasal row is known by its verb and particle: the key is both, the
  // verb's length first so that no two pairs share one.
  const auto phrasal_key = [](const Draft::PhrasalRow& row) {
    // Verb "ab" with particle "c" gives "2:abc", while verb "a" with particle "bc" gives "1:abc",
    // so the two keys differ.
    return std::to_string(row.Verb.size()) + ':' + row.Verb + row.Particle;
  };
  FirstPlaces<std::string> phrasal(result.Phrasal, phrasal_key);
  for (const Draft::PhrasalRow& row : client.Phrasal) {
    if (const int same = phrasal.Find(phrasal_key(row)); same >= 0) {
      // The whole row is replaced, reads_as included.
      result.Phrasal[static_cast<std::size_t>(same)] = row;
    } else {
      result.Phrasal.push_back(row);
      phrasal.Appended(phrasal_key(row), result.Phrasal.size() - 1);
      ++tallies["phrasal"].Added;
    }
  }
  FirstPlaces<std::string> irregular(result.Irregular, [](const auto& pair) { return FirstOfPair(pair); });
  for (const auto& pair : client.Irregular) {
    if (const int at = irregular.Find(pair.first); at >= 0) {
      result.Irregular[static_cast<std::size_t>(at)] = pair;
    } else {
      result.Irregular.push_back(pair);
      irregular.Appended(pair.first, result.Irregular.size() - 1);
      ++tallies["irregular"].Added;
    }
  }
  for (const auto& [path, words] : client.Lists) {
    AddsOnce target(result.Lists[path]);
    for (const std::string& word : words)
      if (target.Add(word)) ++tallies[path].Added;
  }
  // A client reading verb, when set, replaces the default's.
  if (client.ReadingVerb) result.ReadingVerb = client.ReadingVerb;
  const auto phrase_of = [](const Draft::QuestionRow& row) { return row.Phrase; };
  FirstPlaces<std::string> questions(result.Questions, phrase_of);
  for (const Draft::QuestionRow& row : client.Questions) {
    if (const int same = questions.Find(row.Phrase); same >= 0) {
      result.Questions[static_cast<std::size_t>(same)] = row;
    } else {
      result.Questions.push_back(row);
      questions.Appended(row.Phrase, result.Questions.size() - 1);
      ++tallies["question_forms"].Added;
    }
  }
  // Terms and TermAt, like Phrases and PhraseAt, grow together, so each row keeps its pointer at
  // the same index.
  result.Terms.insert(result.Terms.end(), client.Terms.begin(), client.Terms.end());
  result.TermAt.insert(result.TermAt.end(), client.TermAt.begin(), client.TermAt.end());
  result.Phrases.insert(result.Phrases.end(), client.Phrases.begin(), client.Phrases.end());
  result.PhraseAt.insert(result.PhraseAt.end(), client.PhraseAt.begin(), client.PhraseAt.end());
}

// Removes, from the rows of a class, the rows of each entry's key in turn,
// and tells which entries removed any: a word-list entry removes the first
// of its word still there, a row entry every row of its key. Made in one
// pass over the rows however many entries a client lists.
template <typename Row, typename KeyOf>
std::vector<bool> RemoveKeyed(std::vector<Row>& rows, KeyOf key_of, bool all_of_a_key,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
  // Each entry is first checked against the counts here, so the rows are scanned only twice: once
  // to count and once to erase.
  std::unordered_map<std::string, std::size_t, WordHash, std::equal_to<>> held;  // rows of each key still there
  for (const Row& row : rows) ++held[key_of(row)];
  std::unordered_map<std::string, std::size_t, WordHash, std::equal_to<>> dropped;  // rows of each key to drop, the first ones
  std::vector<bool> removed;
  removed.reserve(entries.size());
  for (const auto& entry : entries) {
    const auto found = held.find(entry.first);
    const bool any = found != held.end() && found->second > 0;
    removed.push_back(any);
    if (!any) continue;
    // A row class drops every row of the key for one entry, so a second entry for that key finds
    // none left and reports false. For rows a, b, a with word entries a, a, a, the first two
    // entries report true and the third false.
    const std::size_t taken = all_of_a_key ? found->second : 1;
    found->second -= taken;
    dropped[entry.first] += taken;
  }
  if (!dropped.empty()) {
    // erase_if keeps the order of the rows that stay. The count in dropped runs down, so only the
    // first rows of each key go.
    std::erase_if(rows, [&](const Row& row) {
      const auto found = dropped.find(key_of(row));
      if (found == dropped.end() || found->second == 0) return false;
      --found->second;
      return true;
    });
  }
  return removed;
}

// A named group's removals count under the whole "kin" or "senses" class. A group missing from the
// result leaves target null, so every entry of that path becomes a warning.
void ApplyRemovals(const Draft& client, Draft& result, Tallies& tallies) {
  for (const auto& [path, entries] : client.Remove) {
    Words* target = nullptr;
    std::string_view counted = path;
    if (VocabularyFile::ListIndex(path) >= 0) {
      target = &result.Lists[path];
    } else if (path.starts_with("kin.")) {
      counted = "kin";
      int at = VocabularyFile::Index(result.Kin, path.substr(4));
      if (at >= 0) target = &result.Kin[at].second;
    } else if (path.starts_with("senses.")) {
      counted = "senses";
      int at = VocabularyFile::Index(result.Senses, path.substr(7));
      if (at >= 0) target = &result.Senses[at].second.Verbs;
    }
    std::vector<bool> removed(entries.size(), false);
    if (target != nullptr) {
      removed = RemoveKeyed(*target, [](const std::string& word) { return word; }, false, entries);
    } else if (path == "irregular") {
      removed = RemoveKeyed(result.Irregular, [](const auto& pair) { return pair.first; }, true, entries);
    } else if (path == "phrasal") {
      // Phrasal rows are named as "verb particle" with one space, which the reader's phrase test
      // allows in "remove". This key differs from the length-prefixed key used when adding.
      removed = RemoveKeyed(result.Phrasal, [](const auto& row) { return row.Verb + " " + row.Particle; }, true,
                            entries);
    } else if (path == "question_forms") {
      removed = RemoveKeyed(result.Questions, [](const auto& row) { return row.Phrase; }, true, entries);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& [word, pointer] = entries[i];
      // A missing entry is a warning, not an error, and the merge goes on.
      if (removed[i])
        ++tallies[counted].Removed;
      else
        result.Warnings.push_back(pointer + ": '" + word + "' is not in " + path + "; nothing removed");
    }
  }
}

}  // namespace

namespace {

// The merged draft; with `counts`, the tallies of every class too. The
// tallies change nothing of the draft: a merge that only builds a
// vocabulary leaves out the 68 classes' measures before and after (about a
// third of a merge's time over the built-in default).
Draft MergeDrafts(const Draft& defaults, const Draft& client, std::vector<Count>* counts) {
  Draft result;
  result.Client = false;
  // A setting the client leaves unset is on.
  result.Slips = client.Slips.value_or(true);
  result.Structural = client.Structural.value_or(true);
  CopyDefault(defaults, result);

  Tallies tallies;
  if (counts != nullptr) {
    // Measured after the copy and before any client change, so these are the defaults' sizes.
    for (std::string_view path : kStructured) tallies[path].Default = Measure(result, path);
    for (const VocabularyFile::ListClass& list : VocabularyFile::Lists())
      tallies[list.Path].Default = Measure(result, list.Path);
  }

  std::set<std::string, OrdinalLess> replaced_senses;
  ApplyReplacements(client, result, tallies, replaced_senses);
  AddSenses(client, result, tallies, replaced_senses);
  AddRows(client, result, tallies);
  ApplyRemovals(client, result, tallies);
  if (counts == nullptr) return result;

  for (std::string_view path : kStructured) tallies[path].Merged = Measure(result, path);
  for (const VocabularyFile::ListClass& list : VocabularyFile::Lists())
    tallies[list.Path].Merged = Measure(result, list.Path);
  // Only group paths that a replacement registered get a merged size; other groups have no tally.
  for (const auto& [name, words] : result.Kin)
    if (Count* count = tallies.Find("kin." + name)) count->Merged = static_cast<int32_t>(words.size());
  for (const auto& [name, group] : result.Senses)
    if (Count* count = tallies.Find("senses." + name))
      count->Merged = static_cast<int32_t>(group.Verbs.size());

  // Report order: senses and its groups, kin and its groups, phrasal, irregular, every flat list
  // in Lists() order, then question_forms.
  std::vector<Count> ordered;
  ordered.push_back(tallies["senses"]);
  tallies.WithGroups("senses", ordered);
  ordered.push_back(tallies["kin"]);
  tallies.WithGroups("kin", ordered);
  ordered.push_back(tallies["phrasal"]);
  ordered.push_back(tallies["irregular"]);
  for (const VocabularyFile::ListClass& list : VocabularyFile::Lists()) ordered.push_back(tallies[list.Path]);
  ordered.push_back(tallies["question_forms"]);
  *counts = std::move(ordered);
  return result;
}

}  // namespace

// This overload fills counts; the one below skips every measurement.
VocabularyFile::Draft VocabularyFile::Merge(const Draft& defaults, const Draft& client,
                                            std::vector<Count>& counts) {
  return MergeDrafts(defaults, client, &counts);
}

VocabularyFile::Draft VocabularyFile::Merge(const Draft& defaults, const Draft& client) {
  return MergeDrafts(defaults, client, nullptr);
}

}  // namespace kiv
