#include "app/convert/TiffPageWorkers.h"

namespace tessarin::app {

void TiffPageWorkers::Write(Job& job, TiffG4Writer& writer) noexcept {
  job.error.clear();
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

}  // namespace tessarin::app
