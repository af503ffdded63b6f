#include "app/convert/FromPdfConverters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "app/render/TiffG4Writer.h"
#include "util/DeferInterrupts.h"
#include "app/services/WrittenFiles.h"

namespace tessarin::app {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Line ends as LF or CR LF.
std::string WithLineEnds(const std::string& text, bool crlf) {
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

std::vector<host::ConverterInfo> FromPdfConverters::Enumerate() const {
  return {{kTiff, {"tif", "tiff"}}, {kText, {"txt"}}, {kPlainText, {"txt"}}};
}

bool FromPdfConverters::Convert(const std::string& uniqueName, host::PDDoc doc, const std::string& path) {
  lastError_.clear();
  const bool tiff = uniqueName == kTiff;
  if (!tiff && uniqueName != kText && uniqueName != kPlainText) {
    lastError_ = "There is no converter " + uniqueName + ".";
    return false;
  }
  try {
    std::shared_ptr<MuPdfPages::Snapshot> snapshot = pages_.Snap(doc);
    return tiff ? WriteTiff(snapshot, path) : WriteText(*snapshot, path, uniqueName == kText);
  } catch (const host::HostError& error) {
    lastError_ = error.what();
  } catch (const std::bad_alloc&) {
    lastError_ = "Out of memory.";
  }
  std::remove(path.c_str());
  return false;
}

host::FromPDFConversion FromPdfConverters::Start(const std::string& uniqueName, host::PDDoc doc,
                                                 const std::string& path) {
  auto job = std::make_unique<TiffPageWorkers::Job>();
  job->path = path;
  job->dpi = kTiffDpi;
  if (uniqueName == kTiff) job->raster = OnlyPageRaster(doc);
  if (job->raster && !workers_ && !noWorkers_) {
    try {
      workers_ =
          std::make_unique<TiffPageWorkers>(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    } catch (const std::system_error&) {
      noWorkers_ = true;
    }
  }
  if (job->raster && workers_) {
    workers_->Post(*job);
  } else if (job->raster) {
    TiffPageWorkers::Write(*job, tiff_);
    job->raster.reset();
  } else {
    job->ok = Convert(uniqueName, doc, path);
    job->error = lastError_;
  }
  return reinterpret_cast<host::FromPDFConversion>(job.release());
}

bool FromPdfConverters::Finish(host::FromPDFConversion conversion, std::string& failure) {
  const std::unique_ptr<TiffPageWorkers::Job> job(reinterpret_cast<TiffPageWorkers::Job*>(conversion));
  failure.clear();
  if (!job) return false;
  if (job->raster && workers_) workers_->Wait(*job);
  // Released on this thread, which made it.
  job->raster.reset();
  if (!job->ok) failure = job->error;
  return job->ok;
}

std::unique_ptr<MuPdfPages::Raster> FromPdfConverters::OnlyPageRaster(host::PDDoc doc) {
  try {
    std::shared_ptr<MuPdfPages::Snapshot> snapshot = pages_.Snap(doc);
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
  if (!tiff_.Open(path, lastError_)) return false;
  struct DiscardUnlessClosed {
    TiffG4Writer& writer;
    ~DiscardUnlessClosed() { writer.Discard(); }
  } guard{tiff_};
  for (int page = 0; page < count; ++page) {
    const std::unique_ptr<MuPdfPages::Raster> raster = MuPdfPages::RasterOf(snapshot, page, kTiffDpi);
    const TiffG4Writer::RowSource rows = [&raster](int first, int rowCount, std::uint8_t* pixels, std::string& error) {
      return raster->DrawRows(first, rowCount, pixels, error);
    };
    if (!tiff_.AddPage(raster->Width(), raster->Height(), kTiffDpi, rows, page, count, lastError_)) return false;
  }
  return tiff_.Close(lastError_);
}

bool FromPdfConverters::WriteText(MuPdfPages::Snapshot& snapshot, const std::string& path, bool windowsStyle) {
  const int count = MuPdfPages::PageCount(snapshot);
  std::string text = windowsStyle ? "\xEF\xBB\xBF" : "";
  for (int page = 0; page < count; ++page) {
    if (page > 0) text += '\f';
    text += WithLineEnds(MuPdfPages::Text(snapshot, page), windowsStyle);
  }
  const DeferInterrupts whole;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  int error = file ? 0 : errno;
  if (file && std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) error = errno;
  // The close writes out what stdio still holds: its result counts too.
  if (file && std::fclose(file.release()) != 0 && !error) error = errno;
  if (error) {
    lastError_ = "Cannot write " + path + ": " + std::strerror(error) + ".";
    std::remove(path.c_str());
  } else {
    WrittenFiles::Process().Note(path);
  }
  return !error;
}

}  // namespace tessarin::app
