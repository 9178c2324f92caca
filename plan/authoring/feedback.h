// The feedback log and the labelled cases drawn from it.
//
// A user may thumb an answer up or down and name the tool that was meant.
// Each judgement is one line of the feedback log: the record's canonical
// text (one compact JSON object of eleven members in ordinal order, strings
// escaped by EscapeForAuthoring) and a line feed. Records are only ever
// appended. A log turns into cases: this turn from this agent must select a
// tool (or none), must not select a tool, or was answered badly without
// saying how; about three cases in ten are held out (Ratchet::IsHeldOut of
// the turn) for the gates to check what was learnt.
//
// Errors raise kiv::Error: missing or bad arguments as kArgument ("name:
// message"), bad records and lines as kFormat, file faults as kInputOutput.
// Records and cases are values; nothing is kept between calls. Append takes
// an exclusive lock on the log for its one write, so appends from several
// processes never interleave.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet_case.h"

namespace kiv {

class HostVocabulary;
struct PlanItem;
struct Selection;

// A list member of a record: an element given as JSON null stays absent and
// is written back as null.
using FeedbackList = std::vector<std::optional<std::string>>;

// One line of the feedback log. A member given as null reads as empty.
struct FeedbackRecord {
  std::string Turn;
  std::string Agent;
  FeedbackList Visible;
  std::string Tool;
  std::string Verdict;
  std::string DecidedBy;
  FeedbackList Rewrites;
  std::string Thumb;  // "up" or "down"
  std::string Corrected;
  std::string VocabularyDigest;
  std::string RouterDigest;

  // The record of one answer to `words`. A null vocabulary is the shared
  // English default; `visible` is copied in its order. Refuses an answer of
  // several instructions, one whose tool came from the conversation, and
  // blank words.
  static FeedbackRecord Rated(const Selection* answer, std::string_view words, std::string_view agent,
                              const std::vector<std::string>& visible, bool up,
                              const HostVocabulary* vocabulary, std::string_view corrected,
                              std::string_view router_digest);
  // The record of an answer given by the selector: its words are the
  // answer's instruction when it has one, else `turn`.
  static FeedbackRecord Of(const Selection* answer, std::string_view turn, std::string_view agent,
                           const std::vector<std::string>& visible, bool up, const HostVocabulary* vocabulary,
                           std::string_view corrected, std::string_view router_digest);
  // The record of one plan step, allowed only for a step read from its own
  // words.
  static FeedbackRecord Of(const PlanItem* step, std::string_view agent, const std::vector<std::string>& visible,
                           bool up, const HostVocabulary* vocabulary, std::string_view corrected,
                           std::string_view router_digest);
};

// What a feedback case asks (numeric order is the cases' sort order).
enum class FeedbackKind { kConfirmed = 0, kForbidden = 1, kDeclined = 2 };

// "Confirmed", "Forbidden", "Declined".
std::string_view NameOf(FeedbackKind kind);

// One labelled case drawn from a record (never serialised).
struct FeedbackCase {
  std::string Digest;  // FeedbackCases::DigestOf (agent, turn)
  std::string Turn;
  std::string Agent;
  FeedbackKind Kind = FeedbackKind::kConfirmed;
  // Confirmed: the tool that must be selected (empty: none may be).
  std::string Label;
  // Forbidden: the tool that must not be selected.
  std::string Forbidden;
  bool HeldOut = false;

  // The ratchet case of this case: Id is the first 12 characters of the
  // digest; only a Confirmed case carries its label.
  RatchetCase AsRatchetCase() const;
};

// The cases of a log.
struct FeedbackCases {
  std::vector<FeedbackCase> Cases;
  // (agent and turn, tool) pairs thumbed both up and down.
  std::int32_t Conflicting = 0;
  // Cases dropped because the same case had been drawn before.
  std::int32_t Duplicates = 0;

  // The cases of the records, in order of digest, kind, label, forbidden
  // tool; duplicates dropped; no case about a tool thumbed both ways on one
  // agent and turn.
  static FeedbackCases From(const std::vector<FeedbackRecord>& records);
  // The cases of one record, in the order they are drawn.
  static std::vector<FeedbackCase> CasesOf(const FeedbackRecord& record, std::string_view digest);
  // Lower-case hexadecimal SHA-256 of the agent, one U+0000 and the turn.
  static std::string DigestOf(std::string_view agent, std::string_view turn);
};

// A line of a log that could not be read, when the reader is asked to skip.
struct FeedbackBadLine {
  std::size_t Line = 0;
  std::string Message;  // begins "line N: "
};

namespace FeedbackLog {

// The record's canonical text, without a line feed; validates the record
// (a thumb that is neither "up" nor "down", a blank turn: kFormat).
std::string Canonical(const FeedbackRecord& record);

// Appends the canonical line to the log at `path`, created 0600 when it
// does not exist (an existing log keeps its mode). The log must be a regular
// file (a FIFO is refused without blocking). Under an exclusive flock the
// line goes out in one write, after a line feed when the log does not end in
// one (an earlier torn line stays apart); a short or failed write raises
// kInputOutput naming the path and cuts the log back to its earlier end.
void Append(std::string_view path, const FeedbackRecord& record);
// Appends several lines in one write, under one lock, after checking all.
void Append(std::string_view path, const std::vector<FeedbackRecord>& records);

// The records of a log's whole text, in line order. The first bad line ends
// the read, its message prefixed "line N: " ("line N: not a feedback record:
// ..." for text that is not a record; "line N: " and the record's own fault
// as Canonical raises it otherwise). With `skipped`, a bad line is listed
// there with the same message and the read goes on.
std::vector<FeedbackRecord> Read(std::string_view text, std::vector<FeedbackBadLine>* skipped = nullptr);

// The whole text of the log at `path`, read under a shared flock so that no
// append is half seen, by the reader of every file named from outside
// (plan/support/files.h: a regular file, at most kMaxReadBytes, a kernel
// file that reports a size of 0 refused); its errors begin with `label`
// ("--log: 'x.jsonl' is not a regular file").
std::string ReadFile(std::string_view path, std::string_view label = "");

}  // namespace FeedbackLog
}  // namespace kiv
