// Threads that run posted jobs while the posting thread goes on: each job on
// one thread, in the order posted; each thread keeps a State of its own
// (page buffers, an engine) for its next job.
//
// Jobs stay the caller's: a job must outlive its Wait. Job has a member
// `bool done` for the threads (guarded by their mutex; friend JobThreads).
// The threads start with SIGINT and SIGTERM blocked, so those reach the
// job's own thread. The destructor lets queued jobs run, then ends the
// threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "util/DeferInterrupts.h"

namespace tessarin::app {

// Sets job.ok from body(); what body throws becomes the job's failure, since
// a job's work must not throw.
template <class Job, class Body>
void RunJobBody(Job& job, Body body) noexcept {
  try {
    job.ok = body();
  } catch (const std::bad_alloc&) {
    job.ok = false;
    job.error = "Out of memory.";
  } catch (const std::exception& failure) {
    job.ok = false;
    job.error = failure.what();
  }
}

template <class Job, class State>
class JobThreads {
 public:
  // Does the job; must not throw.
  using Work = void (*)(Job& job, State& state);

  // Raises std::system_error when no thread can be started; fewer threads
  // than asked for still do every job.
  JobThreads(int threads, Work work) : work_(work) {
    const DeferInterrupts mask;
    try {
      for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
    } catch (...) {
      if (threads_.empty()) throw;
    }
  }

  ~JobThreads() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    posted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  void Post(Job& job) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job.done = false;
      queue_.push_back(&job);
    }
    posted_.notify_one();
  }

  void Wait(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&job] { return job.done; });
  }

 private:
  void Run() {
    State state;
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = queue_.front();
        queue_.pop_front();
      }
      work_(*job, state);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
      }
      finished_.notify_all();
    }
  }

  Work work_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tessarin::app
