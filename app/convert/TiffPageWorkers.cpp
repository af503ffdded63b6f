#include "app/convert/TiffPageWorkers.h"

#include <exception>
#include <new>

namespace tessarin::app {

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
