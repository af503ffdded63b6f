/*
 * Carries out the Bates stamping. It takes the first cell cabinet found among the six footer and
 * header places, chooses the pages to number, and builds one StampLine from the cell's keys with
 * "HeadFoot" defaults behind them. Then, when asked, it removes earlier "BatesN" stamps, and it
 * adds one stamp for each chosen page. The range, font and size checks all come before any page is
 * touched, so a failure leaves the document as it was.
 */
#include "app/script/BatesCommand.h"

#include <algorithm>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <vector>

#include "app/pdf/PDDocData.h"
#include "app/pdf/PageStamps.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

// Every stamp carries this mark, so "Replace" removes only stamps made by this command.
constexpr char kStampKind[] = "BatesN";

struct Cell {
  const CabinetData* cabinet = nullptr;
  bool header = false;
  int place = 0;  // 0 left, 1 centre, 2 right
};

// The cell paths in the order they are looked for.
std::vector<Cell> CellPlaces() {
  std::vector<Cell> cells;
  for (bool header : {false, true})
    for (int place = 0; place < 3; ++place) cells.push_back({nullptr, header, place});
  return cells;
}

std::string CellPath(const Cell& cell) {
  static const char* const kPlaces[] = {"LEFT", "CENTER", "RIGHT"};
  // For example, a header cell at place 2 gives "HEADER/Head/RIGHT".
  return std::string(cell.header ? "HEADER/Head/" : "FOOTER/Foot/") + kPlaces[cell.place];
}

std::string Padded(long long number, int digits) {
  // The sign stays outside the padding: Padded(-42, 5) gives "-00042". A number longer than digits
  // is not cut: Padded(1234, 3) gives "1234".
  std::string text = std::to_string(number < 0 ? -number : number);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return number < 0 ? "-" + text : text;
}

}  // namespace

int BatesCommand::Stamp(host::PDDoc doc, QPDF& qpdf) {
  const CabinetData& headFoot = ParamsAt("HeadFoot");
  const CabinetData& range = ParamsAt("HeadFootCmd");
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
  Cell cell;
  for (Cell place : CellPlaces()) {
    place.cabinet = Nested(headFoot, CellPath(place));
    if (place.cabinet) {
      cell = place;
      break;
    }
  }
  const std::vector<int> numbered =
      cell.cabinet ? PagesInRange(static_cast<int>(pages.size()), Int(range, "START", 0), Int(range, "END", -1),
                                  Bool(headFoot, "Even", true), Bool(headFoot, "Odd", true))
                   : std::vector<int>();
  // This returns kBatchFailed directly without calling Fail, so no reason is recorded here.
  if (cell.cabinet && numbered.empty()) return host::ViewTable::kBatchFailed;

  StampLine line;
  std::string prefix, suffix;
  int digits = 0;
  long long number = 1;
  if (cell.cabinet) {
    // Each value tries the cell's key, then the "HeadFoot" default, then a fixed value: font
    // "Arial", 6 digits, size 10. The start number has no "HeadFoot" fallback.
    const std::string fontName = AtomText(*cell.cabinet, "0FontName", AtomText(headFoot, "DefaultFontName", "Arial"));
    prefix = Text(*cell.cabinet, "0BatesPrefix", Text(headFoot, "Prefix", ""));
    suffix = Text(*cell.cabinet, "0BatesSuffix", Text(headFoot, "Suffix", ""));
    digits = Int(*cell.cabinet, "0BatesNumDigits", Int(headFoot, "NumDigits", 6));
    number = Int(*cell.cabinet, "0BatesStartNum", 1);
    // StampFont receives every character a stamp can contain: the prefix, all ten digits and the
    // suffix.
    line.font = StampFont(doc, fontName, prefix + "0123456789" + suffix);
    if (!line.font.Impl()) return Fail("Unknown font \"" + fontName + "\".");
    line.size = Real(*cell.cabinet, "0FontSize", Real(headFoot, "DefaultFontSize", 10));
    // Written as !(size > 0) so that NaN is rejected as well.
    if (!(line.size > 0)) return Fail("The font size must be above 0 points.");
    line.red = Real(headFoot, "Color1", 0);
    line.green = Real(headFoot, "Color2", 0);
    line.blue = Real(headFoot, "Color3", 0);
    line.underline = Bool(headFoot, "Underline", false);
  }

  // Removal covers every page, not just the numbered ones, and happens even when there is no cell.
  if (Bool(headFoot, "Replace", false))
    for (QPDFPageObjectHelper& page : pages) RemoveStamps(qpdf, page, kStampKind);
  if (!cell.cabinet) return host::ViewTable::kBatchDone;

  double ascent = 0, descent = 0;
  FontExtent(*line.font.Impl(), ascent, descent);
  for (int index : numbered) {
    QPDFPageObjectHelper& page = pages[index];
    const PageFrame frame = FrameOf(page);
    // The number advances only for stamped pages, so pages skipped by "Even" or "Odd" use no
    // number.
    line.text = prefix + Padded(number++, digits) + suffix;
    const double width = TextWidthInPoints(*line.font.Impl(), line.text, line.size);
    const double left = Real(range, "LeftMargin", 36);
    const double right = Real(range, "RightMargin", 36);
    // With a page width of 612, margins of 36 and a text width of 100: left gives 36, right gives
    // 612 - 36 - 100 = 476, and centre gives 36 + (612 - 72 - 100) / 2 = 256.
    line.x = cell.place == 0   ? left
             : cell.place == 2 ? frame.width - right - width
                               : left + (frame.width - left - right - width) / 2;
    // The font extents are scaled by the size. For a 792-high page with a 36 top margin, ascent
    // 0.9 and size 10, the baseline is at 792 - 36 - 9 = 747.
    line.y = cell.header ? frame.height - Real(range, "TopMargin", 36) - ascent * line.size
                         : Real(range, "BottomMargin", 36) - descent * line.size;
    AddStamp(qpdf, page, line, kStampKind, StampLayer::OnTop);
  }
  FlushFonts(doc);
  return host::ViewTable::kBatchDone;
}

}  // namespace tessarin::app
