#pragma once
// A virtual calculator on a thread of its own: it serves the PC and, between two exchanges, runs
// the jobs other threads post (send a variable, list the memory, ...), so that only one exchange
// is ever on the cable at a time and only this thread touches the calculator while it runs.

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "calc/calculator.h"

namespace lp {

class CalcThread {
 public:
  using Job = std::function<Outcome(VirtualCalculator&)>;

  explicit CalcThread(VirtualCalculator& calc) : calc_(calc) {}
  ~CalcThread() { Stop(); }
  CalcThread(const CalcThread&) = delete;
  CalcThread& operator=(const CalcThread&) = delete;

  void Start();
  // Cancels the running wait or exchange, joins the thread and lets go of the lines. Jobs not yet
  // run end with a failed outcome.
  void Stop();
  bool running() const { return thread_.joinable(); }

  // Runs job on the calculator's thread before it next waits for the PC.
  std::future<Outcome> Post(Job job);
  // Called on the calculator's thread with the outcome of every exchange the PC started.
  void set_on_served(std::function<void(const Outcome&)> f) { on_served_ = std::move(f); }

 private:
  struct Pending {
    Job job;
    std::promise<Outcome> done;
  };
  void Run();

  VirtualCalculator& calc_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::deque<Pending> jobs_;
  std::function<void(const Outcome&)> on_served_;
  std::thread thread_;
};

}  // namespace lp
