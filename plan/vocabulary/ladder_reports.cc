/*
 * Writes the ladder-search and slip-audit records as JSON objects through a JsonWriter, each
 * member under its key and in the order the writes below give. Nested records go through the
 * overload for the inner type: a LadderReport writes each RungReport in turn, and each RungReport
 * writes each of its Collisions. ChosenHolds is the one query; the rest only serialises.
 */
#include "plan/vocabulary/ladder_reports.h"

#include <algorithm>

namespace kiv {

namespace {

// Writes `name` as a key, then the list's strings as an array in list order; an empty list gives
// an empty array, never a missing key.
void Strings(JsonWriter& writer, std::string_view name, const std::vector<std::string>& list) {
  writer.Key(name).BeginArray();
  for (const std::string& item : list) writer.String(item);
  writer.EndArray();
}

}  // namespace

// True only when some rung both carries the chosen name and holds. With no rungs, or when the
// chosen name matches only rungs that do not hold (as "L0" after a search where nothing held), the
// result is false.
bool LadderReport::ChosenHolds() const {
  return std::any_of(Rungs.begin(), Rungs.end(),
                     [&](const RungReport& rung) { return rung.Rung == Chosen && rung.Holds; });
}

void WriteJson(JsonWriter& writer, const Collision& collision) {
  writer.BeginObject().Key("agent").String(collision.Agent).Key("first").String(collision.First);
  writer.Key("second").String(collision.Second);
  Strings(writer, "shared_terms", collision.SharedTerms);
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const RungReport& report) {
  writer.BeginObject().Key("rung").String(report.Rung).Key("holds").Bool(report.Holds);
  writer.Key("collisions").BeginArray();
  for (const Collision& collision : report.Collisions) WriteJson(writer, collision);
  writer.EndArray();
  // The three counts follow the collisions array, so a reader sees each rung's collisions before
  // its score.
  writer.Key("score").Int(report.Score).Key("probes").Int(report.Probes).Key("terms").Int(report.Terms);
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const LadderReport& report) {
  writer.BeginObject().Key("chosen").String(report.Chosen).Key("rungs").BeginArray();
  // Rungs are written in vector order, which the header documents as ladder order.
  for (const RungReport& rung : report.Rungs) WriteJson(writer, rung);
  writer.EndArray();
  writer.Key("titles_were_needed").Bool(report.TitlesWereNeeded);
  writer.Key("lexicon_sha256").String(report.LexiconSha256);
  writer.Key("lexicon_was_absent").Bool(report.LexiconWasAbsent);
  writer.EndObject();
}

// Keys follow the struct's field order, with the agents list first and the slip_blind and broken
// lists last.
void WriteJson(JsonWriter& writer, const SlipAudit& audit) {
  writer.BeginObject();
  Strings(writer, "agents", audit.Agents);
  writer.Key("terms").Int(audit.Terms).Key("verbs").Int(audit.Verbs).Key("strings").Int(audit.Strings);
  writer.Key("read").Int(audit.Read).Key("ambiguous").Int(audit.Ambiguous).Key("english").Int(audit.English);
  writer.Key("two_slip_english").Int(audit.TwoSlipEnglish).Key("joined").Int(audit.Joined);
  writer.Key("joined_read").Int(audit.JoinedRead).Key("split").Int(audit.Split).Key("split_read").Int(audit.SplitRead);
  Strings(writer, "slip_blind", audit.SlipBlind);
  Strings(writer, "broken", audit.Broken);
  writer.EndObject();
}

}  // namespace kiv
