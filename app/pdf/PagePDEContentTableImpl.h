// The host's "PagePDEContent" table over qpdf and the content model of
// app/pdf/ContentModel.h. Every qpdf failure raises a host::HostError.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include "host/PagePDEContentTable.h"

namespace tessarin::app {

class PagePDEContentTableImpl : public host::PagePDEContentTable {
 public:
  host::PageContent AcquirePageContent(host::PDDoc doc, int page) override;
  int ContentElementCount(const host::PageContent& content) override;
  host::ContentElement ContentGetElement(const host::PageContent& content, int index) override;
  void ContentAddElement(const host::PageContent& content, int where, const host::ContentElement& element) override;
  void ContentRemoveElement(const host::PageContent& content, int index) override;
  void SetPageContent(const host::PageContent& content) override;
};

// The content behind a handle; raises for a null one.
host::PageContentImpl& ContentOf(const host::PageContent& content);
host::ContentElementImpl& ElementOf(const host::ContentElement& element);
// The page object of doc at index; raises when there is none.
QPDFObjectHandle PageObjectAt(host::PDDoc doc, int index);

}  // namespace tessarin::app
