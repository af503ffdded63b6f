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

#include "host/HostTypes.h"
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

// The font a stamp of text draws with: the face installed for fontName
// (app/pdf/fonts/FontFiles.h), or, when that face lacks some of the text's
// letters, an installed face that has them. Null for an unknown name.
host::PDFont StampFont(host::PDDoc doc, const std::string& fontName, const std::string& text);

enum class StampLayer {
  OnTop,
  Behind,
  // An annotation of subtype "Watermark" whose normal appearance is the
  // stamp's form, over the whole crop box, printed.
  Annotation,
};

// Draws line on page as a stamp of kind.
void AddStamp(QPDF& qpdf, QPDFPageObjectHelper& page, const StampLine& line, const std::string& kind,
              StampLayer layer);
// Removes the stamps of kind that the page's content draws directly, with
// their resource entries, and the annotations whose appearance is one;
// answers how many were removed.
int RemoveStamps(QPDF& qpdf, QPDFPageObjectHelper& page, const std::string& kind);

}  // namespace tessarin::app
