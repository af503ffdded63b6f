// Threads of the host that recognise the text of page images (OCR) while
// the host's own thread goes on: whole pages in parallel, each thread with
// its own recognition engine, kept for its next page in the same languages
// (starting an engine costs about a tenth of a second; a page about a
// second).
//
// A job is made on the host's thread with its raster (made with page space,
// so that the words land where the page shows them), posted, and waited for
// on that thread, which then destroys it. The page is drawn at the raster's
// resolution in 8-bit gray. The destructor lets queued jobs run, then ends
// the threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/render/JobThreads.h"
#include "app/render/MuPdfPages.h"
#include "host/PageDrawing.h"

namespace tessarin::app {

class PageRecognizers {
 public:
  struct Job {
    std::unique_ptr<MuPdfPages::Raster> raster;
    double dpi = 0;
    std::string languages;  // "eng+deu"
    // The result once done: see host::ViewTable::FinishRecognition.
    std::vector<host::Word> words;
    bool ok = false;
    std::string error;

   private:
    template <class, class>
    friend class JobThreads;
    bool done = false;
  };

  // Empty when every language of languages has its data installed;
  // otherwise the message that names the package to install. Names other
  // than letters, digits and '_' are refused.
  static std::string Unavailable(const std::string& languages);

  // Raises std::system_error when no thread can be started.
  explicit PageRecognizers(int threads);
  ~PageRecognizers();

  // The job stays the caller's; it must outlive its Wait.
  void Post(Job& job) { threads_.Post(job); }
  void Wait(Job& job) { threads_.Wait(job); }

 private:
  class Engine;
  static void Recognize(Job& job, Engine& engine) noexcept;

  JobThreads<Job, Engine> threads_;
};

}  // namespace tessarin::app
