/*
 * Runs the vocabulary ladder search: for each rung it builds a term table through a callback,
 * lists the tool pairs an agent cannot tell apart, and scores the labelled probes by running the
 * reader over each agent's sorted visible tools. The probes are scored in parallel, after the
 * reader and each agent's sorted tool list have been prepared serially, so the workers only read
 * shared state. Slip audits go one level further, grouping agents that see the same table tools
 * and auditing each group once.
 */
#include "plan/selection/ladder_search.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>

#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/parallel_loop.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv::Vocabulary {

namespace {

// A null vocabulary falls back to the shared default instance.
const HostVocabulary& Chosen(const HostVocabulary* vocabulary) {
  return vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
}

// The rows by name; a repeated name is refused. The index keeps the pair
// search linear in the rows per agent rather than in the whole table.
OrdinalMap<const ToolTerms*> RowsByName(const TermTable& table) {
  OrdinalMap<const ToolTerms*> rows;
  for (const ToolTerms& row : table) {
    // emplace reports false for a name already present, so a second row with the same Name throws;
    // the map holds pointers into the table, which must outlive it.
    if (!rows.emplace(row.Name, &row).second) {
      throw Error(ErrorKind::kArgument, "catalogue: the tool '" + row.Name + "' is declared more than once");
    }
  }
  return rows;
}

// Counts the union of Does and To terms only, ignoring Needs; Does {a,b} and To {b,c} give 3.
int DistinctTerms(const TermTable& table) {
  OrdinalSet terms;
  for (const ToolTerms& row : table) {
    terms.insert(row.Does.begin(), row.Does.end());
    terms.insert(row.To.begin(), row.To.end());
  }
  return static_cast<int>(terms.size());
}

}  // namespace

int ThreadsFor(int requested) {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  // Requesting 8 on 6 processors gives min(8,3)=3; a zero or negative request, or a processor
  // count of 0 or 1, still yields 1.
  return std::max(1, std::min(requested, processors / 2));
}

namespace {

// The tools the agent sees, in ordinal order; null for an agent the
// catalogue does not know.
std::optional<std::vector<std::string>> SortedVisible(const Catalogue& catalogue, const std::string& agent) {
  const auto visible = catalogue.Visible.find(agent);
  if (visible == catalogue.Visible.end()) return std::nullopt;
  std::vector<std::string> names = visible->second;
  // Sorted on a copy so the catalogue itself stays unchanged.
  std::sort(names.begin(), names.end(), OrdinalLess{});
  return names;
}

bool ReachesAmong(std::span<const std::string> names, const TermTable& table, const Probe& probe,
                  const HostVocabulary* vocabulary) {
  const auto reader = Chosen(vocabulary).Reader();
  const Selection answer = reader->Select(table, probe.Query, names, probe.Agent);
  // An unresolved answer still counts when it names a tool and lists missing values; only one with
  // nothing missing is a miss outright.
  if (!answer.IsResolved() && answer.Missing.empty()) return false;
  return ToUpperInvariant(answer.Tool) == ToUpperInvariant(probe.ExpectedTool);
}

}  // namespace

bool Reaches(const Catalogue& catalogue, const TermTable& table, const Probe& probe,
             const HostVocabulary* vocabulary) {
  const std::optional<std::vector<std::string>> names = SortedVisible(catalogue, probe.Agent);
  // An unknown agent yields nullopt, which short-circuits to false without running the reader.
  return names && ReachesAmong(*names, table, probe, vocabulary);
}

int Score(const Catalogue& catalogue, const TermTable& table, std::span<const Probe> probes, int threads,
          const HostVocabulary* vocabulary) {
  // One slot per probe; a char, not a bool, so that neighbouring slots are
  // separate objects that two workers may write at once.
  std::vector<char> reached(probes.size(), 0);
  // Build the reader once before the workers share it.
  if (probes.size() > 1) (void)Chosen(vocabulary).Reader();
  // Each agent's tools sorted once for all its probes, not once per probe.
  std::unordered_map<std::string, std::optional<std::vector<std::string>>, WordHash, std::equal_to<>> visible;
  // Filled serially before the loop so that the workers' at() lookups only read the map and always
  // find their agent.
  for (const Probe& probe : probes)
    if (!visible.contains(probe.Agent)) visible.emplace(probe.Agent, SortedVisible(catalogue, probe.Agent));
  ParallelFor(0, probes.size(), ThreadsFor(threads), [&](std::size_t i) {
    const std::optional<std::vector<std::string>>& names = visible.at(probes[i].Agent);
    // The bool result is stored as 0 or 1, which is what the count below matches.
    reached[i] = names && ReachesAmong(*names, table, probes[i], vocabulary);
  });
  return static_cast<int>(std::count(reached.begin(), reached.end(), 1));
}

std::vector<Collision> CollisionsIn(const Catalogue& catalogue, const TermTable& table) {
  const OrdinalMap<const ToolTerms*> rows = RowsByName(table);
  std::unordered_map<std::string, std::string, WordHash, std::equal_to<>> keys;
  // Each tool's tie key is computed once here rather than once per agent that sees it.
  for (const auto& [name, row] : rows) keys.emplace(name, row->TieKey());
  std::vector<Collision> collisions;
  for (const auto& [agent, visible] : catalogue.Visible) {
    OrdinalSet seen;
    for (const std::string& name : visible) {
      // Names the table lacks are skipped; the set also drops repeats and orders the rest.
      if (rows.contains(name)) seen.insert(name);
    }
    const std::vector<std::string> names(seen.begin(), seen.end());
    // The agent's tools grouped by what they tie on, each group in name
    // order: the pairs come out as a walk over every pair would give them.
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> groups;
    std::vector<const std::vector<std::size_t>*> group_of(names.size());
    std::vector<std::size_t> place(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // operator[] creates a missing group; pointers to it stay valid as more groups are added,
      // since unordered_map does not move its elements on rehash.
      std::vector<std::size_t>& group = groups[keys.at(names[i])];
      place[i] = group.size();
      group.push_back(i);
      group_of[i] = &group;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const ToolTerms& first = *rows.at(names[i]);
      const std::vector<std::size_t>& group = *group_of[i];
      // Pairs each tool only with later members of its own group. For names a, b, c where a and c
      // share a key, the group is [0,2]: a yields (a,c) and c, at place 1, yields nothing.
      for (std::size_t k = place[i] + 1; k < group.size(); ++k) {
        const std::size_t j = group[k];
        Collision collision;
        collision.Agent = agent;
        collision.First = names[i];
        collision.Second = names[j];
        // The shared terms are taken from the first tool's Does, To and Needs, then sorted;
        // repeats are kept.
        collision.SharedTerms = first.Does;
        collision.SharedTerms.insert(collision.SharedTerms.end(), first.To.begin(), first.To.end());
        collision.SharedTerms.insert(collision.SharedTerms.end(), first.Needs.begin(), first.Needs.end());
        std::sort(collision.SharedTerms.begin(), collision.SharedTerms.end(), OrdinalLess{});
        collisions.push_back(std::move(collision));
      }
    }
  }
  return collisions;
}

std::vector<SlipAudit> SlipsIn(const Catalogue& catalogue, const TermTable& table, const Lexicon* lexicon,
                               const HostVocabulary* vocabulary) {
  const auto reader = Chosen(vocabulary).Reader();
  const OrdinalMap<const ToolTerms*> rows = RowsByName(table);
  const Lexicon& words = lexicon != nullptr ? *lexicon : Lexicon::Empty();

  // Agents that see the same tools share one audit, keyed by those tools.
  OrdinalMap<std::vector<std::string>> groups;
  // With no agents listed, one group of every table tool is audited, with an empty agent list.
  if (catalogue.Visible.empty()) {
    std::string key;
    for (const auto& [name, row] : rows) key += (key.empty() ? "" : "\n") + name;
    // operator[] alone creates the entry with no agents.
    groups[key];
  }
  for (const auto& [agent, visible] : catalogue.Visible) {
    OrdinalSet seen;
    for (const std::string& name : visible) {
      if (rows.contains(name)) seen.insert(name);
    }
    std::string key;
    for (const std::string& name : seen) key += (key.empty() ? "" : "\n") + name;
    // Agents whose visible table tools are identical build the same key and land in one group.
    groups[key].push_back(agent);
  }

  // The same two-slip map and verb reach are passed to every AuditSlips call, so they are shared
  // across the groups.
  OrdinalMap<Selector::Reader::TwoSlipMap> twoSlips;
  Selector::Reader::Reach verbReach;
  std::vector<SlipAudit> audits;
  for (const auto& [key, agents] : groups) {
    Selector::Reader::Rows group;
    std::size_t start = 0;
    // Splits the key at newlines; when find gives npos, min clamps end to the key's length. An
    // empty key, from an agent seeing no table tools, gives an empty group.
    while (start < key.size()) {
      const std::size_t end = std::min(key.find('\n', start), key.size());
      if (end > start) group.push_back(rows.at(key.substr(start, end - start)));
      start = end + 1;
    }
    SlipAudit audit = reader->AuditSlips(group, &table, &words.Lookup(), &twoSlips, &verbReach);
    audit.Agents = agents;
    audits.push_back(std::move(audit));
  }
  // Groups without agents sort under the empty string, so they come first; the stable sort keeps
  // equal keys in map order.
  std::stable_sort(audits.begin(), audits.end(), [](const SlipAudit& a, const SlipAudit& b) {
    return OrdinalLess{}(a.Agents.empty() ? std::string() : a.Agents.front(),
                         b.Agents.empty() ? std::string() : b.Agents.front());
  });
  return audits;
}

LadderReport SearchWith(const Catalogue& catalogue, std::span<const Probe> probes, bool lexiconEmpty,
                        std::string_view lexiconSha256, int threads, const HostVocabulary* vocabulary,
                        const TableAt& tableAt) {
  LadderReport report;
  report.LexiconSha256 = std::string(lexiconSha256);
  report.LexiconWasAbsent = lexiconEmpty;
  // Starting at -1 lets a holding rung with a score of 0 still be chosen.
  int best = -1;
  const RungReport* chosen = nullptr;
  // Reserving every rung up front keeps the chosen pointer valid, since push_back then never
  // reallocates.
  report.Rungs.reserve(Ladder.size());
  for (Rung rung : Ladder) {
    // Rungs are searched in Ladder order, so an empty lexicon stops the search after L0 and L1.
    if (rung >= Rung::L2 && lexiconEmpty) break;
    const TermTable table = tableAt(rung);
    RungReport searched;
    searched.Rung = std::string(NameOf(rung));
    searched.Collisions = CollisionsIn(catalogue, table);
    searched.Holds = searched.Collisions.empty();
    searched.Score = Score(catalogue, table, probes, threads, vocabulary);
    searched.Probes = static_cast<int>(probes.size());
    searched.Terms = DistinctTerms(table);
    report.Rungs.push_back(std::move(searched));
    // The strict comparison keeps the lowest rung among equal scores.
    if (report.Rungs.back().Holds && report.Rungs.back().Score > best) {
      best = report.Rungs.back().Score;
      chosen = &report.Rungs.back();
    }
  }
  // With no rung holding, L0 is still named; every rung's Holds shows it.
  report.Chosen = chosen != nullptr ? chosen->Rung : std::string(NameOf(Rung::L0));
  report.TitlesWereNeeded = report.Chosen == NameOf(Rung::L4);
  return report;
}

LadderReport Search(const Catalogue* catalogue, std::span<const Probe> probes, const Lexicon* lexicon,
                    std::string_view lexiconSha256, int threads, const HostVocabulary* vocabulary) {
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  // The lambda captures words by reference; it runs only within SearchWith, while words is still
  // alive.
  const Lexicon& words = lexicon != nullptr ? *lexicon : Lexicon::Empty();
  return SearchWith(*catalogue, probes, words.IsEmpty(), lexiconSha256, threads, vocabulary,
                    [&](Rung rung) { return TermsAt(catalogue, rung, &words, vocabulary); });
}

std::vector<Collision> CollisionsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon,
                                    const HostVocabulary* vocabulary) {
  const TermTable table = TermsAt(catalogue, rung, lexicon, vocabulary);
  return CollisionsIn(*catalogue, table);
}

std::vector<SlipAudit> SlipsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon,
                               const HostVocabulary* vocabulary) {
  // The null check comes before TermsAt so that a missing catalogue is refused here with
  // kArgument.
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  const TermTable table = TermsAt(catalogue, rung, lexicon, vocabulary);
  return SlipsIn(*catalogue, table, lexicon, vocabulary);
}

}  // namespace kiv::Vocabulary
