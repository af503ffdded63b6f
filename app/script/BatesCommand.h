// The "BatesCmd" batch command: stamps Bates numbers on the document of the
// input "PDDoc" (a pointer to a host document).
//
// Parameters: the cabinet "HeadFoot" holds the defaults ("NumDigits",
// "Prefix", "Suffix", "DefaultFontName", "DefaultFontSize", "Color1" to
// "Color3" as RGB in 0..1, "Underline", "Replace", "Even", "Odd") and one
// cell cabinet at "HEADER/Head/..." or "FOOTER/Foot/..." followed by
// "LEFT", "CENTER" or "RIGHT", whose "0Bates..." and "0Font..." keys give
// the number's prefix, digits, start number, suffix, font and size. The
// cabinet "HeadFootCmd" holds the page range ("START", "END", from 0) and
// the margins in points ("LeftMargin", "RightMargin", "TopMargin",
// "BottomMargin", 36 each when absent).
//
// Every page of the range (even and odd page numbers as "Even" and "Odd"
// allow) gets prefix, number zero-padded to the digits, and suffix, the
// number counting up from the start number. Each stamp is a form marked
// "BatesN" (app/pdf/PageStamps.h). A header's letters reach up to the top
// margin, a footer's down to the bottom margin; left and right alignment
// keep to their margin, centring to the middle between both. With
// "Replace" every earlier "BatesN" stamp of the document goes first. No
// cell cabinet: nothing is stamped (earlier stamps still go when asked).
//
// The configuration ("UIPolicy") changes nothing: there is no user
// interface.
#pragma once

#include "app/script/StampCommand.h"

namespace tessarin::app {

class BatesCommand : public StampCommand {
 public:
  static constexpr char kName[] = "BatesCmd";

 private:
  // Fails, changing nothing, for an unknown font, a font size of 0 or
  // less, or a range outside the document.
  int Stamp(host::PDDoc doc, QPDF& qpdf) override;
};

}  // namespace tessarin::app
