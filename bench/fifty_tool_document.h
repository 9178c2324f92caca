// The 50-tool office catalogue of the ladder's fixture as a catalogue
// document, every tool visible to the one agent "office"; benchmarks that
// go through the catalogue reader start from it.
#pragma once

#include <string>
#include <string_view>

#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv::bench_fixture {

inline void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;  // the fixture's texts hold no character that needs escaping
  out += '"';
}

inline void AppendWords(std::string& out, std::string_view blank_separated) {
  out += '[';
  bool first = true;
  std::size_t start = 0;
  while (start < blank_separated.size()) {
    std::size_t end = blank_separated.find(' ', start);
    if (end == std::string_view::npos) end = blank_separated.size();
    if (end > start) {
      if (!first) out += ',';
      first = false;
      AppendQuoted(out, blank_separated.substr(start, end - start));
    }
    start = end + 1;
  }
  out += ']';
}

// Tools as a catalogue document, one agent "office" seeing them all; each
// row has name, action, segments (blank-separated), title, description and
// required (blank-separated).
template <typename Rows>
std::string DocumentOf(const Rows& rows) {
  std::string tools;
  std::string names;
  for (const auto& row : rows) {
    if (!tools.empty()) tools += ',';
    tools += R"({"name":)";
    AppendQuoted(tools, row.name);
    tools += R"(,"action":)";
    AppendQuoted(tools, row.action);
    tools += R"(,"object_segments":)";
    AppendWords(tools, row.segments);
    tools += R"(,"title":)";
    AppendQuoted(tools, row.title);
    tools += R"(,"description":)";
    AppendQuoted(tools, row.description);
    tools += R"(,"required_params":)";
    AppendWords(tools, row.required);
    tools += '}';
    if (!names.empty()) names += ',';
    AppendQuoted(names, row.name);
  }
  return R"({"tools":[)" + tools + R"(],"agents":[{"name":"office","allowed_tools":[)" + names + "]}]}";
}

// The fixture's 50 tools as a catalogue document, one agent seeing them all.
inline std::string FiftyToolDocument() { return DocumentOf(kiv::testing_fixture::kFiftyTools); }

}  // namespace kiv::bench_fixture
