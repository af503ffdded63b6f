// The font files of this system that stand in for the font names users pick
// in the stamping dialogs and control files ("Arial", "Arial, Bold",
// "Calibri", "AdobeArabic-Regular"...): metric-compatible Liberation and
// Carlito faces, DejaVu, and Noto for the scripts the others lack.
#pragma once

#include <string>

namespace tessarin::app {

// The first installed file that stands in for name, compared without regard
// to case, blanks, commas and hyphens ("Arial,Bold" is "Arial, Bold").
// Empty when the name is unknown or none of its files is installed.
std::string FontFileForName(const std::string& name);

}  // namespace tessarin::app
