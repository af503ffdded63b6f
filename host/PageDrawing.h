// What the viewer's page drawing and word finder hand over (see the page
// operations of host/ViewTable.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

// A 32-bit bitmap, rows top down, one 0xAARRGGBB value a pixel.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Four corners in page space (PDF user space, y up), in the order
// bottom-left, bottom-right, top-left, top-right of the glyphs as read.
struct Quad {
  double x[4] = {};
  double y[4] = {};
};

// Word attribute bits.
constexpr std::uint32_t kWordSpaceAfter = 0x800;
constexpr std::uint32_t kWordLastOfLine = 0x8000;

// One word of a page: its characters (UTF-8), one quad a character run, and
// the attribute bits.
struct Word {
  std::string text;
  std::vector<Quad> quads;
  std::uint32_t attributes = 0;
};

// A word finder over one document as it was when the finder was made.
struct WordFinderTag;
using WordFinder = WordFinderTag*;

// A text recognition the host runs while the caller goes on.
struct RecognitionTag;
using Recognition = RecognitionTag*;

}  // namespace host
#pragma GCC visibility pop
