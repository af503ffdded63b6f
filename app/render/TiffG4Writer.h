// Writes gray page images as a bilevel TIFF: each page thresholded at mid
// gray, CCITT Group 4 compressed, white is zero, its resolution recorded in
// dots per inch. Several pages make a multi-page file.
//
// A page is drawn, thresholded and compressed as two strips (its upper and
// lower half), one after the other on the calling thread; libtiff stores the
// strips and writes the tags (the compression is G4Encoder's: libtiff's own
// encoder cost 13 ms a dense page, more than drawing it). The page buffer
// (one gray byte a pixel, 8.4 MB for Letter) is kept for the next page. One
// writer serves one thread at a time; several writers may work at once. A
// failure leaves no file behind: Close, Discard or the destructor removes a
// file that was not written in full.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/render/G4Encoder.h"
#include "app/render/MuPdfPages.h"

typedef struct tiff TIFF;

namespace tessarin::app {

class TiffG4Writer {
 public:
  // Fills rows [first, first + count) of a page as 8-bit gray (0 black),
  // width bytes a row, into pixels; false with a reason when the page cannot
  // be drawn.
  using RowSource = std::function<bool(int first, int count, std::uint8_t* pixels, std::string& error)>;

  TiffG4Writer();
  ~TiffG4Writer();
  TiffG4Writer(const TiffG4Writer&) = delete;
  TiffG4Writer& operator=(const TiffG4Writer&) = delete;

  // Creates or empties path. False with a reason (the system's, for a
  // failed write such as a full disk) when it cannot; the same for AddPage
  // and Close.
  bool Open(const std::string& path, std::string& error);
  // Page number from 0 of count pages, width x height pixels at dpi.
  bool AddPage(int width, int height, double dpi, const RowSource& rows, int number, int count, std::string& error);
  bool AddPage(const GrayImage& image, int number, int count, std::string& error);
  // True when every page was written and the file is complete.
  bool Close(std::string& error);
  // Closes and removes a file that is still open; nothing otherwise.
  void Discard();

  // One row of 8-bit gray as 1-bit, 1 for dark (below 128), eight pixels a
  // byte, most significant bit first, the last byte padded with 0.
  static void PackRow(const std::uint8_t* gray, int width, std::uint8_t* bits);

 private:
  // One strip of a page: its compressed bytes and encoder, kept for the
  // next page.
  struct Strip {
    std::vector<std::uint8_t> encoded;
    std::unique_ptr<G4Encoder> encoder;
  };

  struct Output;

  void Abandon();
  bool Failed(const std::string& what, std::string& error);
  void SetPageFields(int width, int height, double dpi, std::uint32_t rowsPerStrip, int number, int count);
  static void EncodeStrip(const std::uint8_t* gray, int width, int count, Strip& strip);

  TIFF* tiff_ = nullptr;
  // The open file; every write and the close are checked against it.
  std::unique_ptr<Output> output_;
  std::string path_;
  // Where the file is written until it is whole; renamed onto path_ then.
  std::string temporary_;
  bool failed_ = false;
  std::vector<std::uint8_t> gray_;
  Strip strips_[2];
};

}  // namespace tessarin::app
