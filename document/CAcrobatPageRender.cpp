// The page images and words of CAcrobatPage.
#include <algorithm>
#include <cmath>

#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Words longer than this many code points are cut in PageText.
constexpr std::size_t kMaxWordCharacters = 64;
// The share of either rectangle's area that the common area must reach in Overlaps.
constexpr double kMinOverlap = 0.5;
// Every pixel starts white before the page is drawn over it.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

host::ViewTable& View() { return *host::Tables().view; }
host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

host::Rect Normalized(double x0, double y0, double x1, double y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// One corner of the view (x right, y down from the top-left of the page as
// shown) in page space.
void ViewToPage(const host::Rect& box, int rotation, double vx, double vy, double& x, double& y) {
  // Each case maps an offset from the top-left of the page as shown back onto the unrotated media
  // box. With box 0 0 612 792 and no rotation, view (10, 20) is page (10, 772); at 90 it is page
  // (20, 10).
  switch (rotation) {
    case 90:
      x = box.left + vy;
      y = box.bottom + vx;
      break;
    case 180:
      x = box.right - vx;
      y = box.bottom + vy;
      break;
    case 270:
      x = box.right - vy;
      y = box.top - vx;
      break;
    // Any rotation other than 90, 180 or 270 is treated as none.
    default:
      x = box.left + vx;
      y = box.top - vy;
  }
}

host::Rect RegionInPageSpace(const host::Rect& region, const host::Rect& box, int rotation) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Both corners go through Normalized, so it does not matter which field of region holds the
  // smaller y.
  ViewToPage(box, rotation, region.left, region.bottom, x0, y0);
  ViewToPage(box, rotation, region.right, region.top, x1, y1);
  return Normalized(x0, y0, x1, y1);
}

// A negative width or height counts as zero, so rectangles that do not meet share no area.
double Area(const host::Rect& r) { return std::max(0.0, r.right - r.left) * std::max(0.0, r.top - r.bottom); }

host::Rect Bounds(const host::Quad& quad) {
  host::Rect r{quad.x[0], quad.y[0], quad.x[0], quad.y[0]};
  for (int i = 1; i < 4; ++i) {
    r.left = std::min(r.left, quad.x[i]);
    r.right = std::max(r.right, quad.x[i]);
    r.bottom = std::min(r.bottom, quad.y[i]);
    r.top = std::max(r.top, quad.y[i]);
  }
  return r;
}

// The larger of the two overlap fractions reaches one half.
bool Overlaps(const host::Rect& a, const host::Rect& b) {
  // The intersection of a and b; when they do not meet, its edges are inverted and Area gives 0.
  const host::Rect common{std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
                          std::min(a.top, b.top)};
  const double shared = Area(common);
  if (shared <= 0) return false;
  const double areaA = Area(a);
  const double areaB = Area(b);
  // Example: a 10 x 10 word box sharing 60 square points with a 1000-square-point region covers
  // 0.6 of itself and passes, though it holds only 0.06 of the region.
  return (areaA > 0 && shared / areaA >= kMinOverlap) || (areaB > 0 && shared / areaB >= kMinOverlap);
}

bool WordInRegion(const host::Word& word, const host::Rect& region) {
  // A word made of several quads counts when any one of them overlaps.
  return std::any_of(word.quads.begin(), word.quads.end(),
                     [&](const host::Quad& quad) { return Overlaps(Bounds(quad), region); });
}

std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t pos = 0;
  char32_t cp = 0;
  // Advances by code points, not bytes, so the cut never splits a UTF-8 sequence; shorter text
  // comes back whole.
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) NextUtf8CodePoint(text, pos, cp);
  return text.substr(0, pos);
}

std::string AnnotText(const host::CosObj& annot, const char* key) {
  const host::CosObj value = Cos().DictGet(annot, key);
  // A missing or non-string entry gives empty text.
  if (Cos().Type(value) != host::CosType::String) return {};
  return host::Tables().extra->TextFromPDText(Cos().StringBytes(value));
}

}  // namespace

bool CAcrobatPage::RenderToBitmap(host::Bitmap& bitmap, int divisor, int minWidth, int minHeight) {
  bitmap = {};
  if (!doc_ || divisor < 1) return false;
  const host::Rect box = GetMediaBox();
  const double boxWidth = box.right - box.left;
  const double boxHeight = box.top - box.bottom;
  // Pixels per side are the rounded size in points divided by divisor, raised to the minimum: a
  // 612 x 792 box at divisor 2 gives 306 x 396.
  const int width = std::max(static_cast<int>(std::lround(boxWidth)) / divisor, minWidth);
  const int height = std::max(static_cast<int>(std::lround(boxHeight)) / divisor, minHeight);
  if (width <= 0 || height <= 0) return false;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kWhite);
  // The smaller of the two axis ratios, so the whole page fits in the bitmap; for the example
  // above both are about 0.5.
  const double scale = std::min((width + 1) / (boxWidth + 1), (height + 1) / (boxHeight + 1));
  try {
    View().DrawPage(doc_, index_, scale, bitmap);
  } catch (const host::HostError&) {
    bitmap = {};
    return false;
  }
  return true;
}

bool CAcrobatPage::PageText(host::WordFinder finder, const host::Rect* region, bool includeNotes,
                            std::string& text) {
  text.clear();
  if (!doc_ || !finder) return false;
  try {
    host::Rect area{};
    // The region is converted into page space once, and every word and note is tested against it
    // there.
    if (region) area = RegionInPageSpace(*region, GetMediaBox(), GetRotation());
    for (const host::Word& word : View().WordFinderPageWords(finder, index_)) {
      if (region && !WordInRegion(word, area)) continue;
      text += FirstCharacters(word.text, kMaxWordCharacters);
      if (word.attributes & host::kWordSpaceAfter) text += ' ';
      if (word.attributes & host::kWordLastOfLine) text += '\n';
    }
    if (!includeNotes) return true;
    // separated starts true on empty text, so no "\r\n" precedes the notes; otherwise one is added
    // before the first note only.
    bool separated = text.empty();
    const int count = PD().PageAnnotCount(doc_, index_);
    for (int i = 0; i < count; ++i) {
      const host::CosObj annot = PD().PageAnnot(doc_, index_, i);
      if (PD().AnnotSubtype(annot) != "FreeText") continue;
      if (region && !Overlaps(PD().AnnotRect(annot), area)) continue;
      if (!separated) text += "\r\n";
      separated = true;
      for (const char* key : {"Subj", "Contents"}) {
        const std::string value = AnnotText(annot, key);
        // An empty subject or contents is left out; each value kept ends with "\r\n".
        if (!value.empty()) text += value + "\r\n";
      }
    }
  } catch (const host::HostError&) {
    // text keeps the words and notes appended before the error.
    return false;
  }
  return true;
}

}  // namespace tessarin
