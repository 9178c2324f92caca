// Progress of a long run, told to its caller while it works. The library
// only counts: a run calls the caller's function with the stage it is in
// and a count done of that stage's total, and writes nothing itself (the
// toolkit prints the lines). A run tells each stage when it begins (0 done)
// and when it ends (the total done), and between the two at its natural
// steps (an item judged, a chunk of input read): a caller that prints
// limits its own rate; one that does not listen costs nothing, every call
// being a test of an empty function.
//
// Threads: a ProgressMeter may be stepped from several threads at once. It
// calls the function from whichever thread stepped it, but never two calls
// at once, and within a stage the count told never falls; a step that finds
// another thread telling goes on without telling (the next step, or the
// stage's end, tells its count). Begin and End belong to the thread that
// runs the stage, while no other thread steps. The function must not call
// back into the run, and must return quickly: a worker waits for nothing
// but its own call.
//
// Errors: an exception from the function reaches the run's caller as the
// run's failure.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kiv {

// One step told.
struct ProgressStep {
  // The stage: a short fixed phrase in lower case ("scoring candidates").
  std::string_view Stage;
  std::uint64_t Done = 0;
  // The stage's size; 0 where it is not known before the stage ends.
  std::uint64_t Total = 0;
  // For a stage whose rate varies too much for its count to tell the time
  // left: what it has given so far ("3 row(s) taken"), empty for the
  // others; and the seconds since the stage began.
  std::string_view Detail;
  double Seconds = 0;
};

// Receives the steps; empty means nobody listens.
using ProgressFunction = std::function<void(const ProgressStep&)>;

class ProgressMeter {
 public:
  // A meter telling `function`, which must outlive it.
  explicit ProgressMeter(const ProgressFunction& function) : function_(function) {}
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Whether anyone listens.
  bool On() const { return static_cast<bool>(function_); }
  // Begins a stage of `total` steps and tells 0 done, with `detail` (see
  // ProgressStep) told beside each count.
  void Begin(std::string_view stage, std::uint64_t total, std::string detail = {});
  // Replaces the stage's detail, told from the next step on. Like Begin,
  // while no other thread steps.
  void Detail(std::string detail);
  // Adds `count` to the count done.
  void Step(std::uint64_t count = 1);
  // Raises the count done to `done`, where a stage's steps are positions
  // rather than items; a lower position changes nothing.
  void Reach(std::uint64_t done);
  // Ends the stage: tells the total done (the count reached where the
  // total was not known), unless the last step told it already.
  void End();

 private:
  void Tell();

  const ProgressFunction& function_;
  // The step telling `done`, the detail marked told.
  ProgressStep StepOf(std::uint64_t done);

  std::string_view stage_;
  std::uint64_t total_ = 0;
  std::string detail_;
  bool detail_told_ = true;
  std::chrono::steady_clock::time_point began_{};
  std::atomic<std::uint64_t> done_{0};
  // Held while the function runs; `told_` is the count last told.
  std::mutex telling_;
  std::uint64_t told_ = 0;
};

}  // namespace kiv
