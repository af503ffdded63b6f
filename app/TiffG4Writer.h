// Writes gray page images as a bilevel TIFF: each page thresholded at mid
// gray, CCITT Group 4 compressed, white is zero, its resolution recorded in
// dots per inch. Several pages make a multi-page file.
//
// A page is cut into two strips, thresholded and compressed at the same
// time on two threads (compression is most of the cost: 5 to 12 ms for a
// Letter page of text at 300 dpi on one core). A failure leaves no file
// behind: Close (or the destructor without Close) removes a file that was
// not written in full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/MuPdfPages.h"

typedef struct tiff TIFF;

namespace tessarin::app {

class TiffG4Writer {
 public:
  TiffG4Writer() = default;
  ~TiffG4Writer();
  TiffG4Writer(const TiffG4Writer&) = delete;
  TiffG4Writer& operator=(const TiffG4Writer&) = delete;

  // Creates or empties path. False with a reason when it cannot.
  bool Open(const std::string& path, std::string& error);
  // Page number from 0 of count pages.
  bool AddPage(const GrayImage& image, int number, int count, std::string& error);
  // True when every page was written and the file is complete.
  bool Close(std::string& error);

  // One row of 8-bit gray as 1-bit, 1 for dark (below 128), eight pixels a
  // byte, most significant bit first, the last byte padded with 0.
  static void PackRow(const std::uint8_t* gray, int width, std::uint8_t* bits);

 private:
  void Abandon();
  void SetPageFields(const GrayImage& image, std::uint32_t rowsPerStrip, int number, int count);

  TIFF* tiff_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace tessarin::app
