// The host's term and phrase tables: tab-separated text read into rows.
#include <array>
#include <string>
#include <vector>

#include "plan/support/errors.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

// The order in which TabRows looks for columns in the header, so the first one absent here is the
// one the error names.
constexpr std::array<std::string_view, 4> kTermColumns{"kind", "from", "to", "agent"};
constexpr std::array<std::string_view, 4> kPhraseColumns{"kind", "phrase", "canonical",
                                                         "agent"};
// The vocabulary file version that the vocabulary reader reads.
constexpr int kVocabularyVersion = 1;

// Dropped before the header is read, so that the header's first cell can still match "kind"
// exactly.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// ASCII blanks only: a line of U+00A0 or U+3000 is not skipped, and cells keep such characters at
// their ends.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Always gives at least one piece, empty pieces kept: "a\t\tb" gives "a", "", "b"; "" gives one
// empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// One object per row, holding only that row's columns; rows keep line order, so row n here is what
// an error at "/terms/<n>" points to.
void WriteRows(JsonWriter& writer, std::string_view key,
               const std::vector<HostVocabulary::TabRow>& rows) {
  writer.Key(key).BeginArray();
  for (const HostVocabulary::TabRow& row : rows) {
    writer.BeginObject();
    for (const auto& [column, value] : row) writer.Key(column).String(value);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace

std::vector<HostVocabulary::TabRow> HostVocabulary::TabRows(
    std::optional<std::string_view> text, std::string_view name,
    std::span<const std::string_view> columns) {
  std::vector<TabRow> rows;
  if (!text || text->empty()) return rows;
  std::string_view body = *text;
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  // Every carriage return is removed, including one inside a cell, not only those that end a line.
  std::string lines;
  lines.reserve(body.size());
  for (char c : body) {
    if (c != '\r') lines.push_back(c);
  }

  bool have_header = false;
  // positions[c] is the index of columns[c] among the header's cells.
  std::vector<std::size_t> positions(columns.size());
  for (std::string_view line : Split(lines, '\n')) {
    if (TrimBlanks(line).empty()) continue;
    const std::vector<std::string_view> cells = Split(line, '\t');
    if (!have_header) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // If the header repeats a column, its first cell wins.
        std::size_t at = 0;
        while (at < cells.size() && TrimBlanks(cells[at]) != columns[c]) ++at;
        if (at == cells.size()) {
          throw Error(ErrorKind::kFormat, std::string(name) + ": the header has no '" +
                                              std::string(columns[c]) + "' column");
        }
        positions[c] = at;
      }
      have_header = true;
      continue;
    }
    TabRow row;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // A row shorter than the header simply has no value for the columns beyond its end.
      if (positions[c] >= cells.size()) continue;
      const std::string_view value = TrimBlanks(cells[positions[c]]);
      if (!value.empty()) row.insert_or_assign(std::string(columns[c]), std::string(value));
    }
    // A data line with no values still gives an empty row, so numbering follows the data lines.
    rows.push_back(std::move(row));
  }
  return rows;
}

std::unique_ptr<HostVocabulary> HostVocabulary::Parse(std::optional<std::string_view> terms,
                                                      std::optional<std::string_view> phrases) {
  const std::vector<TabRow> term_rows = TabRows(terms, "lexicon", kTermColumns);
  const std::vector<TabRow> phrase_rows = TabRows(phrases, "phrase table", kPhraseColumns);
  JsonWriter writer;
  writer.BeginObject();
  // Keys go out as "phrases", "terms", "version", which is their ordinal order.
  WriteRows(writer, "phrases", phrase_rows);
  WriteRows(writer, "terms", term_rows);
  writer.Key("version").Int(kVocabularyVersion);
  writer.EndObject();
  // The built text goes through the JSON Parse, which merges it over the built-in default and
  // validates it.
  return Parse(std::optional<std::string_view>(writer.text()));
}

}  // namespace kiv
