// The host's from-PDF converters, reading a document's current state:
//
// - "com.adobe.acrobat.tiff" ("tif", "tiff"): every page at 300 dpi, 1 bit,
//   CCITT Group 4, resolution tags 300 x 300 per inch; a document of several
//   pages gives a multi-page TIFF (callers wanting one file a page export
//   one-page documents).
// - "com.adobe.acrobat.text" ("txt"): the text of every page in reading
//   order, UTF-8 with byte-order mark, lines ending in CR LF.
// - "com.adobe.acrobat.plain-text" ("txt"): the same without byte-order mark
//   and with LF line ends.
// Pages are separated by a form feed.
//
// Convert answers false, leaving nothing at path, for an unknown converter,
// a document the engine cannot read, or a file that cannot be written
// (LastError then names the file and the system's reason); it never raises. Cost of a Letter page of text at 300 dpi: a few ms for the
// TIFF, about 2 ms for the text; an unchanged document is parsed, and a
// page interpreted, once for both.
//
// Start and Finish split a conversion in two: the TIFF or text of a
// one-page document is drawn or read and written by TiffPageWorkers (one
// thread a core) while the caller goes on; any other conversion is done
// within Start. The text of the page comes out as Convert writes it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/convert/TiffPageWorkers.h"
#include "app/render/MuPdfPages.h"
#include "app/render/TiffG4Writer.h"
#include "host/ViewTable.h"

namespace tessarin::app {

class FromPdfConverters {
 public:
  static constexpr const char* kTiff = "com.adobe.acrobat.tiff";
  static constexpr const char* kText = "com.adobe.acrobat.text";
  static constexpr const char* kPlainText = "com.adobe.acrobat.plain-text";
  static constexpr double kTiffDpi = 300;

  // How a document is read: pages.Snap, or the view's reading of a
  // document it was promised stays unchanged.
  using Snapper = std::function<std::shared_ptr<MuPdfPages::Snapshot>(host::PDDoc doc)>;

  explicit FromPdfConverters(MuPdfPages& pages)
      : pages_(pages), snap_([this](host::PDDoc doc) { return pages_.Snap(doc); }) {}
  void SetSnapper(Snapper snap) { snap_ = std::move(snap); }

  std::vector<host::ConverterInfo> Enumerate() const;
  bool Convert(const std::string& uniqueName, host::PDDoc doc, const std::string& path);
  const std::string& LastError() const { return lastError_; }
  // Reads doc now; never raises. Every conversion started is finished.
  host::FromPDFConversion Start(const std::string& uniqueName, host::PDDoc doc, const std::string& path);
  // Waits for it; Convert's answer, and LastError's text in failure.
  bool Finish(host::FromPDFConversion conversion, std::string& failure);

 private:
  // The raster of doc's only page for a worker, or null when doc has more
  // pages or cannot be read (Convert then does the work and says why).
  std::unique_ptr<MuPdfPages::Raster> OnlyPageRaster(host::PDDoc doc);

  bool WriteTiff(const std::shared_ptr<MuPdfPages::Snapshot>& snapshot, const std::string& path);
  bool WriteText(MuPdfPages::Snapshot& snapshot, const std::string& path, bool windowsStyle);

  MuPdfPages& pages_;
  Snapper snap_;
  // Kept between calls: its page buffers serve the next page of the same
  // size without new memory.
  TiffG4Writer tiff_;
  std::string lastError_;
  // Started at the first background conversion; null where no thread could
  // be had (the work is then done within Start).
  std::unique_ptr<TiffPageWorkers> workers_;
  bool noWorkers_ = false;
};

}  // namespace tessarin::app
