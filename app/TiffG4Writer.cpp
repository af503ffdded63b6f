/*
 * Writes bilevel CCITT Group 4 TIFF pages through libtiff. AddPage splits a page into an upper and
 * a lower half and compresses each on its own thread in a private in-memory TIFF (CompressStrip
 * with the Memory* callbacks). It then copies both compressed strips raw into the output file
 * under the page's tags. Open must come before AddPage. A failure sets failed_, which makes later
 * AddPage calls fail and Close delete the file through Abandon.
 */
#include "app/TiffG4Writer.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace tessarin::app {
namespace {

void QuietHandler(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; the host reports through
// its own results.
void SilenceLibTiff() {
  // A function-local static is initialised once, even when several threads arrive together.
  static const bool silenced = [] {
    TIFFSetWarningHandler(QuietHandler);
    TIFFSetErrorHandler(QuietHandler);
    return true;
  }();
  (void)silenced;
}

// The high bit of each gray byte, inverted: dark pixels give 1.
inline std::uint8_t Pack8(const std::uint8_t* p) {
  // Pixel 0 goes to the most significant bit. Example: gray 200 has 0x80 set and gives 0 after the
  // inversion, while gray 50 gives 1.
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
  // The tail is padded with white (255), which packs to 0 bits.
  std::uint8_t tail[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  for (int i = 0; i < rest; ++i) tail[i] = gray[8 * whole + i];
  bits[whole] = Pack8(tail);
}

TiffG4Writer::~TiffG4Writer() {
  // Destroying without Close deletes the partly written file.
  if (tiff_) Abandon();
}

bool TiffG4Writer::Open(const std::string& path, std::string& error) {
  SilenceLibTiff();
  // Opening again deletes the previous unfinished file.
  if (tiff_) Abandon();
  path_ = path;
  failed_ = false;
  tiff_ = TIFFOpen(path.c_str(), "w");
  if (!tiff_) error = "Cannot create " + path + ".";
  return tiff_ != nullptr;
}

namespace {

// A TIFF file in memory, for libtiff to compress one strip into.
struct MemoryFile {
  std::vector<std::uint8_t> data;
  std::uint64_t position = 0;
};

// Reads return no bytes, since the strip file is only written.
tmsize_t MemoryRead(thandle_t, void*, tmsize_t) { return 0; }

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  // A write past the end grows the buffer; resize zero-fills any gap left by an earlier seek
  // beyond the end.
  const std::uint64_t end = file.position + static_cast<std::uint64_t>(size);
  if (end > file.data.size()) file.data.resize(end);
  std::memcpy(file.data.data() + file.position, buffer, static_cast<std::size_t>(size));
  file.position = end;
  return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  // SEEK_SET keeps offset as given.
  if (whence == SEEK_CUR) offset += file.position;
  if (whence == SEEK_END) offset += file.data.size();
  file.position = offset;
  return offset;
}

int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }

// One strip of rows [first, first + rows) of image, thresholded and
// compressed: the bytes to store as that strip. Empty on failure.
std::vector<std::uint8_t> CompressStrip(const GrayImage& image, std::uint32_t first, std::uint32_t rows) {
  const auto width = static_cast<std::uint32_t>(image.width);
  // Example: width 2550 gives (2550 + 7) / 8 = 319 bytes a row.
  const std::size_t rowBytes = (width + 7) / 8;
  std::vector<std::uint8_t> bits(rowBytes * rows);
  for (std::uint32_t row = 0; row < rows; ++row)
    TiffG4Writer::PackRow(image.pixels.data() + static_cast<std::size_t>(first + row) * width, image.width,
                          bits.data() + row * rowBytes);
  MemoryFile file;
  TIFF* tiff = TIFFClientOpen("strip", "w", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                              nullptr, nullptr);
  if (!tiff) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  // The same compression and photometric tags as the output page, so the strip bytes can be copied
  // into it unchanged.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
  std::vector<std::uint8_t> strip;
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  // After encoding, the strip-offset and byte-count tags locate the strip inside the buffer. The
  // bounds check guards the copy, and any failure leaves strip empty.
  if (TIFFWriteEncodedStrip(tiff, 0, bits.data(), static_cast<tmsize_t>(bits.size())) >= 0 &&
      TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) &&
      offsets[0] + counts[0] <= file.data.size())
    strip.assign(file.data.begin() + static_cast<std::ptrdiff_t>(offsets[0]),
                 file.data.begin() + static_cast<std::ptrdiff_t>(offsets[0] + counts[0]));
  // The tag arrays belong to the handle, so the strip is copied out before it is closed.
  TIFFClose(tiff);
  return strip;
}

}  // namespace

void TiffG4Writer::SetPageFields(const GrayImage& image, std::uint32_t rowsPerStrip, int number, int count) {
  // A page subfile type and page number are written only for multi-page files.
  TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, count > 1 ? FILETYPE_PAGE : 0);
  TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // With rowsPerStrip set to the upper half, libtiff expects two strips: the upper half and the
  // remaining rows.
  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(image.dpi));
  TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(image.dpi));
  if (count > 1)
    TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(count));
}

bool TiffG4Writer::AddPage(const GrayImage& image, int number, int count, std::string& error) {
  if (!tiff_ || failed_) {
    error = "The TIFF file is not open.";
    return false;
  }
  const auto height = static_cast<std::uint32_t>(image.height);
  // Example: height 3301 gives an upper strip of 1651 rows and a lower one of 1650.
  const std::uint32_t upper = (height + 1) / 2;
  std::vector<std::uint8_t> lower;
  // Each half has its own TIFF handle and buffer. lower is read only after join, which also keeps
  // the by-reference capture valid.
  std::thread worker([&] { lower = CompressStrip(image, upper, height - upper); });
  std::vector<std::uint8_t> top = CompressStrip(image, 0, upper);
  worker.join();

  SetPageFields(image, upper, number, count);
  // A one-row page has only the upper strip (height == upper), so an empty lower strip is not a
  // failure there.
  const bool written = !top.empty() && (height == upper || !lower.empty()) &&
                       TIFFWriteRawStrip(tiff_, 0, top.data(), static_cast<tmsize_t>(top.size())) >= 0 &&
                       (height == upper ||
                        TIFFWriteRawStrip(tiff_, 1, lower.data(), static_cast<tmsize_t>(lower.size())) >= 0) &&
                       TIFFWriteDirectory(tiff_);
  // failed_ sticks: later AddPage calls fail and Close deletes the file.
  if (!written) {
    failed_ = true;
    error = "Cannot write " + path_ + ".";
  }
  return written;
}

bool TiffG4Writer::Close(std::string& error) {
  // Without an open file it returns false and leaves error unchanged.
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

// Deletes the file at path_ after closing it.
void TiffG4Writer::Abandon() {
  TIFFClose(tiff_);
  tiff_ = nullptr;
  std::remove(path_.c_str());
}

}  // namespace tessarin::app
