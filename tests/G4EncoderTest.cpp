// Our CCITT Group 4 encoder and the TIFF pages written with it, checked by
// decoding with libtiff and comparing bit for bit with what went in.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/render/G4Encoder.h"
#include "app/render/TiffG4Writer.h"
#include "tests/support/RunProgram.h"

namespace tessarin::app {
namespace {

// A bilevel image, one byte a pixel (1 = black) for easy drawing.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> dots;
  std::uint8_t& At(int x, int y) { return dots[static_cast<std::size_t>(y) * width + x]; }
};

Picture Blank(int width, int height, std::uint8_t value = 0) {
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

// Packed rows, the padding bits of each row's last byte set to 1 so an
// encoder that reads them shows up.
std::vector<std::uint8_t> Pack(const Picture& picture, bool dirtyPadding) {
  const int rowBytes = (picture.width + 7) / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < picture.width; ++x)
      if (picture.dots[static_cast<std::size_t>(y) * picture.width + x]) row[x / 8] |= 0x80 >> (x % 8);
    if (dirtyPadding && picture.width % 8) row[rowBytes - 1] |= 0xFF >> (picture.width % 8);
  }
  return bits;
}

std::vector<std::uint8_t> Encode(const Picture& picture) {
  const std::vector<std::uint8_t> bits = Pack(picture, true);
  const std::size_t rowBytes = (picture.width + 7) / 8;
  G4Encoder encoder(picture.width);
  for (int y = 0; y < picture.height; ++y) encoder.AddRow(bits.data() + y * rowBytes);
  return encoder.Finish();
}

void QuietHandler(const char*, const char*, va_list) {}

// Stores strip as the one strip of a TIFF file and decodes it with libtiff.
// Empty when libtiff refuses it.
std::vector<std::uint8_t> DecodeWithLibTiff(const std::vector<std::uint8_t>& strip, int width, int height) {
  TIFFSetWarningHandler(QuietHandler);
  const std::string path = testing::MakeTempFolder() + "/strip.tif";
  TIFF* out = TIFFOpen(path.c_str(), "w");
  if (!out) return {};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
  std::vector<std::uint8_t> copy = strip;
  TIFFWriteRawStrip(out, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  if (!in) return {};
  std::vector<std::uint8_t> decoded(static_cast<std::size_t>((width + 7) / 8) * height);
  const tmsize_t size = TIFFReadEncodedStrip(in, 0, decoded.data(), static_cast<tmsize_t>(decoded.size()));
  TIFFClose(in);
  if (size != static_cast<tmsize_t>(decoded.size())) return {};
  return decoded;
}

// The first row that differs, or -1.
int FirstDifferentRow(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
  const std::size_t rowBytes = (width + 7) / 8;
  for (std::size_t y = 0; y * rowBytes < a.size(); ++y)
    if (!std::equal(a.begin() + y * rowBytes, a.begin() + (y + 1) * rowBytes, b.begin() + y * rowBytes))
      return static_cast<int>(y);
  return -1;
}

void ExpectRoundTrip(const Picture& picture, const std::string& name) {
  const std::vector<std::uint8_t> decoded = DecodeWithLibTiff(Encode(picture), picture.width, picture.height);
  ASSERT_FALSE(decoded.empty()) << name << ": libtiff cannot decode it";
  EXPECT_EQ(FirstDifferentRow(decoded, Pack(picture, false), picture.width), -1) << name;
}

Picture Noise(int width, int height, double black, unsigned seed) {
  Picture picture = Blank(width, height);
  std::mt19937 random(seed);
  std::bernoulli_distribution dot(black);
  for (auto& value : picture.dots) value = dot(random);
  return picture;
}

// Strokes that move a little from row to row, as glyphs do: vertical,
// pass and horizontal modes all occur.
Picture TextLike(int width, int height, unsigned seed) {
  Picture picture = Blank(width, height);
  std::mt19937 random(seed);
  std::vector<int> edges;
  for (int x = static_cast<int>(random() % 5); x < width; x += 1 + static_cast<int>(random() % 12)) edges.push_back(x);
  for (int y = 0; y < height; ++y) {
    for (int& edge : edges) edge = std::clamp(edge + static_cast<int>(random() % 9) - 4, 0, width);
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2)
      for (int x = edges[i]; x < edges[i + 1]; ++x) picture.At(x, y) = 1;
  }
  return picture;
}

// Every run length from 1 to beyond the longest make-up code in both
// colours, each row starting at another length so runs fall on every
// position of a byte.
Picture AllRunLengths(int width) {
  Picture picture = Blank(width, 0);
  int length = 1;
  while (length <= 2700) {
    std::vector<std::uint8_t> row(width, 0);
    int x = length % 3;
    bool black = length % 2;
    while (x < width && length <= 2700) {
      const int end = std::min(width, x + length);
      for (int i = x; i < end; ++i) row[i] = black;
      x = end;
      black = !black;
      if (!black) ++length;
    }
    picture.dots.insert(picture.dots.end(), row.begin(), row.end());
    ++picture.height;
  }
  return picture;
}

TEST(G4EncoderTest, LibTiffDecodesWhatWentIn) {
  struct Case {
    std::string name;
    Picture picture;
  };
  Picture edges = Blank(67, 6);
  for (int y = 0; y < 6; ++y) {
    edges.At(66, y) = y % 2 == 0;  // a lone black pixel at the row end
    edges.At(0, y) = y % 3 == 0;   // and at the row start
  }
  Picture stripes = Blank(29, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 29; ++x) stripes.At(x, y) = (x + y) % 2;  // single-pixel runs everywhere
  Picture wide = Blank(9000, 3);
  for (int x = 2000; x < 8999; ++x) wide.At(x, 1) = 1;  // runs longer than the longest code
  const std::vector<Case> cases = {
      {"blank", Blank(2550, 40)},
      {"black", Blank(2550, 40, 1)},
      {"one pixel", Blank(1, 5, 1)},
      {"blank odd width", Blank(13, 3)},
      {"black odd width", Blank(61, 7, 1)},
      {"row end and start pixels", edges},
      {"checkerboard", stripes},
      {"runs past 2560", wide},
      {"noise, half black", Noise(257, 64, 0.5, 1)},
      {"noise, sparse", Noise(2550, 64, 0.02, 2)},
      {"noise, dense", Noise(1001, 64, 0.97, 3)},
      {"text-like", TextLike(2550, 200, 4)},
      {"text-like odd width", TextLike(333, 100, 5)},
      {"every run length", AllRunLengths(6001)},
  };
  for (const Case& c : cases) ExpectRoundTrip(c.picture, c.name);
}

TEST(G4EncoderTest, EachStripStartsAfresh) {
  const Picture first = TextLike(300, 20, 6);
  const Picture second = TextLike(300, 20, 7);
  const std::vector<std::uint8_t> bits = Pack(second, false);
  G4Encoder encoder(300);
  const std::vector<std::uint8_t> firstBits = Pack(first, false);
  for (int y = 0; y < 20; ++y) encoder.AddRow(firstBits.data() + y * 38);
  encoder.Finish();
  for (int y = 0; y < 20; ++y) encoder.AddRow(bits.data() + y * 38);
  EXPECT_EQ(encoder.Finish(), Encode(second));
}

// A gray page as the writer gets it: rows of gray values with dark text-like
// strokes, a ramp across the threshold and an odd width.
GrayImage GrayPage(int width, int height) {
  GrayImage image;
  image.width = width;
  image.height = height;
  image.dpi = 300;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  const Picture strokes = TextLike(width, height, 8);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = strokes.dots[i] ? 20 : static_cast<std::uint8_t>(100 + i % 60);
  return image;
}

TEST(G4EncoderTest, WriterPagesDecodeToTheThresholdedImage) {
  const std::string path = testing::MakeTempFolder() + "/pages.tif";
  const GrayImage pages[2] = {GrayPage(1275, 1650), GrayPage(333, 41)};
  TiffG4Writer writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, error)) << error;
  ASSERT_TRUE(writer.AddPage(pages[0], 0, 2, error)) << error;
  ASSERT_TRUE(writer.AddPage(pages[1], 1, 2, error)) << error;
  ASSERT_TRUE(writer.Close(error)) << error;

  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  for (const GrayImage& page : pages) {
    const std::size_t rowBytes = (page.width + 7) / 8;
    std::vector<std::uint8_t> expected(rowBytes), row(rowBytes);
    int wrong = -1;
    for (int y = 0; y < page.height && wrong < 0; ++y) {
      TiffG4Writer::PackRow(page.pixels.data() + static_cast<std::size_t>(y) * page.width, page.width,
                            expected.data());
      if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y)) != 1 || row != expected) wrong = y;
    }
    EXPECT_EQ(wrong, -1) << "page " << page.width << " x " << page.height;
    TIFFReadDirectory(tiff);
  }
  TIFFClose(tiff);

  const std::string info = testing::CommandOutput("tiffinfo '" + path + "' 2>&1");
  EXPECT_NE(info.find("Image Width: 1275 Image Length: 1650"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: min-is-white"), std::string::npos) << info;
}

TEST(G4EncoderTest, PackRowThresholdsAtMidGray) {
  const std::uint8_t gray[11] = {0, 127, 128, 255, 10, 200, 90, 130, 127, 128, 0};
  std::uint8_t bits[2] = {0xAA, 0xAA};
  TiffG4Writer::PackRow(gray, 11, bits);
  EXPECT_EQ(bits[0], 0b11001010);
  EXPECT_EQ(bits[1], 0b10100000);
}

}  // namespace
}  // namespace tessarin::app
