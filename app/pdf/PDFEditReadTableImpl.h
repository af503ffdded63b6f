// The host's "PDFEditRead" table over the content model of
// app/pdf/ContentModel.h. Every qpdf failure raises a host::HostError.
#pragma once

#include "host/PDFEditReadTable.h"

namespace tessarin::app {

class PDFEditReadTableImpl : public host::PDFEditReadTable {
 public:
  int ElementType(const host::ContentElement& element) override;
  host::Matrix ElementMatrix(const host::ContentElement& element) override;
  host::CosObj FormStream(const host::ContentElement& element) override;
  // A form's content is read once and kept with the element.
  host::PageContent ElementContent(const host::ContentElement& element) override;
  host::PageContent ContentFromStream(host::PDDoc doc, const host::CosObj& stream,
                                      const host::CosObj& resources) override;
  int TextRunCount(const host::ContentElement& text) override;
  std::string TextRunText(const host::ContentElement& text, int run) override;
  host::Matrix TextRunMatrix(const host::ContentElement& text, int run) override;
};

}  // namespace tessarin::app
