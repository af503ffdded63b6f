/*
 * Stamps the watermark line on each selected page. Stamp reads the "WaterBackCmd" settings and
 * checks the range, text, font and size first, then optionally removes earlier watermark stamps.
 * It measures the turned text once and places its bounding box on every chosen page by the
 * alignment rules before adding the stamp.
 */
#include "app/script/WatermarkCommand.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <vector>

#include "app/pdf/PDDocData.h"
#include "app/pdf/PageStamps.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

constexpr char kStampKind[] = "Watermark";

// Unit code 0 is points, 2 millimetres and 3 centimetres; 1 and any other code mean inches, at 72
// points each.
double PointsPerUnit(int units) {
  switch (units) {
    case 0:
      return 1;
    case 2:
      return 72 / 25.4;
    case 3:
      return 72 / 2.54;
    default:
      return 72;
  }
}

// The box the turned line covers, relative to its baseline's left end.
struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// Turns the four corners (x 0 or width, y descent or ascent) counter-clockwise and keeps their
// extremes; e.g. width 100, descent -20, ascent 80 at 90 degrees gives left -80, bottom 0, right
// 20, top 100.
Box TurnedBox(double width, double ascent, double descent, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const double cosine = std::cos(radians), sine = std::sin(radians);
  Box box{1e300, 1e300, -1e300, -1e300};
  for (double x : {0.0, width})
    for (double y : {descent, ascent}) {
      const double tx = x * cosine - y * sine, ty = x * sine + y * cosine;
      box = {std::min(box.left, tx), std::min(box.bottom, ty), std::max(box.right, tx), std::max(box.top, ty)};
    }
  return box;
}

}  // namespace

int WatermarkCommand::Stamp(host::PDDoc doc, QPDF& qpdf) {
  const CabinetData& settings = ParamsAt(kName);
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
  const std::vector<int> stamped =
      PagesInRange(static_cast<int>(pages.size()), Int(settings, "START", -1), Int(settings, "END", -1),
                   Bool(settings, "EVEN", true), Bool(settings, "ODD", true));
  // PagesInRange has already recorded the failure, so this returns with nothing changed.
  if (stamped.empty()) return host::ViewTable::kBatchFailed;

  StampLine line;
  line.text = Text(settings, "SRCTEXT", "");
  if (line.text.empty()) return Fail("The watermark has no text (\"SRCTEXT\").");
  const std::string fontName = AtomText(settings, "FONT_NAME", "Arial");
  line.font = StampFont(doc, fontName, line.text);
  if (!line.font.Impl()) return Fail("Unknown font \"" + fontName + "\".");
  line.size = Real(settings, "FONT_SIZE", 9);
  // Written as a negation so that a NaN size fails as well.
  if (!(line.size > 0)) return Fail("The font size must be above 0 points.");
  line.red = Real(settings, "COLOR1", 0);
  line.green = Real(settings, "COLOR2", 0);
  line.blue = Real(settings, "COLOR3", 0);
  line.opacity = std::clamp(Real(settings, "OPACITY", 1), 0.0, 1.0);
  line.rotation = Int(settings, "ROTATION", 0);
  line.underline = Bool(settings, "Underline", false);
  const double unit = PointsPerUnit(Int(settings, "UNITS", 1));
  const double horizontal = Real(settings, "HORIZ_VALUE", 0) * unit;
  const double vertical = Real(settings, "VERT_VALUE", 0) * unit;
  const int horizontalAlign = Int(settings, "HORIZ_ALIGN", 0);
  const int verticalAlign = Int(settings, "VERT_ALIGN", 2);
  // ANNOT wins over BACKGROUND when both are set.
  const StampLayer layer = Bool(settings, "ANNOT", false)        ? StampLayer::Annotation
                           : Bool(settings, "BACKGROUND", false) ? StampLayer::Behind
                                                                 : StampLayer::OnTop;

  // Runs over every page, not only the stamped ones, and only after all checks have passed.
  if (Bool(settings, "REPLACE", false))
    for (QPDFPageObjectHelper& page : pages) RemoveStamps(qpdf, page, kStampKind);
  double ascent = 0, descent = 0;
  FontExtent(*line.font.Impl(), ascent, descent);
  // The extents are per unit of size and are scaled here; the box is the same on every page, so it
  // is measured once.
  const Box box = TurnedBox(TextWidthInPoints(*line.font.Impl(), line.text, line.size), ascent * line.size,
                            descent * line.size, line.rotation);
  const double boxWidth = box.right - box.left, boxHeight = box.top - box.bottom;
  for (int index : stamped) {
    QPDFPageObjectHelper& page = pages[index];
    const PageFrame frame = FrameOf(page);
    // E.g. page width 612, box width 100, offset 36: left gives 36, right 612 - 36 - 100 = 476,
    // centre 256 + 36 = 292.
    const double left = horizontalAlign == 0   ? horizontal
                        : horizontalAlign == 2 ? frame.width - horizontal - boxWidth
                                               : (frame.width - boxWidth) / 2 + horizontal;
    const double bottom = verticalAlign == 0   ? frame.height - vertical - boxHeight
                          : verticalAlign == 2 ? vertical
                                               : (frame.height - boxHeight) / 2 + vertical;
    // Shifting the baseline's left end by the box's offset puts the box's lower left corner at
    // (left, bottom).
    line.x = left - box.left;
    line.y = bottom - box.bottom;
    AddStamp(qpdf, page, line, kStampKind, layer);
  }
  FlushFonts(doc);
  return host::ViewTable::kBatchDone;
}

}  // namespace tessarin::app
