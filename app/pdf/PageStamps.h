// Stamps drawn into page content as marked form XObjects: the Bates numbers
// and watermarks of the batch commands. A stamp's form carries "PieceInfo"
// << "ADBE_CompoundType" << "Private" kind >> >> in its dictionary, the
// convention by which readers find header, footer and Bates stamps, and is
// drawn by a "Do" of its own, so that RemoveStamps can take it off again.
// The page's earlier content is wrapped in q/Q first: a graphics state it
// leaves behind cannot move a stamp drawn on top.
//
// Everything here raises what qpdf raises; callers run it in CallQpdf.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>

#include "host/PDSysFontTable.h"

namespace tessarin::app {

// A page as the viewer shows it: its crop box turned by its "Rotate", with
// the lower left corner at 0 0. ToUser maps those coordinates into the
// page's own space.
struct PageFrame {
  double width = 0;
  double height = 0;
  // x = a x' + c y' + e, y = b x' + d y' + f
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
PageFrame FrameOf(QPDFPageObjectHelper& page);

// One line of text in a stamp. x and y are the left end of its baseline in
// frame coordinates; the line turns by rotation degrees (counter-clockwise)
// around that point.
struct StampLine {
  std::string text;  // UTF-8
  host::PDFont font;
  double size = 10;
  double red = 0, green = 0, blue = 0;
  double opacity = 1;
  double rotation = 0;
  bool underline = false;
  double x = 0;
  double y = 0;
};

// Draws line on page as a stamp of kind, on top of the content or (behind)
// under it.
void AddStamp(QPDF& qpdf, QPDFPageObjectHelper& page, const StampLine& line, const std::string& kind, bool behind);
// Removes the stamps of kind that the page's content draws directly, with
// their resource entries; answers how many "Do" were removed.
int RemoveStamps(QPDF& qpdf, QPDFPageObjectHelper& page, const std::string& kind);

}  // namespace tessarin::app
