// The host's "PDFEditWrite" table over the content model of
// app/pdf/ContentModel.h. Text runs are encoded for their font when added, so
// a Unicode font knows its glyphs before the page is written back.
#pragma once

#include "host/PDFEditWriteTable.h"

namespace tessarin::app {

class PDFEditWriteTableImpl : public host::PDFEditWriteTable {
 public:
  void ElementSetMatrix(const host::ContentElement& element, const host::Matrix& matrix) override;
  void TextRunSetMatrix(const host::ContentElement& text, int run, const host::Matrix& matrix) override;
  host::ContentElement NewText(host::PDDoc doc) override;
  void TextAddRun(const host::ContentElement& text, const host::PDFont& font, const std::string& chars, double size,
                  const host::Matrix& matrix, const host::GraphicState& state) override;
  host::ContentElement NewPath(host::PDDoc doc, const std::vector<host::PathSegment>& segments, int paint,
                               const host::GraphicState& state) override;
  host::ContentElement NewForm(host::PDDoc doc, const host::CosObj& xobject, const host::Matrix& matrix) override;
  host::ContentElement NewContainer(host::PDDoc doc, const std::string& tag, const host::CosObj& properties) override;
};

}  // namespace tessarin::app
