/*
 * Gives the host editable access to a page's drawing content as an ordered list of elements.
 * AcquirePageContent parses the page's content stream into a PageContentImpl that records the
 * document, page and resources. The element methods then edit that object's entries in memory.
 * Nothing reaches the document until SetPageContent serializes the entries into a new content
 * stream, after flushing fonts and giving the page resources of its own.
 */
#include "app/pdf/PagePDEContentTableImpl.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include "app/pdf/ContentModel.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {

// Turns a null handle into a HostError instead of a null dereference; ElementOf below does the
// same for elements.
host::PageContentImpl& ContentOf(const host::PageContent& content) {
  if (content.IsNull()) throw host::HostError(kErrQpdfOperation, "No page content.");
  return *content.Impl();
}

host::ContentElementImpl& ElementOf(const host::ContentElement& element) {
  if (element.IsNull()) throw host::HostError(kErrQpdfOperation, "No content element.");
  return *element.Impl();
}

namespace {

// Resources the page owns alone, so that names added for new elements
// show up on no other page that shared or inherited them.
QPDFObjectHandle OwnResources(QPDFObjectHandle page) {
  QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
  } else if (resources.isIndirect()) {
    // Copying an indirect dictionary and its direct subdictionaries, such as a direct /Font map,
    // keeps names added later off other pages; indirect subdictionaries stay shared.
    resources = resources.shallowCopy();
    for (auto& [key, value] : resources.ditems())
      if (value.isDictionary() && !value.isIndirect()) resources.replaceKey(key, value.shallowCopy());
  }
  page.replaceKey("/Resources", resources);
  return resources;
}

}  // namespace

// Zero-based: with three pages, only 0 to 2 succeed, and -1 or 3 raise.
QPDFObjectHandle PageObjectAt(host::PDDoc doc, int index) {
  const auto& pages = DocQpdf(doc).getAllPages();
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
    throw host::HostError(kErrQpdfOperation, "There is no page " + std::to_string(index) + ".");
  return pages[static_cast<std::size_t>(index)];
}

host::PageContent PagePDEContentTableImpl::AcquirePageContent(host::PDDoc doc, int page) {
  return CallQpdf([&] {
    QPDFObjectHandle pageObject = PageObjectAt(doc, page);
    auto content = std::make_shared<host::PageContentImpl>();
    content->qpdf = &DocQpdf(doc);
    content->doc = doc;
    content->page = pageObject;
    // Passing false reads inherited resources without copying them onto the page, so acquiring
    // content changes nothing in the document.
    content->resources = QPDFPageObjectHelper(pageObject).getAttribute("/Resources", false);
    ParseContent(PageContentData(pageObject), *content);
    return host::PageContent(content);
  });
}

int PagePDEContentTableImpl::ContentElementCount(const host::PageContent& content) {
  return ElementCount(ContentOf(content));
}

host::ContentElement PagePDEContentTableImpl::ContentGetElement(const host::PageContent& content, int index) {
  host::PageContentImpl& impl = ContentOf(content);
  return host::ContentElement(impl.entries[EntryOfElement(impl, index)].element);
}

void PagePDEContentTableImpl::ContentAddElement(const host::PageContent& content, int where,
                                                const host::ContentElement& element) {
  host::PageContentImpl& impl = ContentOf(content);
  ElementOf(element);
  // Any other value of where appends: with four elements, where 4 or -7 adds at the end, while
  // where 2 inserts before the third element's entry.
  std::size_t at = impl.entries.size();
  if (where == host::kBeforeFirst)
    at = 0;
  else if (where >= 0 && where < ElementCount(impl))
    at = EntryOfElement(impl, where);
  impl.entries.insert(impl.entries.begin() + static_cast<std::ptrdiff_t>(at), host::ContentEntry{element.Impl(), {}});
  // Element positions are stale once an entry is inserted.
  impl.elementEntriesValid = false;
}

void PagePDEContentTableImpl::ContentRemoveElement(const host::PageContent& content, int index) {
  host::PageContentImpl& impl = ContentOf(content);
  const std::size_t entry = EntryOfElement(impl, index);
  impl.entries.erase(impl.entries.begin() + static_cast<std::ptrdiff_t>(entry));
  auto& positions = impl.elementEntries;
  positions.erase(positions.begin() + index);
  // Every later element's entry moves up by one: after removing element 1, entry 5 becomes 4.
  for (auto it = positions.begin() + index; it != positions.end(); ++it) --*it;
}

void PagePDEContentTableImpl::SetPageContent(const host::PageContent& content) {
  host::PageContentImpl& impl = ContentOf(content);
  if (!impl.page.isInitialized()) throw host::HostError(kErrQpdfOperation, "The content belongs to no page.");
  CallQpdf([&] {
    // Fonts are flushed before serializing, so the new content refers to fonts that are already
    // written.
    FlushFonts(impl.doc);
    impl.resources = OwnResources(impl.page);
    std::string data = SerializeContent(impl);
    // The new stream replaces the whole /Contents value, including an array of several streams.
    impl.page.replaceKey("/Contents", impl.qpdf->newStream(data));
  });
}

}  // namespace tessarin::app
