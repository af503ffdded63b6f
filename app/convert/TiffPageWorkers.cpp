#include "app/convert/TiffPageWorkers.h"

#include <exception>
#include <new>

#include "util/DeferInterrupts.h"

namespace tessarin::app {

TiffPageWorkers::TiffPageWorkers(int threads) {
  // The workers start with SIGINT and SIGTERM blocked, so those reach the
  // job's own thread, which keeps them waiting while it writes a file.
  const DeferInterrupts mask;
  try {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  } catch (...) {
    if (threads_.empty()) throw;
    // Fewer threads than asked for still do every job.
  }
}

TiffPageWorkers::~TiffPageWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TiffPageWorkers::Post(Job& job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job.done = false;
    queue_.push_back(&job);
  }
  posted_.notify_one();
}

void TiffPageWorkers::Wait(Job& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&job] { return job.done; });
}

void TiffPageWorkers::Run() {
  TiffG4Writer writer;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = queue_.front();
      queue_.pop_front();
    }
    Write(*job, writer);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job->done = true;
    }
    finished_.notify_all();
  }
}

void TiffPageWorkers::Write(Job& job, TiffG4Writer& writer) noexcept {
  job.error.clear();
  try {
    const MuPdfPages::Raster& raster = *job.raster;
    const TiffG4Writer::RowSource rows = [&raster](int first, int count, std::uint8_t* pixels, std::string& error) {
      return raster.DrawRows(first, count, pixels, error);
    };
    job.ok = writer.Open(job.path, job.error) &&
             writer.AddPage(raster.Width(), raster.Height(), job.dpi, rows, 0, 1, job.error) && writer.Close(job.error);
  } catch (const std::bad_alloc&) {
    job.ok = false;
    job.error = "Out of memory.";
  } catch (const std::exception& failure) {
    job.ok = false;
    job.error = failure.what();
  }
  if (!job.ok) writer.Discard();
}

}  // namespace tessarin::app
