#ifdef KIV_HAVE_PLAN
#include "cli/progress_lines.h"

#include <unistd.h>

#include <cstdio>

#include "plan/support/json_writer.h"

namespace kiv_cli {
namespace {

// The least time between two lines of one stage.
constexpr std::chrono::milliseconds kLineEvery{1000};

}  // namespace

ProgressLines::ProgressLines(std::string_view verb, bool asked)
    : verb_(verb), on_(asked || isatty(STDERR_FILENO) == 1) {}

void ProgressLines::Say(std::string_view text) {
  if (!on_) return;
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(stderr, "kiv %s: %s\n", verb_.c_str(), kiv::ShownOnOneLine(std::string(text)).c_str());
  std::fflush(stderr);
}

kiv::ProgressFunction ProgressLines::Function() {
  if (!on_) return {};
  return [this](const kiv::ProgressStep& step) { Told(step); };
}

void ProgressLines::Told(const kiv::ProgressStep& step) {
  const auto now = std::chrono::steady_clock::now();
  const std::lock_guard<std::mutex> hold(lock_);
  // A stage's first and last lines are always written; the lines between,
  // at most one a second.
  const bool first = step.Stage != stage_ || step.Done == 0;
  const bool last = step.Total != 0 && step.Done >= step.Total;
  if (!first && !last && now - last_ < kLineEvery) return;
  stage_ = step.Stage;
  last_ = now;
  const unsigned long long done = step.Done;
  const unsigned long long total = step.Total;
  std::string line = "kiv " + verb_ + ": " + std::string(step.Stage) + ": " + std::to_string(done);
  if (total != 0) line += " of " + std::to_string(total) + " (" + std::to_string(done * 100 / total) + "%)";
  // A stage with a detail tells it and the whole seconds it has taken.
  if (!step.Detail.empty())
    line += "; " + std::string(step.Detail) + ", " + std::to_string(static_cast<long long>(step.Seconds)) + " s";
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace kiv_cli
#endif  // KIV_HAVE_PLAN
