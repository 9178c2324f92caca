// Progress lines on standard error, for the verbs that can run for minutes
// (`vocabulary mine` and `gate`, `bench fleet`, `lexicon`, `typo`): on when
// standard error is a terminal or --progress was given, off otherwise, so
// that a run into a file or a pipe writes exactly what it wrote before.
//
// A line is "kiv <verb>: <text>", written whole and at once (standard error
// is not buffered). What the verb read comes first (Say); then the library's
// steps (Function): every stage's beginning and end, and between the two at
// most one line a second, so that a stage stepped many thousand times a
// second costs a test of the clock per step and no output. A line that
// cannot be written (standard error a pipe whose reader stopped, a full
// disk) is dropped and the run goes on: the process ignores SIGPIPE
// (standard_streams.h), so such a write fails with EPIPE instead of ending
// the verb before it wrote its outputs.
//
// Threads: the library never calls the function twice at once, but calls
// it from its workers as well as the calling thread; the lines are written
// under a lock all the same, so that Say may come from any thread.
#ifndef KIV_CLI_PROGRESS_LINES_H
#define KIV_CLI_PROGRESS_LINES_H

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "plan/support/progress.h"

namespace kiv_cli {

class ProgressLines {
 public:
  // Lines for `verb` ("vocabulary mine"), on when `asked` or standard error
  // is a terminal.
  ProgressLines(std::string_view verb, bool asked);
  ProgressLines(const ProgressLines&) = delete;
  ProgressLines& operator=(const ProgressLines&) = delete;

  bool On() const { return on_; }
  // One line of its own when on.
  void Say(std::string_view text);
  // The function to hand the library: empty when off, so that the library
  // counts nothing. It refers to this object, which must outlive the run.
  kiv::ProgressFunction Function();

  // The --progress switch.
  static Flag Option(bool& asked) { return Switch("progress", asked); }

 private:
  void Told(const kiv::ProgressStep& step);

  std::string verb_;
  bool on_;
  std::mutex lock_;
  std::string stage_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kiv_cli

#endif  // KIV_CLI_PROGRESS_LINES_H
