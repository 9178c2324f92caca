/*
 * Turns one request's extracted model and options into a Planner: the options are validated first,
 * then the catalogue is built from the model's tools and agents, then the term table over that
 * catalogue at the named rung, then the write and irreversible tool sets from the tools'
 * destructive and read-only marks.
 */
#include "plan/entry/planner.h"

#include <array>

#include "plan/catalogue/catalogue_of.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

// Both "model" and "ask" set UnreadToModel in the constructor; only "run" turns Compute on.
constexpr std::array<std::string_view, 3> kUnreadWords = {"refuse", "model", "ask"};
constexpr std::array<std::string_view, 2> kComputeWords = {"run", "off"};

template <std::size_t N>
bool OneOf(std::string_view value, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words)
    if (value == word) return true;
  return false;
}

// The options are checked before anything is built, so a bad one is
// reported whatever else the request holds.
Rung CheckedRung(std::string_view rung, std::string_view unread, std::string_view compute) {
  if (!OneOf(unread, kUnreadWords))
    throw Error(ErrorKind::kArgument,
                Concat({"unread is refuse, model or ask, not '", unread, "'"}));
  if (!OneOf(compute, kComputeWords))
    throw Error(ErrorKind::kArgument, Concat({"compute is run or off, not '", compute, "'"}));
  const std::optional<Rung> named = RungNamed(rung);
  if (!named) throw Error(ErrorKind::kArgument, Concat({"'", rung, "' is not a rung"}));
  return *named;
}

kiv::Catalogue CatalogueFrom(const ExtractedModel& document) {
  return Extractor::CatalogueOf(document.Tools, document.Agents, document.CommonTools,
                                "/catalogue");
}

}  // namespace

// The comma operator runs CheckedRung before the catalogue is built, so a bad option throws before
// any catalogue work; once it has passed, *RungNamed(rung) in the Table initialiser cannot be
// empty. Table takes &Catalogue, which is already built because Catalogue is declared first in the
// class.
Planner::Planner(const ExtractedModel& document, const HostVocabulary& host,
                 const Lexicon& lexicon, std::string_view rung, std::string_view unread,
                 std::string_view compute, const std::vector<std::string>& compensable,
                 std::size_t most_row_bytes)
    : Catalogue((CheckedRung(rung, unread, compute), CatalogueFrom(document))),
      Table(Vocabulary::TermsAt(&Catalogue, *RungNamed(rung), &lexicon, &host, most_row_bytes)),
      Host(host),
      Writes(WritesOf(document)),
      Compensable(compensable.begin(), compensable.end()),
      UnreadToModel(unread == "model" || unread == "ask"),
      Compute(compute == "run") {
  // A tool with no name, or whose Destructive mark is absent or false, stays out of Irreversible.
  if (document.Tools)
    for (const ToolRecord& tool : *document.Tools)
      if (tool.Name && tool.Destructive == true) Irreversible.insert(*tool.Name);
}

OrdinalSet Planner::WritesOf(const ExtractedModel& document) {
  const bool not_read_only_writes =
      document.ConsentPredicate == ExtractedModel::kDestructiveOrNotReadOnly;
  OrdinalSet writes;
  if (!document.Tools) return writes;
  for (const ToolRecord& tool : *document.Tools) {
    if (!tool.Name) continue;
    // Under the consent predicate a tool whose ReadOnly mark is absent counts as a write, not only
    // one marked false; a destructive tool is a write even when it is also marked read-only.
    if (tool.Destructive == true || (not_read_only_writes && tool.ReadOnly != true))
      writes.insert(*tool.Name);
  }
  return writes;
}

}  // namespace kiv
