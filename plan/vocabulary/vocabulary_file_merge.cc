// Laying a client vocabulary draft over the default draft, with a tally per
// class and warnings for replacements and removals that found nothing.
#include <algorithm>
#include <set>

#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Draft = VocabularyFile::Draft;
using Count = VocabularyFile::Count;
using Words = std::vector<std::string>;

// The five classes that hold groups or rows rather than one word list.
constexpr std::string_view kStructured[] = {"senses", "kin", "phrasal", "irregular",
                                            "question_forms"};

class Tallies {
 public:
  Count& operator[](std::string_view path) {
    auto found = tallies_.find(path);
    if (found == tallies_.end()) {
      Count count;
      count.Path = std::string(path);
      found = tallies_.emplace(count.Path, std::move(count)).first;
    }
    return found->second;
  }

  Count* Find(std::string_view path) {
    auto found = tallies_.find(path);
    return found == tallies_.end() ? nullptr : &found->second;
  }

  // The tallies of every path that begins with `group` and ".", in ordinal
  // order of their paths.
  void WithGroups(std::string_view group, std::vector<Count>& out) const {
    std::string prefix = std::string(group) + ".";
    for (const auto& [path, count] : tallies_)
      if (path.starts_with(prefix)) out.push_back(count);
  }

 private:
  std::map<std::string, Count, OrdinalLess> tallies_;
};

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

bool Holds(const Words& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Appends `word` when the list does not hold it yet; true when appended.
bool AddOnce(Words& words, const std::string& word) {
  if (Holds(words, word)) return false;
  words.push_back(word);
  return true;
}

template <typename Row, typename Match>
bool EraseAll(std::vector<Row>& rows, Match match) {
  size_t before = rows.size();
  std::erase_if(rows, match);
  return rows.size() != before;
}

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

void ApplyReplacements(const Draft& client, Draft& result, Tallies& tallies,
                       std::set<std::string, OrdinalLess>& replaced_senses) {
  for (const auto& [path, pointer] : client.Replace) {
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
      replaced_senses.insert(name);
    }
  }
}

void AddSenses(const Draft& client, Draft& result, Tallies& tallies,
               const std::set<std::string, OrdinalLess>& replaced_senses) {
  for (const auto& [name, group] : client.Senses) {
    int at = VocabularyFile::Index(result.Senses, name);
    if (at < 0) {
      VocabularyFile::SenseDraft fresh;
      fresh.Reads = group.Reads;
      fresh.Plain = group.Plain.value_or(false);
      result.Senses.emplace_back(name, std::move(fresh));
      at = static_cast<int>(result.Senses.size()) - 1;
    } else if (replaced_senses.contains(name)) {
      VocabularyFile::SenseDraft& target = result.Senses[at].second;
      target.Reads = group.Reads;
      if (group.Plain) target.Plain = group.Plain;
    } else {
      const VocabularyFile::SenseDraft& target = result.Senses[at].second;
      const char* reason = "contradicts the default's; replace the group to redefine it";
      std::string pointer = "/senses/" + VocabularyFile::Token(name);
      if (target.Reads != group.Reads) throw VocabularyFile::Refused(pointer + "/reads", reason);
      if (group.Plain && *group.Plain != target.Plain.value_or(false))
        throw VocabularyFile::Refused(pointer + "/plain", reason);
    }
    Words& verbs = result.Senses[at].second.Verbs;
    for (const std::string& verb : group.Verbs)
      if (AddOnce(verbs, verb)) ++tallies["senses"].Added;
  }
}

void AddRows(const Draft& client, Draft& result, Tallies& tallies) {
  for (const auto& [name, words] : client.Kin) {
    int at = VocabularyFile::Index(result.Kin, name);
    if (at < 0) {
      result.Kin.emplace_back(name, Words());
      at = static_cast<int>(result.Kin.size()) - 1;
    }
    for (const std::string& word : words)
      if (AddOnce(result.Kin[at].second, word)) ++tallies["kin"].Added;
  }
  for (const Draft::PhrasalRow& row : client.Phrasal) {
    auto same = std::find_if(result.Phrasal.begin(), result.Phrasal.end(), [&](const auto& r) {
      return r.Verb == row.Verb && r.Particle == row.Particle;
    });
    if (same != result.Phrasal.end()) {
      *same = row;
    } else {
      result.Phrasal.push_back(row);
      ++tallies["phrasal"].Added;
    }
  }
  for (const auto& pair : client.Irregular) {
    int at = VocabularyFile::Index(result.Irregular, pair.first);
    if (at >= 0) {
      result.Irregular[at] = pair;
    } else {
      result.Irregular.push_back(pair);
      ++tallies["irregular"].Added;
    }
  }
  for (const auto& [path, words] : client.Lists) {
    Words& target = result.Lists[path];
    for (const std::string& word : words)
      if (AddOnce(target, word)) ++tallies[path].Added;
  }
  if (client.ReadingVerb) result.ReadingVerb = client.ReadingVerb;
  for (const Draft::QuestionRow& row : client.Questions) {
    auto same = std::find_if(result.Questions.begin(), result.Questions.end(),
                             [&](const auto& r) { return r.Phrase == row.Phrase; });
    if (same != result.Questions.end()) {
      *same = row;
    } else {
      result.Questions.push_back(row);
      ++tallies["question_forms"].Added;
    }
  }
  result.Terms.insert(result.Terms.end(), client.Terms.begin(), client.Terms.end());
  result.TermAt.insert(result.TermAt.end(), client.TermAt.begin(), client.TermAt.end());
  result.Phrases.insert(result.Phrases.end(), client.Phrases.begin(), client.Phrases.end());
  result.PhraseAt.insert(result.PhraseAt.end(), client.PhraseAt.begin(), client.PhraseAt.end());
}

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
    for (const auto& entry : entries) {
      // Named copies: lambdas below may not capture structured bindings (C++20
      // allows it, clang 14 does not).
      const std::string& word = entry.first;
      const std::string& pointer = entry.second;
      bool removed = false;
      if (target != nullptr) {
        auto found = std::find(target->begin(), target->end(), word);
        removed = found != target->end();
        if (removed) target->erase(found);
      } else if (path == "irregular") {
        removed = EraseAll(result.Irregular, [&](const auto& pair) { return pair.first == word; });
      } else if (path == "phrasal") {
        removed = EraseAll(result.Phrasal,
                           [&](const auto& row) { return row.Verb + " " + row.Particle == word; });
      } else if (path == "question_forms") {
        removed = EraseAll(result.Questions, [&](const auto& row) { return row.Phrase == word; });
      }
      if (removed)
        ++tallies[counted].Removed;
      else
        result.Warnings.push_back(pointer + ": '" + word + "' is not in " + path +
                                  "; nothing removed");
    }
  }
}

}  // namespace

VocabularyFile::Draft VocabularyFile::Merge(const Draft& defaults, const Draft& client,
                                            std::vector<Count>& counts) {
  Draft result;
  result.Client = false;
  result.Slips = client.Slips.value_or(true);
  result.Structural = client.Structural.value_or(true);
  CopyDefault(defaults, result);

  Tallies tallies;
  for (std::string_view path : kStructured) tallies[path].Default = Measure(result, path);
  for (const ListClass& list : Lists()) tallies[list.Path].Default = Measure(result, list.Path);

  std::set<std::string, OrdinalLess> replaced_senses;
  ApplyReplacements(client, result, tallies, replaced_senses);
  AddSenses(client, result, tallies, replaced_senses);
  AddRows(client, result, tallies);
  ApplyRemovals(client, result, tallies);

  for (std::string_view path : kStructured) tallies[path].Merged = Measure(result, path);
  for (const ListClass& list : Lists()) tallies[list.Path].Merged = Measure(result, list.Path);
  for (const auto& [name, words] : result.Kin)
    if (Count* count = tallies.Find("kin." + name)) count->Merged = static_cast<int32_t>(words.size());
  for (const auto& [name, group] : result.Senses)
    if (Count* count = tallies.Find("senses." + name))
      count->Merged = static_cast<int32_t>(group.Verbs.size());

  std::vector<Count> ordered;
  ordered.push_back(tallies["senses"]);
  tallies.WithGroups("senses", ordered);
  ordered.push_back(tallies["kin"]);
  tallies.WithGroups("kin", ordered);
  ordered.push_back(tallies["phrasal"]);
  ordered.push_back(tallies["irregular"]);
  for (const ListClass& list : Lists()) ordered.push_back(tallies[list.Path]);
  ordered.push_back(tallies["question_forms"]);
  counts = std::move(ordered);
  return result;
}

}  // namespace kiv
