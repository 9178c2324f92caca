// The vocabulary check that a client file's author runs, and the split of
// Load for callers that keep a validated default draft.
#include <algorithm>

#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {

// The client text is laid over the built-in default, read from HostVocabulary::DefaultText. Any
// read, merge or validation fault throws before a line is made. The report holds a tally line per
// class in report order, then the warnings, then row counts per agent, and the digest last.
std::vector<std::string> VocabularyFile::Check(const std::optional<std::string_view>& json) {
  if (!json) throw Error(ErrorKind::kArgument, "json: the client vocabulary text is missing");
  Draft defaults = Read(HostVocabulary::DefaultText(), false);
  Draft client = Read(*json, true);
  std::vector<Count> counts;
  Draft merged = Merge(defaults, client, counts);
  Validate(merged);

  std::vector<std::string> report;
  for (const Count& count : counts)
    report.push_back("  " + count.Path + ": default " + std::to_string(count.Default) +
                     ", added " + std::to_string(count.Added) + ", removed " +
                     std::to_string(count.Removed) + ", replaced " +
                     (count.Replaced ? "yes" : "no") + ", merged " + std::to_string(count.Merged));
  for (const std::string& warning : merged.Warnings) report.push_back("  warning: " + warning);

  std::unique_ptr<HostVocabulary> vocabulary = Build(merged);
  // Agents are gathered from both terms and phrases into an ordinal set, so each is reported once,
  // in ordinal order. The rows are then scanned again per agent to count them.
  OrdinalSet agents;
  for (const HostTerm& term : vocabulary->Terms()) agents.insert(term.Agent());
  for (const HostPhrase& phrase : vocabulary->Phrases()) agents.insert(phrase.Agent());
  for (const std::string& agent : agents) {
    auto terms = std::count_if(vocabulary->Terms().begin(), vocabulary->Terms().end(),
                               [&](const HostTerm& term) { return term.Agent() == agent; });
    auto phrases = std::count_if(vocabulary->Phrases().begin(), vocabulary->Phrases().end(),
                                 [&](const HostPhrase& phrase) { return phrase.Agent() == agent; });
    report.push_back("  rows for " + agent + ": " + std::to_string(terms) + " terms, " +
                     std::to_string(phrases) + " phrases");
  }
  // The digest covers the built, merged vocabulary, not the client text alone.
  report.push_back("  digest: " + DigestOf(Canonical(*vocabulary)));
  return report;
}

// The default is validated alone here, so a caller can keep the draft and merge clients over it
// later.
VocabularyFile::Draft VocabularyFile::ReadDefaultDraft(std::string_view default_json) {
  Draft draft = Read(default_json, false);
  Validate(draft);
  return draft;
}

// Uses the copying Build, so the caller's draft stays intact for reuse.
std::unique_ptr<HostVocabulary> VocabularyFile::BuildDraft(const Draft& draft) {
  return Build(draft);
}

}  // namespace kiv
