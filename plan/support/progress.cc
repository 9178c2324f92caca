#include "plan/support/progress.h"

#include <utility>

namespace kiv {

void ProgressMeter::Begin(std::string_view stage, std::uint64_t total, std::string detail) {
  if (!On()) return;
  const std::lock_guard<std::mutex> hold(telling_);
  stage_ = stage;
  total_ = total;
  detail_ = std::move(detail);
  began_ = std::chrono::steady_clock::now();
  done_.store(0, std::memory_order_relaxed);
  told_ = 0;
  function_(StepOf(0));
}

void ProgressMeter::Detail(std::string detail) {
  if (!On()) return;
  const std::lock_guard<std::mutex> hold(telling_);
  detail_ = std::move(detail);
  detail_told_ = false;
}

ProgressStep ProgressMeter::StepOf(std::uint64_t done) {
  detail_told_ = true;
  ProgressStep step;
  step.Stage = stage_;
  step.Done = done;
  step.Total = total_;
  step.Detail = detail_;
  step.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
  return step;
}

void ProgressMeter::Step(std::uint64_t count) {
  if (!On()) return;
  done_.fetch_add(count, std::memory_order_relaxed);
  Tell();
}

void ProgressMeter::Reach(std::uint64_t done) {
  if (!On()) return;
  std::uint64_t was = done_.load(std::memory_order_relaxed);
  while (was < done && !done_.compare_exchange_weak(was, done, std::memory_order_relaxed)) {
  }
  Tell();
}

void ProgressMeter::End() {
  if (!On()) return;
  const std::lock_guard<std::mutex> hold(telling_);
  const std::uint64_t done = total_ != 0 ? total_ : done_.load(std::memory_order_relaxed);
  done_.store(done, std::memory_order_relaxed);
  // A last step that told the total (and the detail as it is) already ended
  // the stage.
  if (done == told_ && detail_told_) return;
  told_ = done;
  function_(StepOf(done));
}

void ProgressMeter::Tell() {
  // A thread that finds another telling goes on: its count is told by a
  // later step or by End.
  std::unique_lock<std::mutex> hold(telling_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  const std::uint64_t done = done_.load(std::memory_order_relaxed);
  if (done <= told_) return;
  told_ = done;
  function_(StepOf(done));
}

}  // namespace kiv
