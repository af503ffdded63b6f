// Converts images, HTML, XHTML and SVG files to PDF in process with MuPDF.
//
// Images: every image of the file (every page of a multi-page TIFF) becomes
// a page of its own, of the image's physical size at the resolution the file
// records (MuPDF assumes 96 dpi when it records none), turned upright by its
// EXIF orientation, and scaled down to fit a Letter page (612 x 792 points,
// landscape for wide images) when larger; small images are never enlarged.
// HTML and XHTML: laid out on Letter pages with 54-point margins; text stays
// text, so the PDF is searchable. No script runs (the engine has none), and
// linked images, style sheets and fonts are read only from the HTML file's
// own folder and its subfolders: remote addresses, absolute paths and ".."
// are refused, so nothing is fetched from the network or from elsewhere on
// disk. SVG: one page of the drawing's size; it loads no external file.
//
// Cost: about 0.1 s for a page of text; an image is decoded once. A failed
// conversion returns false with a reason and leaves nothing at pdfPath. Not
// thread-safe: one converter per thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct fz_context;

namespace tessarin::app {

class MuPdfConverter {
 public:
  MuPdfConverter();
  ~MuPdfConverter();
  MuPdfConverter(const MuPdfConverter&) = delete;
  MuPdfConverter& operator=(const MuPdfConverter&) = delete;

  // Lower-case extensions without dots.
  static const std::vector<std::string>& ImageExtensions();
  static const std::vector<std::string>& MarkupExtensions();

  bool ConvertImage(const std::string& source, const std::string& pdfPath, std::string& error);
  // HTML or XHTML, or SVG when the source's extension is "svg".
  bool ConvertMarkup(const std::string& source, const std::string& pdfPath, std::string& error);

 private:
  fz_context* Context(std::string& error);

  struct ContextDeleter {
    void operator()(fz_context* context) const;
  };
  std::unique_ptr<fz_context, ContextDeleter> context_;
};

}  // namespace tessarin::app
