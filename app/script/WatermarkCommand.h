// The "WaterBackCmd" batch command: stamps one line of text on the pages of
// the document of the input "PDDoc" (a pointer to a host document).
//
// The parameter cabinet "WaterBackCmd" holds the watermark settings
// (tools/CWatermarkSettings.h): "SRCTEXT", "FONT_NAME", "FONT_SIZE",
// "COLOR1" to "COLOR3" (RGB in 0..1), "OPACITY", "ROTATION" (degrees,
// counter-clockwise), "UNITS" (0 points, 1 inches, 2 millimetres, 3
// centimetres) for "HORIZ_VALUE" and "VERT_VALUE", the offsets from the
// edges "HORIZ_ALIGN" (0 left, 1 centre, 2 right) and "VERT_ALIGN" (0 top,
// 1 centre, 2 bottom) name, "BACKGROUND" (behind the page's content),
// "ANNOT" (as an annotation), "REPLACE" (earlier watermarks of ours go
// first), "START" and "END" (pages from 0; -1 for the first and the last)
// and "EVEN" and "ODD" (page numbers counted from 1). Keys that are absent
// read as the settings' read defaults.
//
// Offsets place the box around the turned text on the page as the viewer
// shows it (crop box and "Rotate"): from the left or right edge, from the
// top or bottom edge, or from the middle. Each stamp is a form marked
// "Watermark" (app/pdf/PageStamps.h).
#pragma once

#include "app/script/StampCommand.h"

namespace tessarin::app {

class WatermarkCommand : public StampCommand {
 public:
  static constexpr char kName[] = "WaterBackCmd";

 private:
  // Fails, changing nothing, for an empty text, an unknown font, a size of
  // 0 or less, or a range outside the document.
  int Stamp(host::PDDoc doc, QPDF& qpdf) override;
};

}  // namespace tessarin::app
