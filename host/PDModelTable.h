// "PDModel": documents, pages, information, permissions, name trees and
// annotations. Pages are addressed by 0-based index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/CosTable.h"
#include "host/HostTypes.h"
#include "host/ViewTable.h"

#pragma GCC visibility push(default)
namespace host {

struct Rect {
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

// Save flags.
constexpr std::uint16_t kSaveFull = 0x01;
constexpr std::uint16_t kSaveLinearized = 0x04;
constexpr std::uint16_t kSaveCollectGarbage = 0x20;

// Host error codes of document operations, so that callers can tell them
// apart; the error's text says the same to the user.
constexpr int kErrFileNotFound = 0x40001;
constexpr int kErrDamaged = 0x40002;
constexpr int kErrNeedsPassword = 0x40003;
constexpr int kErrCannotWrite = 0x40004;
constexpr int kErrCancelled = 0x40005;

// Permission object classes and operations.
constexpr int kPermDocument = 1;
constexpr int kPermPage = 2;
constexpr int kPermBookmarks = 4;
constexpr int kPermForm = 7;
constexpr int kPermOpModify = 4;
constexpr int kPermOpCopy = 5;
constexpr int kPermOpAssemble = 21;

class PDModelTable : public HostTable {
 public:
  // Opens the PDF at path (repairing a damaged file when it can). Raises
  // kErrFileNotFound, kErrDamaged or kErrNeedsPassword.
  virtual PDDoc DocOpen(HostPath path, bool repair) = 0;
  virtual PDDoc DocCreate() = 0;
  // A closed handle is unusable.
  virtual void DocClose(PDDoc doc) = 0;
  // Writes the whole document to path through a temporary file in the same
  // folder, so a failure never leaves a half-written file, and the file the
  // document was read from may be the target. A major version above 0 is the
  // least PDF version to write. Raises kErrCannotWrite.
  virtual void DocSave(PDDoc doc, std::uint16_t saveFlags, HostPath path, const ProgressMonitor* monitor,
                       void* monitorData, int major, int minor) = 0;

  virtual int DocGetNumPages(PDDoc doc) = 0;
  virtual void DocGetVersion(PDDoc doc, int& major, int& minor) = 0;
  // One element of the file identifier (0 permanent, 1 changing) as bytes;
  // empty when the document has none.
  virtual std::string DocGetID(PDDoc doc, int element) = 0;
  // The path the document was read from; empty for a new document.
  virtual std::string DocGetPath(PDDoc doc) = 0;
  // The size of the file the document was read from; 0 for a new one.
  virtual std::uint64_t DocGetFileSize(PDDoc doc) = 0;
  // Information entries as the bytes of their PDF strings; empty when absent.
  virtual std::string DocGetInfo(PDDoc doc, const std::string& key) = 0;
  virtual void DocSetInfo(PDDoc doc, const std::string& key, const std::string& bytes) = 0;
  virtual CosObj DocGetCatalog(PDDoc doc) = 0;
  virtual CosObj DocGetTrailer(PDDoc doc) = 0;
  // 0 when the operation on the object class is permitted by the
  // document's security settings; nonzero otherwise.
  virtual int DocPermRequest(PDDoc doc, int objectClass, int operation) = 0;

  // Pages.
  virtual CosObj PageObject(PDDoc doc, int index) = 0;
  virtual Rect PageMediaBox(PDDoc doc, int index) = 0;
  // Creates a page with the media box after page after (-1: first).
  virtual void DocCreatePage(PDDoc doc, int after, const Rect& mediaBox) = 0;
  virtual void DocDeletePages(PDDoc doc, int first, int last) = 0;
  // Moves page so that it follows page after (-1: first).
  virtual void DocMovePage(PDDoc doc, int after, int page) = 0;
  // Inserts count pages of source from first after page after (-1: first).
  virtual void DocInsertPages(PDDoc doc, int after, PDDoc source, int first, int count) = 0;
  // The index of the page with that label; -1 when none.
  virtual int DocPageLabelToIndex(PDDoc doc, const std::string& label) = 0;

  // Name trees of the catalog's "Names" dictionary ("EmbeddedFiles"...).
  virtual bool NameTreeExists(PDDoc doc, const std::string& tree) = 0;
  // Absent key: the null object.
  virtual CosObj NameTreeLookup(PDDoc doc, const std::string& tree, const std::string& key) = 0;
  // Puts the value in key order; the tree is created when missing.
  virtual void NameTreePut(PDDoc doc, const std::string& tree, const std::string& key, const CosObj& value) = 0;
  // Entries in tree order; visit answers false to stop.
  virtual void NameTreeEnumerate(PDDoc doc, const std::string& tree,
                                 const std::function<bool(const std::string& key, const CosObj& value)>& visit) = 0;
  // The tree's root dictionary, created when missing.
  virtual CosObj NameTreeRoot(PDDoc doc, const std::string& tree) = 0;

  // Annotations of a page, as their dictionaries.
  virtual int PageAnnotCount(PDDoc doc, int page) = 0;
  virtual CosObj PageAnnot(PDDoc doc, int page, int index) = 0;
};

}  // namespace host
#pragma GCC visibility pop
