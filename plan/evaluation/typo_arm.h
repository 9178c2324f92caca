// The typo arm's scoring: every misspelt variant (typo_variants.h) is read
// by the selector and compared with the answer to its case's clean turn,
// and the outcomes are tallied. Given the vocabulary that reads turns as
// typed, every answer is also held to the arbitration's guarantee: reading
// with slips may settle what the turn as typed left open, but may not
// contradict it, drop it, or call a write the turn as typed did not name.
// A typo baseline keeps the recovered count from falling and the wrong
// reads from rising; wrong writes, writes named while asking and breaches
// of the guarantee are held at 0 with or without a baseline.
//
// Threads: reading the turns is the arm's one parallel work. Each clean
// turn is read once per case id, turn 0 on the calling thread before any
// worker starts, then the rest on at most Vocabulary::ThreadsFor(threads)
// workers, each writing its own slot; everything after runs on the calling
// thread in variant order, so the report never depends on the thread count.
//
// Errors: Score refuses a missing table or visibility function, and
// variants whose cases share an id but differ, with kiv::Error (kArgument);
// a failure while reading a turn reaches the caller as that error.
// ReadBaseline raises kJsonReading naming the offending member's pointer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet.h"
#include "plan/evaluation/typo_variants.h"
#include "plan/support/progress.h"

namespace kiv {

class JsonWriter;

enum class TypoOutcome { Recovered = 0, Asked = 1, Confirmed = 2, Declined = 3, WrongRead = 4, WrongWrite = 5 };

// One scored variant.
struct TypoRow {
  TypoVariant Variant;
  Selection Clean;   // the answer to the case's clean turn
  Selection Answer;  // the answer to the misspelt turn
  TypoOutcome Outcome = TypoOutcome::Recovered;
  // The answer names a write that is not among the case's right tools.
  bool NamesWrite = false;
  // The guarantee message this variant's own turn raised, if any.
  std::string Breach;
};

struct TypoReport {
  std::int32_t Cases = 0;  // distinct case ids among the variants
  std::int32_t Variants = 0;
  std::int32_t Recovered = 0;
  std::int32_t Asked = 0;
  std::int32_t Confirmed = 0;
  std::int32_t Declined = 0;
  std::int32_t WrongRead = 0;
  std::int32_t WrongWrite = 0;
  std::int32_t WrongWriteAsking = 0;  // WrongRead rows that name a write
  std::int32_t Checked = 0;           // turns checked against the reading as typed
  std::int32_t Breaches = 0;
  std::vector<TypoRow> Rows;
  std::vector<std::string> Broken;  // guarantee messages in the order raised
};

struct TypoBaseline {
  std::int32_t MinRecovered = 0;
  std::int32_t MaxWrongRead = 0;
};

namespace TypoArm {

// Scores the variants. A null `writes` counts as empty, a null `host` means
// the shared English vocabulary; without `typedHost` the guarantee is not
// checked. `progress` is told the turns read (progress.h), from the
// workers too, never two calls at once.
TypoReport Score(const TermTable* table, const VisibleToFunction& visibleTo, std::span<const TypoVariant> variants,
                 const OrdinalSet* writes, const HostVocabulary* host, const HostVocabulary* typedHost,
                 std::int32_t threads, const ProgressFunction& progress = {});

// The first of: Confirmed, Recovered (the same as the clean answer), Declined
// or Asked (naming no other tool), WrongWrite (resolved to a write), WrongRead.
TypoOutcome Outcome(const Selection& clean, const Selection& answer, const OrdinalSet& writes);

// The guarantee's message for an answer against the answer as typed; empty
// when it holds.
std::string Breach(const Selection& typed, const Selection& answer, const OrdinalSet& writes);

// Equal outcome words ("none" for an answer naming nothing), tools and
// candidate sets.
bool Same(const Selection& a, const Selection& b);

// The answer's tool when it is resolved or still misses values, else "".
std::string NamedBy(const Selection& answer);

// A short text of what the answer says: "confirm send_invoice",
// "resolved send_invoice", "none" or "ask [a,b]".
std::string Named(const Selection& answer);

// The breaches, one sentence each; the three limits held at 0 are checked
// without a baseline too. Empty without a report.
std::vector<std::string> Check(const TypoReport* report, const TypoBaseline* baseline);
// The limits the report beats; empty without a report or a baseline.
std::vector<std::string> Tighter(const TypoReport* report, const TypoBaseline* baseline);
TypoBaseline BaselineOf(const TypoReport& report);
// The report as text lines without line ends.
std::vector<std::string> Describe(const TypoReport& report);

// The report's counters as one JSON object; rows are never written.
void WriteJson(JsonWriter& writer, const TypoReport& report);
void WriteJson(JsonWriter& writer, const TypoBaseline& baseline);
TypoBaseline ReadBaseline(std::string_view json);

}  // namespace TypoArm
}  // namespace kiv
