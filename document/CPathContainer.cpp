/*
 * Wraps the shapes in one marked-content container: each shape is drawn into the container's own
 * content, then the container is appended to the page content.
 */
#include "document/CPathContainer.h"

#include "host/Tables.h"

namespace tessarin {

bool CPathContainer::AddToContent(const host::PageContent& content) {
  if (content.IsNull()) return false;
  host::AcquiredTables& tables = host::Tables();
  try {
    host::CosObj properties;
    if (document) {
      properties = tables.cos->NewDict(document);
      tables.cos->DictPut(properties, "Tag", tables.cos->NewInteger(document, tagNumber));
    }
    const host::ContentElement container = tables.pdfEditWrite->NewContainer(document, tag, properties);
    const host::PageContent inside = tables.pdfEditRead->ElementContent(container);
    bool ok = true;
    // Every shape is tried even after a failure or a null entry; ok only records that one
    // happened.
    for (auto& shape : shapes) ok = shape && shape->AddToContent(inside) && ok;
    tables.pagePDEContent->ContentAddElement(content, host::kAfterLast, container);
    return ok;
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin
