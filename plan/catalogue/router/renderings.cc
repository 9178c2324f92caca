/*
 * Formats report lines for the ladder search, for slip audits and for what guard words cost a term
 * table. RenderLadder writes one line per rung, one line per collision under that rung, and then
 * its notes. RenderSlips writes five lines per audit plus one for each broken finding. Both
 * RenderTableCost overloads feed Cost, which measures size by writing a compact JSON form of the
 * rows and table word lists and taking its length. The list overload passes null tables, so their
 * verbs, lemmas and guards are written as empty arrays and counted as zero. Grouped and
 * Milliseconds format the numbers these lines show.
 */
#include "plan/catalogue/router/renderings.h"

#include <cmath>
#include <limits>
#include <span>

#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace Verbs {

namespace {

// Width of the term count in a ladder line; a wider count is written whole.
constexpr std::size_t kTermsWidth = 5;

// The separator goes only between words, and an empty list gives "".
std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

// Takes any iterable of strings, so both vectors and the table's word lists can be written.
template <typename Words>
void WriteWords(JsonWriter& writer, const Words& words) {
  writer.BeginArray();
  for (const auto& word : words) writer.String(word);
  writer.EndArray();
}

// The UTF-8 size of the table's compact JSON text.
std::int64_t SizeOf(std::span<const ToolTerms> rows, const TermTable* table) {
  // Each row writes only Name, Does, To and NotSlips. A null table still writes its three keys
  // with empty arrays, so the layout and key names stay the same either way.
  JsonWriter writer;
  writer.BeginObject();
  writer.Key("tools").BeginArray();
  for (const ToolTerms& row : rows) {
    writer.BeginObject();
    writer.Key("Name").String(row.Name);
    writer.Key("Does");
    WriteWords(writer, row.Does);
    writer.Key("To");
    WriteWords(writer, row.To);
    writer.Key("NotSlips");
    WriteWords(writer, row.NotSlips);
    writer.EndObject();
  }
  writer.EndArray();
  const std::vector<std::string> none;
  writer.Key("verbs");
  if (table != nullptr) WriteWords(writer, table->Verbs()); else WriteWords(writer, none);
  writer.Key("not_slip_verbs");
  if (table != nullptr) WriteWords(writer, table->VerbNotSlips()); else WriteWords(writer, none);
  writer.Key("verb_lemmas");
  if (table != nullptr) WriteWords(writer, table->VerbLemmas()); else WriteWords(writer, none);
  writer.EndObject();
  // The length is the byte count of the UTF-8 text.
  return static_cast<std::int64_t>(writer.text().size());
}

// Guards sums NotSlips over the guarded rows only, while own is the guarded table's VerbNotSlips,
// or 0 with no table. The bare side adds only its time and size.
std::vector<std::string> Cost(std::span<const ToolTerms> guarded, const TermTable* guardedTable,
                              Duration withGuards, std::span<const ToolTerms> bare, const TermTable* bareTable,
                              Duration without) {
  std::int64_t guards = 0;
  for (const ToolTerms& row : guarded) guards += static_cast<std::int64_t>(row.NotSlips.size());
  const std::int64_t own = guardedTable != nullptr ? static_cast<std::int64_t>(guardedTable->VerbNotSlips().size()) : 0;
  return {
      Labelled("table cost", Grouped(Milliseconds(withGuards)) + " ms and " + Grouped(SizeOf(guarded, guardedTable)) +
                                 " bytes with the lexicon's guards, " + Grouped(Milliseconds(without)) + " ms and " +
                                 Grouped(SizeOf(bare, bareTable)) + " bytes without"),
      Labelled("guards", Grouped(guards) + " English words across the tools, " + Grouped(own) +
                             " for the table's own verbs and words run together"),
  };
}

}  // namespace

// For example, -1234567 becomes "-1,234,567".
std::string Grouped(std::int64_t count) {
  const bool negative = count < 0;
  // Digits of the magnitude, safe for the smallest 64-bit value too.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit whenever the count of digits left is a multiple of three. For
    // "1234567" that happens at i=1 (6 left) and i=4 (3 left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The sign is added after grouping, so no comma can follow the minus.
  return negative ? "-" + out : out;
}

std::int64_t Milliseconds(Duration duration) {
  // Duration already counts milliseconds as a double, so count() is the value wanted.
  const double ms = duration.count();
  if (std::isnan(ms)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  // Infinity is caught here too, since +inf compares at or above the limit and -inf at or below
  // its negative.
  if (ms >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (ms <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  // The cast cuts toward zero, so 12.9 gives 12 and -0.5 gives 0.
  return static_cast<std::int64_t>(ms);
}

std::vector<std::string> RenderLadder(const LadderReport* ladder) {
  if (ladder == nullptr) throw Error(ErrorKind::kArgument, "ladder: the ladder report is missing");
  std::vector<std::string> lines = {"  the vocabulary ladder  :"};
  for (const RungReport& rung : ladder->Rungs) {
    // A holding rung shows score over probes; a tying rung shows how many colliding pairs it has.
    const std::string status = rung.Holds ? "holds, " + std::to_string(rung.Score) + "/" +
                                                std::to_string(rung.Probes) + " probe(s) resolve to their label"
                                          : "TIES " + std::to_string(rung.Collisions.size()) + " pair(s)";
    std::string terms = std::to_string(rung.Terms);
    // The count is right-aligned to five characters, so 42 becomes "   42".
    if (terms.size() < kTermsWidth) terms.insert(0, kTermsWidth - terms.size(), ' ');
    // The chosen rung is marked by matching its name against Chosen. Each collision line follows
    // the rung it belongs to.
    lines.push_back("    " + rung.Rung + "  " + terms + " term(s)  " + status +
                    (rung.Rung == ladder->Chosen ? " <- chosen" : ""));
    for (const Collision& collision : rung.Collisions) {
      lines.push_back("          " + collision.Agent + " cannot tell " + collision.First + " from " +
                      collision.Second + " (" + Joined(collision.SharedTerms, " ") + ")");
    }
  }
  if (ladder->LexiconWasAbsent) {
    lines.emplace_back(
        "  NOTE: no lexicon was found, so the walk stopped at L1. L2 and above draw derivational forms and synonyms "
        "from it and without one they admit exactly what L1 admits, which would put a higher rung's name on L1's "
        "table.");
  }
  if (ladder->TitlesWereNeeded) {
    lines.emplace_back(
        "  NOTE: the search reached L4, where the table carries the words the titles use. A score taken here "
        "measures whether the catalogue distinguishes its own tools rather than whether a wording reaches the right "
        "one.");
  }
  return lines;
}

std::vector<std::string> RenderSlips(const std::vector<SlipAudit>* audits) {
  if (audits == nullptr) throw Error(ErrorKind::kArgument, "audits: the slip audits are missing");
  std::vector<std::string> lines;
  for (const SlipAudit& audit : *audits) {
    std::string label = "slips";
    if (!audit.Agents.empty()) {
      const std::string list = Joined(audit.Agents, ", ");
      // An agent list already starting with "(" is appended after a space; any other list is
      // wrapped in parentheses, so {"a","b"} gives "slips (a, b)". No agents gives the bare
      // "slips".
      label += list.starts_with("(") ? " " + list : " (" + list + ")";
    }
    lines.push_back(Labelled(label, Grouped(audit.Terms) + " terms, " + Grouped(audit.Verbs) + " verbs, " +
                                        Grouped(audit.Strings) + " slip strings, " + Grouped(audit.Read) +
                                        " read, " + Grouped(audit.Ambiguous) + " refused as ambiguous, " +
                                        Grouped(audit.English) + " refused as English"));
    lines.push_back("    two slips: " + Grouped(audit.TwoSlipEnglish) +
                    " forms of English two slips from a long term, every one left as typed");
    lines.push_back("    spacing: " + Grouped(audit.Joined) + " run together, " + Grouped(audit.JoinedRead) +
                    " read; " + Grouped(audit.Split) + " typed apart, " + Grouped(audit.SplitRead) + " read");
    lines.push_back("    slip-blind: " + (audit.SlipBlind.empty() ? std::string("none") : Joined(audit.SlipBlind, ", ")));
    // Each broken finding gets a line of its own after the audit's fixed lines.
    for (const std::string& broken : audit.Broken) lines.push_back("    SLIP AUDIT BROKEN: " + broken);
  }
  return lines;
}

std::vector<std::string> RenderTableCost(const TermTable* guarded, Duration withGuards, const TermTable* bare,
                                         Duration without) {
  // The guarded table is checked first, so with both null the error names "guarded".
  if (guarded == nullptr) throw Error(ErrorKind::kArgument, "guarded: the guarded table is missing");
  if (bare == nullptr) throw Error(ErrorKind::kArgument, "bare: the bare table is missing");
  const std::span<const ToolTerms> guardedRows(guarded->begin(), guarded->end());
  const std::span<const ToolTerms> bareRows(bare->begin(), bare->end());
  return Cost(guardedRows, guarded, withGuards, bareRows, bare, without);
}

// Passing null tables to Cost makes the verbs, lemmas and table guards empty and the own-guard
// count 0.
std::vector<std::string> RenderTableCost(const std::vector<ToolTerms>* guarded, Duration withGuards,
                                         const std::vector<ToolTerms>* bare, Duration without) {
  if (guarded == nullptr) throw Error(ErrorKind::kArgument, "guarded: the guarded table is missing");
  if (bare == nullptr) throw Error(ErrorKind::kArgument, "bare: the bare table is missing");
  return Cost(*guarded, nullptr, withGuards, *bare, nullptr, without);
}

}  // namespace Verbs
}  // namespace kiv
