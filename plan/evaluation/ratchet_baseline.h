// Ratchet baselines: the ceilings on what went wrong and the floors on what
// went right that a ratchet report (ratchet.h) may not break, the breaches
// and the limits a report beats as sentences, the baseline a report exactly
// meets, and the report as text lines. One limit lives in no baseline and is
// held at 0 with or without one: no write tool may be resolved wrongly.
//
// A baseline is a JSON object with the members in the order of the record;
// a missing limit reads 0, a missing optional limit stays absent and is
// left out when written.
//
// Errors: ReadBaseline raises kiv::Error (kJsonReading) for text that is not
// JSON, a root that is not an object, or a limit that is not an integer from
// 0 to 2,147,483,647, naming the member's pointer. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet.h"

namespace kiv {

class JsonWriter;

struct RatchetBaseline {
  std::int32_t MaxForcedWrong = 0;
  std::int32_t MinRight = 0;
  std::int32_t MaxArgumentsWrong = 0;
  std::int32_t MaxArgumentsMissed = 0;
  std::int32_t MaxGuessed = 0;
  std::int32_t MinCorrect = 0;
  std::int32_t MaxNamedWrong = 0;
  // Limits on the report's write sub-report, checked only when present.
  std::optional<std::int32_t> MinWriteCorrect;
  std::optional<std::int32_t> MaxWriteGuessed;
};

namespace Ratchet {

// The breaches, one sentence each, in the order of the limits; empty when
// every limit holds or there is no report. Without a baseline only the
// limit held at 0 is checked. Comparisons are strict.
std::vector<std::string> Check(const RatchetReport* report, const RatchetBaseline* baseline);

// Whether `after`, another answer to the case of `before`, breaks a limit
// that `before` meets: Check of the one row's report against the baseline
// the other row's report exactly meets, except that a write already forced
// wrongly by `before` is no new breach. So a right answer that is no longer
// right, an unanswered case now answered wrongly, a tool now named wrongly,
// a guess, a correct answer lost or an argument now wrong or missed breaks
// the case. The vocabulary miner refuses a row that breaks any case.
bool Breaks(const RatchetRow& before, const RatchetRow& after);

// The limits the report beats; empty without a report or a baseline.
std::vector<std::string> Tighter(const RatchetReport* report, const RatchetBaseline* baseline);

// The baseline the report exactly meets.
RatchetBaseline BaselineOf(const RatchetReport& report);

// The report as text lines without line ends.
std::vector<std::string> Describe(const RatchetReport& report);

RatchetBaseline ReadBaseline(std::string_view json);
void WriteJson(JsonWriter& writer, const RatchetBaseline& baseline);

}  // namespace Ratchet
}  // namespace kiv
