// What a host::PDDoc points at in this host.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "host/CosTable.h"

namespace tessarin::app {

struct DocFonts;

struct PDDocData {
  std::shared_ptr<QPDF> qpdf;
  std::string path;  // empty for a new document
  std::uint64_t fileSize = 0;
  // The least version the document is written with: 1.7 for new documents,
  // raised by pages inserted from newer files.
  int minMajor = 1;
  int minMinor = 0;
  // Documents whose pages were copied in and that must live as long as
  // this one. A copied stream reads its data from the source's file when
  // this document is written, without the source document: only sources
  // that provide stream data themselves are kept.
  std::vector<std::shared_ptr<QPDF>> sources;
  // Some streams of the document take their data from a provider that needs
  // the document itself (streams read from a file when written, streams
  // copied in from another document).
  bool providesStreamData = false;
  // The document, or one whose pages were copied in, had a form when it was
  // opened: its pages may carry field appearances qpdf generated.
  bool hadForm = false;
  // The file is damaged: the document was read from a repaired copy of it.
  bool repaired = false;
  // Page and information changes so far (PDModelTableImpl::DocChangeCount).
  std::uint64_t changes = 0;
  // Fonts made for text the host draws into this document.
  std::shared_ptr<DocFonts> fonts;
  // Page deletions not yet made in the page tree: each deletion in qpdf
  // renumbers every later page, so a run of them waits for the next
  // operation on the document and is made in one edit (FlushPageEdits).
  // pages is the page list as the deletions left it; removed holds the
  // deleted pages in the order they were deleted.
  struct PendingDeletions {
    std::vector<QPDFObjectHandle> pages;
    std::vector<QPDFObjectHandle> removed;
  };
  std::unique_ptr<PendingDeletions> pendingDeletions;

  static host::PDDoc Handle(PDDocData* data) { return reinterpret_cast<host::PDDoc>(data); }
};

// The document behind a handle; raises a host error for a null handle.
// Both make pending page deletions first, so that every operation sees
// the page tree as the calls so far left it.
PDDocData& DocData(host::PDDoc doc);
QPDF& DocQpdf(host::PDDoc doc);
// The same without making pending deletions.
PDDocData& DocDataAsIs(host::PDDoc doc);

}  // namespace tessarin::app
