/*
 * Runs one page job on a worker thread and reports the result through job.ok and job.error. A TIFF
 * job opens the thread's writer at the job's path, adds the raster's single page with rows drawn
 * on demand, and closes the writer. A text job reads the raster's text and writes it through
 * WriteText. When a TIFF job fails, the writer's Discard is called.
 */
#include "app/convert/TiffPageWorkers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/services/WrittenFiles.h"
#include "util/DeferInterrupts.h"

namespace tessarin::app {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Line ends as LF or CR LF.
std::string WithLineEnds(const std::string& text, bool crlf) {
  // With crlf false the text is returned unchanged; with crlf true "a\nb" becomes "a\r\nb".
  if (!crlf) return text;
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

}  // namespace

void TiffPageWorkers::Write(Job& job, TiffG4Writer& writer) noexcept {
  job.error.clear();
  if (job.output != Output::Tiff) {
    RunJobBody(job, [&job] {
      std::string text;
      return job.raster->ReadText(text, job.error) &&
             WriteText(job.path, text, job.output == Output::Text, job.error);
    });
    return;
  }
  RunJobBody(job, [&job, &writer] {
    const MuPdfPages::Raster& raster = *job.raster;
    const TiffG4Writer::RowSource rows = [&raster](int first, int count, std::uint8_t* pixels, std::string& error) {
      return raster.DrawRows(first, count, pixels, error);
    };
    return writer.Open(job.path, job.error) &&
           writer.AddPage(raster.Width(), raster.Height(), job.dpi, rows, 0, 1, job.error) && writer.Close(job.error);
  });
  if (!job.ok) writer.Discard();
}

bool TiffPageWorkers::WriteText(const std::string& path, const std::string& pagesText, bool windowsStyle,
                                std::string& error) {
  // Output::Text takes the Windows style: a fixed three-byte prefix and CR LF line ends. PlainText
  // keeps the text as given.
  const std::string text = (windowsStyle ? "\xEF\xBB\xBF" : "") + WithLineEnds(pagesText, windowsStyle);
  const DeferInterrupts whole;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  int failure = file ? 0 : errno;
  if (file && std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) failure = errno;
  // The close writes out what stdio still holds: its result counts too.
  if (file && std::fclose(file.release()) != 0 && !failure) failure = errno;
  if (failure) {
    error = "Cannot write " + path + ": " + std::strerror(failure) + ".";
    // A failed write removes the partial file, so the caller is left with no file.
    std::remove(path.c_str());
  } else {
    WrittenFiles::Process().Note(path);
  }
  return !failure;
}

}  // namespace tessarin::app
