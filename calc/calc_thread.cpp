#include "calc/calc_thread.h"

namespace lp {
namespace {

// How long one wait for the PC lasts before the thread looks at its jobs again.
constexpr auto kServeSlice = std::chrono::milliseconds(20);

}  // namespace

void CalcThread::Start() {
  if (running()) return;
  cancel_ = false;
  calc_.set_cancel(&cancel_);
  thread_ = std::thread([this] { Run(); });
}

void CalcThread::Stop() {
  if (running()) {
    cancel_ = true;
    thread_.join();
    calc_.set_cancel(nullptr);
    calc_.Release();
  }
  std::lock_guard lock(mutex_);
  for (auto& p : jobs_) p.done.set_value(Outcome::Failed("the calculator stopped"));
  jobs_.clear();
}

std::future<Outcome> CalcThread::Post(Job job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back({std::move(job), {}});
  return jobs_.back().done.get_future();
}

void CalcThread::Run() {
  while (!cancel_) {
    for (;;) {
      Pending p;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) break;
        p = std::move(jobs_.front());
        jobs_.pop_front();
      }
      p.done.set_value(p.job(calc_));
    }
    const Outcome o = calc_.ServeOne(kServeSlice);
    if (!o.idle && !cancel_ && on_served_) on_served_(o);
  }
}

}  // namespace lp
