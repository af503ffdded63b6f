// Fonts of the text this host draws: standard fonts in WinAnsiEncoding and
// embedded Unicode TrueType fonts (a "Type0" font over a "CIDFontType2" with
// "Identity-H", glyph numbers as character codes, and a "ToUnicode" map).
// A Unicode font is one per document and font file: it grows as text uses
// more glyphs, and its subset, widths and map are rewritten by FlushFonts.
#pragma once

#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "host/PDSysFontTable.h"

namespace tessarin::app {
class UnicodeFont;
}

namespace host {

struct PDFontImpl {
  QPDFObjectHandle dict;
  std::string standardName;
  std::shared_ptr<tessarin::app::UnicodeFont> unicode;
};

}  // namespace host

namespace tessarin::app {

// Whether every character of text (UTF-8) has a WinAnsiEncoding code.
bool IsWinAnsiText(const std::string& text);
// The bytes that show text (UTF-8) in font; characters the font lacks
// become "?" in a standard font and glyph 0 in a Unicode font.
std::string EncodeText(host::PDFontImpl& font, const std::string& text);
double TextWidthInPoints(host::PDFontImpl& font, const std::string& text, double size);
// Writes the font programs, widths and maps of the Unicode fonts of doc
// that gained glyphs since the last flush.
void FlushFonts(host::PDDoc doc);

host::PDFont StandardFontOf(host::PDDoc doc, const std::string& baseName);
host::PDFont UnicodeFontFor(host::PDDoc doc, const std::string& text);
// The embedded Unicode font of the TrueType file at path (one per document
// and file); raises a host error when the file cannot be read.
host::PDFont FileFontOf(host::PDDoc doc, const std::string& path);
// Whether font has a glyph for every character of text (UTF-8) but line
// breaks; a standard font has those of WinAnsiEncoding.
bool FontCovers(host::PDFontImpl& font, const std::string& text);
// How far the font's letters reach above and below the baseline, per point
// of size (descent negative).
void FontExtent(const host::PDFontImpl& font, double& ascent, double& descent);

}  // namespace tessarin::app
