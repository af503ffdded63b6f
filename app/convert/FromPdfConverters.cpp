/*
 * Writes a PDF document's pages as a Group 4 TIFF or as text. Convert takes a snapshot through the
 * replaceable snapper and hands it to WriteTiff, which uses the kept TiffG4Writer, or to
 * WriteText. Start wraps a conversion in a heap Job that goes to the host as an opaque handle. A
 * one-page document's raster is posted to a worker pool made on first need, or is written at once
 * when no thread can be started; any other case runs Convert within Start. Each handle from Start
 * is given back to Finish, which reclaims the Job, waits for it if it was posted, and reports its
 * result.
 */
#include "app/convert/FromPdfConverters.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "app/render/TiffG4Writer.h"

namespace tessarin::app {

std::vector<host::ConverterInfo> FromPdfConverters::Enumerate() const {
  // The two text converters share the "txt" extension and differ only in the flag Convert passes
  // to WriteText.
  return {{kTiff, {"tif", "tiff"}}, {kText, {"txt"}}, {kPlainText, {"txt"}}};
}

bool FromPdfConverters::Convert(const std::string& uniqueName, host::PDDoc doc, const std::string& path) {
  // Cleared first so that LastError is empty after a success.
  lastError_.clear();
  const bool tiff = uniqueName == kTiff;
  // An unknown name returns before the removal below, so a file already at path is left as it was.
  if (!tiff && uniqueName != kText && uniqueName != kPlainText) {
    lastError_ = "There is no converter " + uniqueName + ".";
    return false;
  }
  try {
    std::shared_ptr<MuPdfPages::Snapshot> snapshot = snap_(doc);
    // The flag is true for kText and false for kPlainText.
    return tiff ? WriteTiff(snapshot, path) : WriteText(*snapshot, path, uniqueName == kText);
  } catch (const host::HostError& error) {
    lastError_ = error.what();
  } catch (const std::bad_alloc&) {
    lastError_ = "Out of memory.";
  }
  // Only thrown errors reach this line; a writer's false answer returns from the try block
  // directly.
  std::remove(path.c_str());
  return false;
}

host::FromPDFConversion FromPdfConverters::Start(const std::string& uniqueName, host::PDDoc doc,
                                                 const std::string& path) {
  // The Job is owned by the caller through the returned handle until Finish takes it back.
  auto job = std::make_unique<TiffPageWorkers::Job>();
  job->path = path;
  job->dpi = kTiffDpi;
  if (uniqueName == kText) job->output = TiffPageWorkers::Output::Text;
  if (uniqueName == kPlainText) job->output = TiffPageWorkers::Output::PlainText;
  // An unknown name gets no raster and falls through to Convert, which records the error in the
  // Job.
  if (uniqueName == kTiff || uniqueName == kText || uniqueName == kPlainText) job->raster = OnlyPageRaster(doc);
  // noWorkers_ stops further attempts once creating the pool has thrown.
  if (job->raster && !workers_ && !noWorkers_) {
    try {
      // Between 1 and 4 threads: an unknown core count of 0 gives 1, and 8 cores give 4.
      workers_ =
          std::make_unique<TiffPageWorkers>(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    } catch (const std::system_error&) {
      noWorkers_ = true;
    }
  }
  if (job->raster && workers_) {
    workers_->Post(*job);
  } else if (job->raster) {
    // With no pool, the page is written here with tiff_ and its raster freed, so Finish has
    // nothing to wait for.
    TiffPageWorkers::Write(*job, tiff_);
    job->raster.reset();
  } else {
    // This covers documents with several pages, no pages, or none readable; Convert's text is
    // copied so Finish can report it.
    job->ok = Convert(uniqueName, doc, path);
    job->error = lastError_;
  }
  return reinterpret_cast<host::FromPDFConversion>(job.release());
}

bool FromPdfConverters::Finish(host::FromPDFConversion conversion, std::string& failure) {
  // Ownership returns to a unique_ptr, so the Job is freed on every return, including a null
  // handle.
  const std::unique_ptr<TiffPageWorkers::Job> job(reinterpret_cast<TiffPageWorkers::Job*>(conversion));
  failure.clear();
  if (!job) return false;
  // Only a posted job still holds its raster here, because the inline paths have reset it or never
  // had one.
  if (job->raster && workers_) workers_->Wait(*job);
  // Released on this thread, which made it.
  job->raster.reset();
  if (!job->ok) failure = job->error;
  return job->ok;
}

std::unique_ptr<MuPdfPages::Raster> FromPdfConverters::OnlyPageRaster(host::PDDoc doc) {
  // Errors are swallowed because Convert reads the document again and reports them itself.
  try {
    std::shared_ptr<MuPdfPages::Snapshot> snapshot = snap_(doc);
    // Exactly one page is needed: a document with no pages also gets null, so Convert reports "no
    // pages".
    if (MuPdfPages::PageCount(*snapshot) == 1) return MuPdfPages::RasterOf(snapshot, 0, kTiffDpi);
  } catch (const host::HostError&) {
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

bool FromPdfConverters::WriteTiff(const std::shared_ptr<MuPdfPages::Snapshot>& snapshot, const std::string& path) {
  const int count = MuPdfPages::PageCount(*snapshot);
  if (count < 1) {
    lastError_ = "The document has no pages.";
    return false;
  }
  // On failure, Open has already filled lastError_.
  if (!tiff_.Open(path, lastError_)) return false;
  // Discard runs on every way out of this function, including exceptions from RasterOf or AddPage.
  struct DiscardUnlessClosed {
    TiffG4Writer& writer;
    ~DiscardUnlessClosed() { writer.Discard(); }
  } guard{tiff_};
  for (int page = 0; page < count; ++page) {
    const std::unique_ptr<MuPdfPages::Raster> raster = MuPdfPages::RasterOf(snapshot, page, kTiffDpi);
    // The lambda refers to this iteration's raster, which lives only until the next page.
    const TiffG4Writer::RowSource rows = [&raster](int first, int rowCount, std::uint8_t* pixels, std::string& error) {
      return raster->DrawRows(first, rowCount, pixels, error);
    };
    if (!tiff_.AddPage(raster->Width(), raster->Height(), kTiffDpi, rows, page, count, lastError_)) return false;
  }
  return tiff_.Close(lastError_);
}

bool FromPdfConverters::WriteText(MuPdfPages::Snapshot& snapshot, const std::string& path, bool windowsStyle) {
  const int count = MuPdfPages::PageCount(snapshot);
  std::string text;
  for (int page = 0; page < count; ++page) {
    // Pages are separated by a form feed and none follows the last page, so three pages give two
    // '\f'.
    if (page > 0) text += '\f';
    text += MuPdfPages::Text(snapshot, page);
  }
  // The whole text is built in memory and written once.
  return TiffPageWorkers::WriteText(path, text, windowsStyle, lastError_);
}

}  // namespace tessarin::app
