// What content handles hold in this host: a content stream cut into
// elements. Elements read from a stream keep their bytes and are written
// back unchanged; new elements are written from their description, each in
// a saved graphics state of its own, so that nothing the page set up can
// change how they look.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "host/PDFEditWriteTable.h"
#include "host/PDSysFontTable.h"
#include "host/PagePDEContentTable.h"

namespace host {

struct ContentEntry;

struct PageContentImpl {
  QPDF* qpdf = nullptr;
  host::PDDoc doc = nullptr;
  // The page whose content this is; uninitialized for a form's content.
  QPDFObjectHandle page;
  // Resources that the content's names refer to.
  QPDFObjectHandle resources;
  // Elements and, between them, the operators that only set state.
  std::vector<ContentEntry> entries;
  // Entry index of each element; rebuilt after changes to entries.
  std::vector<std::size_t> elementEntries;
  bool elementEntriesValid = false;
};

struct TextRunData {
  // Read runs: the font's resource name and dictionary and the shown bytes.
  std::string fontName;
  QPDFObjectHandle font;
  std::string bytes;
  host::Matrix matrix;
  // New runs: also the text as given.
  std::string chars;
  host::PDFont pdFont;
  double size = 0;
  host::GraphicState state;
};

struct ContentElementImpl {
  int type = host::kElementOther;
  bool generated = false;
  QPDF* qpdf = nullptr;
  host::PDDoc doc = nullptr;
  // Read elements: the bytes as found; for a container, its opening operator.
  std::string raw;
  host::Matrix matrix;
  bool matrixSet = false;
  QPDFObjectHandle resources;
  // Forms and images drawn by "Do".
  QPDFObjectHandle xobject;
  std::vector<TextRunData> runs;
  // Containers: their elements; forms: their content once read.
  std::shared_ptr<PageContentImpl> inner;
  // New paths.
  std::string pathOperators;
  int paint = 0;
  host::GraphicState state;
  // New containers.
  std::string tag;
  QPDFObjectHandle properties;
};

struct ContentEntry {
  std::shared_ptr<ContentElementImpl> element;  // null for state operators
  std::string raw;
};

}  // namespace host

namespace tessarin::app {

// Cuts data (a decoded content stream) into elements. Raises kErrDamaged
// when it cannot be parsed.
void ParseContent(const std::string& data, host::PageContentImpl& content);
// The stream data of the content; resources new elements need are added to
// the content's resources.
std::string SerializeContent(host::PageContentImpl& content);
// The decoded data of a page's content streams, joined.
std::string PageContentData(QPDFObjectHandle page);
// Entry index of the element with that index; raises when out of range.
std::size_t EntryOfElement(host::PageContentImpl& content, int index);
int ElementCount(host::PageContentImpl& content);
std::string FormatNumber(double value);
std::string FormatMatrix(const host::Matrix& m);

}  // namespace tessarin::app
