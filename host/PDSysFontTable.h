// "PDSysFont": fonts for text the program draws itself.
#pragma once

#include <memory>
#include <string>

#include "host/CosTable.h"
#include "host/HostTypes.h"

#pragma GCC visibility push(default)
namespace host {

struct PDFontImpl;

// A font of one document. Copies refer to the same font.
class PDFont {
 public:
  PDFont() = default;
  explicit PDFont(std::shared_ptr<PDFontImpl> impl) : impl_(std::move(impl)) {}
  bool IsNull() const { return !impl_; }
  const std::shared_ptr<PDFontImpl>& Impl() const { return impl_; }

 private:
  std::shared_ptr<PDFontImpl> impl_;
};

class PDSysFontTable : public HostTable {
 public:
  // One of the 14 standard fonts ("Times-Roman", "Helvetica"...), of subtype
  // "Type1" with "WinAnsiEncoding". Raises for another name.
  virtual PDFont StandardFont(PDDoc doc, const std::string& baseName) = 0;
  // A font that shows every character of text (UTF-8): the standard font
  // when WinAnsiEncoding holds them all, otherwise an embedded Unicode
  // TrueType font of the system ("Type0", "Identity-H", with "ToUnicode"),
  // the first that has every character, else the one that has most.
  virtual PDFont FontForText(PDDoc doc, const std::string& standardName, const std::string& text) = 0;
  // Width in points of text set in font at size, unrotated.
  virtual double TextWidth(const PDFont& font, const std::string& text, double size) = 0;
  // Whether the font is an embedded Unicode font.
  virtual bool IsUnicodeFont(const PDFont& font) = 0;
};

}  // namespace host
#pragma GCC visibility pop
