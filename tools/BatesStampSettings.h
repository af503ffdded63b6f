// What one Bates stamping run puts on a document, and the run itself
// through the host's "BatesCmd" batch command.
#pragma once

#include <cstdint>
#include <string>

namespace tessarin {

class CAcrobatDoc;

struct BatesStampSettings {
  std::string prefix;
  std::string suffix;
  int startNumber = 1;
  int digits = 6;
  int firstPage = 0;  // from 0
  int lastPage = 0;
  double bottom = 36;  // margins in points
  double top = 36;
  double left = 36;
  double right = 36;
  std::int16_t horizontal = 0;  // 0 left, 1 centre, 2 right
  std::int16_t vertical = 0;    // 0 header, otherwise footer
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  double fontSize = 10;
  std::string fontName = "Arial";
  std::string fontType = "TrueType";
  bool underline = false;
  bool replace = false;  // remove earlier Bates numbers first
};

// Runs the host's Bates command on the open document with these settings
// (the stamp's cabinet under "HeadFoot/<band>/<cell>/<place>", the defaults
// under "HeadFoot", range and margins under "HeadFootCmd"). False when the
// command cannot be made, reports failure or a host error occurs; the
// command's reason then goes to failure when given.
bool AddBatesNumbers(CAcrobatDoc& doc, const BatesStampSettings& settings, std::string* failure = nullptr);

}  // namespace tessarin
