// Term-table rows written as one line each, for the reading tests:
//   name|does|to|needs|parts|describes|rungs
// Lists are comma-separated; parts are object-part groups separated by ";"
// ("invoice;line" is two parts); rungs give object terms above L0
// ("invoice=L2"). Does and To are sorted as the ladder sorts them.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/term_table.h"

namespace kiv::testing_support {

inline std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, separator)) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

inline ToolTerms RowOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '|')) fields.push_back(field);
  fields.resize(7);
  ToolTerms row;
  row.Name = fields[0];
  row.Does = SplitAt(fields[1], ',');
  row.To = SplitAt(fields[2], ',');
  row.Needs = SplitAt(fields[3], ',');
  for (const std::string& part : SplitAt(fields[4], ';')) row.ToParts.push_back(SplitAt(part, ','));
  row.Describes = SplitAt(fields[5], ',');
  for (const std::string& rung : SplitAt(fields[6], ',')) {
    const auto equals = rung.find('=');
    row.ToAt[rung.substr(0, equals)] = *RungNamed(rung.substr(equals + 1));
  }
  std::sort(row.Does.begin(), row.Does.end(), OrdinalLess{});
  std::sort(row.To.begin(), row.To.end(), OrdinalLess{});
  return row;
}

inline std::vector<ToolTerms> RowsOf(std::initializer_list<const char*> lines) {
  std::vector<ToolTerms> rows;
  for (const char* line : lines) rows.push_back(RowOf(line));
  return rows;
}

inline std::vector<std::string> NamesOf(const std::vector<ToolTerms>& rows) {
  std::vector<std::string> names;
  for (const ToolTerms& row : rows) names.push_back(row.Name);
  return names;
}

}  // namespace kiv::testing_support
