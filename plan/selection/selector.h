// The selector's entry for callers outside the reader (the session planner,
// the router, the evaluation and authoring toolkits): each operation picks
// the reader of a host vocabulary, or of the shared English default when the
// vocabulary is null or not given, and forwards to it. None keeps state.
//
// The first call for a vocabulary pays for building its reader. Safe to call
// from several threads on vocabularies that nobody edits. Errors: Writes
// with a null tool raises kiv::Error (kArgument) naming "tool"; everything
// else fails only as the forwarded operation does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/selection.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv::Selector {

// The reader's Select with the table, utterance, visible names and agent
// (empty for none).
Selection Select(const Reader::Table& table, std::string_view utterance, std::span<const std::string> visible,
                 const HostVocabulary* host, std::string_view agent);
// The shared default's reader, with no agent.
Selection Select(const Reader::Table& table, std::string_view utterance, std::span<const std::string> visible);

// Whether the tool writes.
bool Writes(const ToolTerms* tool, const HostVocabulary* host);

// Whether typed is one slip from word; false when either is absent.
bool IsOneSlip(std::optional<std::string_view> typed, std::optional<std::string_view> word);

// The lexer's clauses of the utterance; reads no vocabulary.
std::vector<Clause> Clauses(std::string_view utterance);
// The reader's clauses, rejoined where a conjunction split one request.
std::vector<Clause> Clauses(std::string_view utterance, const OrdinalSet& actions, const OrdinalSet& objects,
                            const HostVocabulary* vocabulary = nullptr);

// Whether the clause asks the tools for something (no verb lemmas).
bool IsRequest(const Clause& clause, const OrdinalSet& declared, const OrdinalSet& actions,
               const HostVocabulary* vocabulary = nullptr);

// The tool's required parameters that the turn leaves unfilled.
std::vector<std::string> MissingFor(const ToolTerms& tool, const std::vector<std::string>& turn,
                                    const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                    const HostVocabulary* vocabulary = nullptr);

std::vector<std::string> Segments(std::string_view parameter);
std::vector<std::string> Forms(std::string_view token, const HostVocabulary* vocabulary = nullptr);
std::vector<std::string> Spine(std::span<const std::string> tokens);

}  // namespace kiv::Selector
