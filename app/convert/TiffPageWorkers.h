// Threads of the host that draw pages and write them as one-page TIFF files
// while the host's own thread goes on with the next pages: whole pages in
// parallel, each drawn on its raster's own context.
//
// A job is made on the host's thread (its raster too, which reads the
// document there), posted, and waited for on the host's thread, which then
// destroys it: the job's raster is released where it was made. Jobs run in
// the order posted, each on one thread; a thread keeps its TIFF writer and
// page buffer for its next job. The destructor lets queued jobs run, then
// ends the threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/render/MuPdfPages.h"
#include "app/render/TiffG4Writer.h"

namespace tessarin::app {

class TiffPageWorkers {
 public:
  // One page to write at path: the result is in ok and error once done.
  struct Job {
    std::string path;
    std::unique_ptr<MuPdfPages::Raster> raster;
    double dpi = 0;
    bool ok = false;
    std::string error;

   private:
    friend class TiffPageWorkers;
    bool done = false;  // guarded by the workers' mutex
  };

  // Raises std::system_error when no thread can be started.
  explicit TiffPageWorkers(int threads);
  ~TiffPageWorkers();
  TiffPageWorkers(const TiffPageWorkers&) = delete;
  TiffPageWorkers& operator=(const TiffPageWorkers&) = delete;

  // The job stays the caller's; it must outlive its Wait.
  void Post(Job& job);
  void Wait(Job& job);

  // Writes the job's page with writer on the calling thread; a failure
  // leaves no file and its reason in job.error.
  static void Write(Job& job, TiffG4Writer& writer) noexcept;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tessarin::app
