/*
 * Free entry points that pick a reader and forward each call to it. ReaderOf picks the reader of
 * the given host vocabulary, or of the shared default when it is null. Segments, Spine, IsOneSlip
 * and the one-argument Clauses use static helpers and need no reader at all.
 */
#include "plan/selection/selector.h"

#include <memory>
#include <set>

#include "plan/selection/word_forms.h"
#include "plan/support/errors.h"

namespace kiv::Selector {

namespace {

// The returned shared pointer is a temporary in each caller's full expression, so it keeps the
// reader alive until the forwarded call returns.
std::shared_ptr<const Reader> ReaderOf(const HostVocabulary* vocabulary) {
  return (vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared()).Reader();
}

}  // namespace

Selection Select(const Reader::Table& table, std::string_view utterance, std::span<const std::string> visible,
                 const HostVocabulary* host, std::string_view agent) {
  return ReaderOf(host)->Select(table, utterance, visible, agent);
}

Selection Select(const Reader::Table& table, std::string_view utterance, std::span<const std::string> visible) {
  // A null host selects the shared default reader, and the empty agent means none.
  return Select(table, utterance, visible, nullptr, {});
}

bool Writes(const ToolTerms* tool, const HostVocabulary* host) {
  // The null check comes before any reader is fetched, so a missing tool fails without touching a
  // vocabulary.
  if (tool == nullptr) throw Error(ErrorKind::kArgument, "tool: a tool is required");
  return ReaderOf(host)->Writes(*tool);
}

bool IsOneSlip(std::optional<std::string_view> typed, std::optional<std::string_view> word) {
  // Only an absent optional short-circuits; a present but empty string still goes to OneSlip.
  if (!typed || !word) return false;
  return Reader::OneSlip(*typed, *word);
}

std::vector<Clause> Clauses(std::string_view utterance) {
  // A scratch out-argument for Lexed whose contents are dropped.
  std::vector<std::string> conjoined;
  return Reader::Lexed(utterance, conjoined);
}

std::vector<Clause> Clauses(std::string_view utterance, const OrdinalSet& actions, const OrdinalSet& objects,
                            const HostVocabulary* vocabulary) {
  return ReaderOf(vocabulary)->Clauses(utterance, &actions, &objects);
}

bool IsRequest(const Clause& clause, const OrdinalSet& declared, const OrdinalSet& actions,
               const HostVocabulary* vocabulary) {
  return ReaderOf(vocabulary)->IsRequest(clause, declared, &actions, nullptr);
}

std::vector<std::string> MissingFor(const ToolTerms& tool, const std::vector<std::string>& turn,
                                    const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                    const HostVocabulary* vocabulary) {
  // Each call starts from an empty claimed set, and whatever Supply records in it is discarded.
  std::set<int> claimed;
  return ReaderOf(vocabulary)->Supply(tool, turn, actionTerms, objectTerms, claimed, nullptr, nullptr);
}

std::vector<std::string> Segments(std::string_view parameter) { return WordForms::Segments(parameter); }

std::vector<std::string> Forms(std::string_view token, const HostVocabulary* vocabulary) {
  return ReaderOf(vocabulary)->Forms(token);
}

std::vector<std::string> Spine(std::span<const std::string> tokens) { return WordForms::Spine(tokens); }

}  // namespace kiv::Selector
