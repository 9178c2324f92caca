// Small term tables for the turn planner's tests: one row per tool written
// as "name|does|to|needs|describes" with comma-separated lists, every term
// admitted at L0 (a table at L1 of tools with plain names looks like this).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/term_table.h"

namespace kiv::planner_test {

// Empty pieces are dropped, so "a,,b" gives two pieces and an empty field gives none.
inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, separator))
    if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

inline ToolTerms Row(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '|')) fields.push_back(field);
  // Pads missing trailing fields with empty ones, so short lines still yield five fields; fields
  // past the fifth are dropped.
  fields.resize(5);
  ToolTerms row;
  row.Name = fields[0];
  row.Does = Split(fields[1], ',');
  row.To = Split(fields[2], ',');
  row.Needs = Split(fields[3], ',');
  row.Describes = Split(fields[4], ',');
  // Does, To and Describes are sorted by byte order, while Needs keeps its written order. Every
  // Does and To term is admitted at Rung::L0, and the whole To list forms a single part.
  std::sort(row.Does.begin(), row.Does.end(), OrdinalLess{});
  std::sort(row.To.begin(), row.To.end(), OrdinalLess{});
  std::sort(row.Describes.begin(), row.Describes.end(), OrdinalLess{});
  for (const std::string& term : row.Does) row.DoesAt[term] = Rung::L0;
  for (const std::string& term : row.To) row.ToAt[term] = Rung::L0;
  row.ToParts.push_back(row.To);
  return row;
}

inline TermTable Table(std::initializer_list<const char*> lines) {
  std::vector<ToolTerms> rows;
  std::vector<std::string> verbs;
  for (const char* line : lines) {
    rows.push_back(Row(line));
    for (const std::string& verb : rows.back().Does) verbs.push_back(verb);
  }
  // std::unique removes only adjacent repeats, so the verbs are sorted first; a verb shared by two
  // rows then appears once.
  std::sort(verbs.begin(), verbs.end(), OrdinalLess{});
  verbs.erase(std::unique(verbs.begin(), verbs.end()), verbs.end());
  return TermTable(std::move(rows), verbs, std::vector<std::string>{});
}

inline std::vector<std::string> Names(const TermTable& table) {
  std::vector<std::string> names;
  // Collects tool names in the table's iteration order.
  for (const ToolTerms& row : table) names.push_back(row.Name);
  return names;
}

}  // namespace kiv::planner_test
