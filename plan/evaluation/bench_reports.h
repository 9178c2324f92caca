// The benchmark's two report documents: indented JSON for machines and
// Markdown for people, from the same scored configurations and bars.
//
// All outside text in the Markdown report (names, ids, models, reasons,
// currency) passes through one escaping step, MarkdownText: line breaks
// become spaces, "<", ">" and "&" become entities, characters that could
// open markup are backslash-escaped and, in table cells, "|" becomes "/".
// Plain names and ids (letters, digits, "_", "-", ".", "/") are unchanged.
//
// Errors: Scored::Of of a key missing from a group member raises
// kInvalidOperation. Rendering changes nothing it reads; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/bench_figures.h"

namespace kiv::Bench {

struct ReportInputs {
  std::string_view Date;
  const Corpus& corpus;
  const Prices& prices;
  const std::vector<Scored>& scored;
  const std::vector<BenchBar>& bars;
  const std::vector<std::string>& absent;
};

std::string RenderJson(const ReportInputs& inputs);
std::string RenderMarkdown(const ReportInputs& inputs);

// Every carriage return and line feed pair as a single line feed.
std::string Lf(std::string_view text);
// Outside text made safe for Markdown; `cell` also turns "|" into "/".
std::string MarkdownText(std::string_view text, bool cell);
// The text as an inline code span, fenced so that its backticks stay inside.
std::string CodeSpan(std::string_view text);

}  // namespace kiv::Bench
