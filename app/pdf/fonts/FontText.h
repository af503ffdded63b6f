// Decoding the bytes a content stream shows into Unicode text.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace tessarin::app {

// The text (UTF-8) that bytes shown in font stand for: through the font's
// "ToUnicode" map when it has one, else through its simple encoding
// (WinAnsi, MacRoman, Standard, with "Differences"). Codes that map to
// nothing are left out; a composite font without a map gives "".
std::string DecodeShownText(QPDFObjectHandle font, const std::string& bytes);

}  // namespace tessarin::app
