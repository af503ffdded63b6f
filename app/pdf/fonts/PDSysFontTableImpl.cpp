/*
 * Implements the host's font table on top of FontModel. Font requests go through CallQpdf, while
 * the width and Unicode queries read the font's PDFontImpl directly.
 */
#include "app/pdf/fonts/PDSysFontTableImpl.h"

#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

host::PDFontImpl& FontOf(const host::PDFont& font) {
  // A null font handle is reported as a host error rather than dereferenced.
  if (font.IsNull()) throw host::HostError(kErrQpdfOperation, "No font.");
  return *font.Impl();
}

}  // namespace

host::PDFont PDSysFontTableImpl::StandardFont(host::PDDoc doc, const std::string& baseName) {
  return CallQpdf([&] { return StandardFontOf(doc, baseName); });
}

host::PDFont PDSysFontTableImpl::FontForText(host::PDDoc doc, const std::string& standardName,
                                             const std::string& text) {
  // Text that lies wholly in WinAnsiEncoding uses the named standard font; any other text gets the
  // document's Unicode font.
  return CallQpdf([&] { return IsWinAnsiText(text) ? StandardFontOf(doc, standardName) : UnicodeFontFor(doc, text); });
}

double PDSysFontTableImpl::TextWidth(const host::PDFont& font, const std::string& text, double size) {
  return TextWidthInPoints(FontOf(font), text, size);
}

bool PDSysFontTableImpl::IsUnicodeFont(const host::PDFont& font) { return FontOf(font).unicode != nullptr; }

}  // namespace tessarin::app
