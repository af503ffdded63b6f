// Threads of the host that draw pages and write them as one-page TIFF files,
// or read their text into text files, while the host's own thread goes on
// with the next pages: whole pages in parallel, each on its raster's own
// context.
//
// A job is made on the host's thread (its raster too, which reads the
// document there), posted, and waited for on the host's thread, which then
// destroys it: the job's raster is released where it was made. Jobs run in
// the order posted, each on one thread; a thread keeps its TIFF writer and
// page buffer for its next job. The destructor lets queued jobs run, then
// ends the threads.
#pragma once

#include <memory>
#include <string>

#include "app/render/JobThreads.h"
#include "app/render/MuPdfPages.h"
#include "app/render/TiffG4Writer.h"

namespace tessarin::app {

class TiffPageWorkers {
 public:
  // How a job writes its page.
  enum class Output { Tiff, Text, PlainText };

  // One page to write at path: the result is in ok and error once done.
  struct Job {
    std::string path;
    std::unique_ptr<MuPdfPages::Raster> raster;
    Output output = Output::Tiff;
    double dpi = 0;
    bool ok = false;
    std::string error;

   private:
    template <class, class>
    friend class JobThreads;
    bool done = false;
  };

  // Raises std::system_error when no thread can be started.
  explicit TiffPageWorkers(int threads) : threads_(threads, &TiffPageWorkers::Write) {}

  // The job stays the caller's; it must outlive its Wait.
  void Post(Job& job) { threads_.Post(job); }
  void Wait(Job& job) { threads_.Wait(job); }

  // Writes the job's page with writer on the calling thread; a failure
  // leaves no file and its reason in job.error.
  static void Write(Job& job, TiffG4Writer& writer) noexcept;
  // Writes text to path as the text converters do (see FromPdfConverters):
  // false with the reason in error, and no file, when it cannot.
  static bool WriteText(const std::string& path, const std::string& text, bool windowsStyle, std::string& error);

 private:
  JobThreads<Job, TiffG4Writer> threads_;
};

}  // namespace tessarin::app
