// Pages of host documents drawn and read with MuPDF: bitmaps, gray page
// images, words and plain text.
//
// A host document lives in qpdf; MuPDF reads a snapshot of it, written to
// memory by qpdf at the moment Snap is called. Snap reuses the last MuPDF
// parse while the written bytes are the same, so the fonts and images it
// decoded serve the next call on an unchanged document. Writing costs about
// one pass over the document (streams are copied, not decoded).
//
// The page's content is interpreted once into a display list that is kept
// for the next call on the same page of the same snapshot: the text and the
// image of a page are asked for one after the other.
//
// Failures raise host::HostError (kErrDamaged for a document MuPDF cannot
// read or a page it cannot interpret). Not thread-safe: the host calls it on
// its one thread; only Raster::DrawRows may run on another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/CosTable.h"
#include "host/PageDrawing.h"

struct fz_context;

namespace tessarin::app {

// An 8-bit gray page image, rows top down, 0 black, 255 white.
struct GrayImage {
  int width = 0;
  int height = 0;
  double dpi = 0;
  std::vector<std::uint8_t> pixels;  // width * height
};

class MuPdfPages {
 public:
  // One parse of a document's written bytes; keeps the engine alive.
  class Snapshot;

  MuPdfPages();
  ~MuPdfPages();
  MuPdfPages(const MuPdfPages&) = delete;
  MuPdfPages& operator=(const MuPdfPages&) = delete;

  std::shared_ptr<Snapshot> Snap(host::PDDoc doc);

  static int PageCount(Snapshot& snapshot);
  // See host::ViewTable::DrawPage.
  static void Draw(Snapshot& snapshot, int page, double scale, host::Bitmap& bitmap);
  // The page as shown (crop box, rotation) at dpi, ready to be drawn in
  // 8-bit gray a band of rows at a time, on a context of its own: on
  // another thread while this one goes on with other pages. Drawn without
  // anti-aliasing, so that a threshold keeps strokes sharp. Made and
  // destroyed on the thread that calls Snap.
  class Raster;
  // With pageSpace, the raster also maps its pixels back to page space
  // (one more load of the page).
  static std::unique_ptr<Raster> RasterOf(const std::shared_ptr<Snapshot>& snapshot, int page, double dpi,
                                          bool pageSpace = false);
  // Words with quads in page space; see host::Word.
  static std::vector<host::Word> Words(Snapshot& snapshot, int page);
  // The page's text in reading order, lines ending in '\n', a blank line
  // between blocks.
  static std::string Text(Snapshot& snapshot, int page);

  class Raster {
   public:
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    int Width() const;
    int Height() const;
    // Rows [first, first + count) into pixels, Width() bytes a row, 0 black.
    // One call at a time, on any thread. False with MuPDF's reason when the
    // page cannot be drawn.
    bool DrawRows(int first, int count, std::uint8_t* pixels, std::string& error) const;
    // The pixel rectangle [x0, x1) x [y0, y1) in page space (see
    // host::Quad); only for a raster made with pageSpace.
    host::Quad PageQuad(int x0, int y0, int x1, int y1) const;
    // The page's text as MuPdfPages::Text reads it, on this raster's
    // context; same terms as DrawRows.
    bool ReadText(std::string& text, std::string& error) const;

   private:
    friend class MuPdfPages;
    struct State;
    explicit Raster(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
  };

 private:
  std::shared_ptr<fz_context> context_;
  std::shared_ptr<Snapshot> last_;
};

}  // namespace tessarin::app
