#include "app/TiffG4Writer.h"

#include <tiffio.h>

#include <cstdio>

namespace tessarin::app {
namespace {

void QuietHandler(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; the host reports through
// its own results.
void SilenceLibTiff() {
  static const bool silenced = [] {
    TIFFSetWarningHandler(QuietHandler);
    TIFFSetErrorHandler(QuietHandler);
    return true;
  }();
  (void)silenced;
}

// The high bit of each gray byte, inverted: dark pixels give 1.
inline std::uint8_t Pack8(const std::uint8_t* p) {
  const unsigned byte = ((p[0] & 0x80u)) | ((p[1] & 0x80u) >> 1) | ((p[2] & 0x80u) >> 2) | ((p[3] & 0x80u) >> 3) |
                        ((p[4] & 0x80u) >> 4) | ((p[5] & 0x80u) >> 5) | ((p[6] & 0x80u) >> 6) | ((p[7] & 0x80u) >> 7);
  return static_cast<std::uint8_t>(~byte);
}

}  // namespace

void TiffG4Writer::PackRow(const std::uint8_t* gray, int width, std::uint8_t* bits) {
  const int whole = width / 8;
  for (int i = 0; i < whole; ++i) bits[i] = Pack8(gray + 8 * i);
  const int rest = width % 8;
  if (rest == 0) return;
  std::uint8_t tail[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  for (int i = 0; i < rest; ++i) tail[i] = gray[8 * whole + i];
  bits[whole] = Pack8(tail);
}

TiffG4Writer::~TiffG4Writer() {
  if (tiff_) Abandon();
}

bool TiffG4Writer::Open(const std::string& path, std::string& error) {
  SilenceLibTiff();
  if (tiff_) Abandon();
  path_ = path;
  failed_ = false;
  tiff_ = TIFFOpen(path.c_str(), "w");
  if (!tiff_) error = "Cannot create " + path + ".";
  return tiff_ != nullptr;
}

bool TiffG4Writer::AddPage(const GrayImage& image, int number, int count, std::string& error) {
  if (!tiff_ || failed_) {
    error = "The TIFF file is not open.";
    return false;
  }
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  const std::size_t rowBytes = (width + 7) / 8;
  bits_.resize(rowBytes * height);
  for (std::uint32_t row = 0; row < height; ++row)
    PackRow(image.pixels.data() + static_cast<std::size_t>(row) * width, image.width, bits_.data() + row * rowBytes);

  TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, count > 1 ? FILETYPE_PAGE : 0);
  TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(image.dpi));
  TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(image.dpi));
  if (count > 1) TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(count));
  if (TIFFWriteEncodedStrip(tiff_, 0, bits_.data(), static_cast<tmsize_t>(bits_.size())) < 0 ||
      !TIFFWriteDirectory(tiff_)) {
    failed_ = true;
    error = "Cannot write " + path_ + ".";
    return false;
  }
  return true;
}

bool TiffG4Writer::Close(std::string& error) {
  if (!tiff_) return false;
  if (failed_) {
    Abandon();
    error = "Cannot write " + path_ + ".";
    return false;
  }
  TIFFClose(tiff_);
  tiff_ = nullptr;
  return true;
}

void TiffG4Writer::Abandon() {
  TIFFClose(tiff_);
  tiff_ = nullptr;
  std::remove(path_.c_str());
}

}  // namespace tessarin::app
