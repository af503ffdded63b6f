// The host's "PDModel" table over qpdf. A PDDoc owns its QPDF; pages are
// looked up through qpdf's page cache, which every page operation keeps
// current, so counts and indexes change at once.
//
// DocInsertPages copies page data lazily: the target keeps the source's
// parsed file alive until it is closed itself, so the caller may close the
// source at once. Name trees are read in the order of their arrays, so a
// tree whose keys were appended out of order still finds every key.
// DocSave always drops unreferenced objects (kSaveCollectGarbage is implied)
// and, when linearizing, writes twice. Every qpdf failure raises a
// host::HostError (kErr... of host/PDModelTable.h where one fits); qpdf's
// warnings are kept from the console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/pdf/CosTableImpl.h"
#include "app/services/CoreTableImpl.h"
#include "app/services/SupportTableImpl.h"
#include "host/PDModelTable.h"

namespace tessarin::app {

struct PDDocData;

class PDModelTableImpl : public host::PDModelTable {
 public:
  PDModelTableImpl(CoreTableImpl& core, SupportTableImpl& support);
  // Told the file each time a document is read from one.
  void SetOpenObserver(std::function<void(const std::string&)> observer) { openObserver_ = std::move(observer); }

  // A file qpdf cannot read, or whose page tree is broken, is read (when
  // repair is allowed) from a copy MuPDF repaired (app/pdf/MuPdfRepair.h);
  // DocWasRepaired then answers true.
  host::PDDoc DocOpen(host::HostPath path, bool repair) override;
  bool DocWasRepaired(host::PDDoc doc) override;
  host::PDDoc DocCreate() override;
  void DocClose(host::PDDoc doc) override;
  void DocSave(host::PDDoc doc, std::uint16_t saveFlags, host::HostPath path, const host::ProgressMonitor* monitor,
               void* monitorData, int major, int minor) override;

  int DocGetNumPages(host::PDDoc doc) override;
  // Grows with every change of the document's pages or information: the
  // viewer's way to know it has unsaved changes.
  std::uint64_t DocChangeCount(host::PDDoc doc);
  void DocGetVersion(host::PDDoc doc, int& major, int& minor) override;
  std::string DocGetID(host::PDDoc doc, int element) override;
  std::string DocGetPath(host::PDDoc doc) override;
  std::uint64_t DocGetFileSize(host::PDDoc doc) override;
  std::string DocGetInfo(host::PDDoc doc, const std::string& key) override;
  void DocSetInfo(host::PDDoc doc, const std::string& key, const std::string& bytes) override;
  host::CosObj DocGetCatalog(host::PDDoc doc) override;
  host::CosObj DocGetTrailer(host::PDDoc doc) override;
  int DocPermRequest(host::PDDoc doc, int objectClass, int operation) override;

  host::CosObj PageObject(host::PDDoc doc, int index) override;
  host::Rect PageMediaBox(host::PDDoc doc, int index) override;
  void DocCreatePage(host::PDDoc doc, int after, const host::Rect& mediaBox) override;
  void DocDeletePages(host::PDDoc doc, int first, int last) override;
  void DocMovePage(host::PDDoc doc, int after, int page) override;
  void DocInsertPages(host::PDDoc doc, int after, host::PDDoc source, int first, int count) override;
  int DocPageLabelToIndex(host::PDDoc doc, const std::string& label) override;
  std::string DocPageIndexToLabel(host::PDDoc doc, int index) override;

  bool NameTreeExists(host::PDDoc doc, const std::string& tree) override;
  host::CosObj NameTreeLookup(host::PDDoc doc, const std::string& tree, const std::string& key) override;
  void NameTreePut(host::PDDoc doc, const std::string& tree, const std::string& key,
                   const host::CosObj& value) override;
  void NameTreeEnumerate(host::PDDoc doc, const std::string& tree,
                         const std::function<bool(const std::string& key, const host::CosObj& value)>& visit) override;
  host::CosObj NameTreeRoot(host::PDDoc doc, const std::string& tree) override;

  int PageAnnotCount(host::PDDoc doc, int page) override;
  host::CosObj PageAnnot(host::PDDoc doc, int page, int index) override;

  // Bookmarks (app/pdf/PDModelBookmarks.cpp). The outline's counts are adjusted
  // up the ancestors while a change shows: a change costs its depth at most.
  host::CosObj BookmarkRoot(host::PDDoc doc) override;
  host::CosObj BookmarkFirstChild(const host::CosObj& bookmark) override;
  host::CosObj BookmarkLastChild(const host::CosObj& bookmark) override;
  host::CosObj BookmarkNext(const host::CosObj& bookmark) override;
  host::CosObj BookmarkParent(const host::CosObj& bookmark) override;
  host::CosObj BookmarkAddNewChild(host::PDDoc doc, const host::CosObj& parent, const std::string& title) override;
  std::string BookmarkGetTitle(const host::CosObj& bookmark) override;
  void BookmarkSetTitle(const host::CosObj& bookmark, const std::string& title) override;
  host::CosObj BookmarkGetAction(host::PDDoc doc, const host::CosObj& bookmark) override;
  void BookmarkSetAction(const host::CosObj& bookmark, const host::CosObj& action) override;
  bool BookmarkIsOpen(const host::CosObj& bookmark) override;
  void BookmarkSetOpen(const host::CosObj& bookmark, bool open) override;
  int BookmarkGetLevel(const host::CosObj& bookmark) override;
  int BookmarkGetStyle(const host::CosObj& bookmark) override;
  void BookmarkSetStyle(const host::CosObj& bookmark, int style) override;
  void BookmarkGetColor(const host::CosObj& bookmark, double rgb[3]) override;
  void BookmarkSetColor(const host::CosObj& bookmark, const double rgb[3]) override;
  host::CosObj BookmarkFind(const host::CosObj& from, const std::string& title) override;

  // Annotations, actions and destinations (app/pdf/PDModelActions.cpp).
  std::string AnnotSubtype(const host::CosObj& annot) override;
  host::Rect AnnotRect(const host::CosObj& annot) override;
  void PageAddAnnot(host::PDDoc doc, int page, int index, const host::CosObj& annot) override;
  void PageRemoveAnnot(host::PDDoc doc, int page, int index) override;
  host::CosObj LinkAnnotGetAction(host::PDDoc doc, const host::CosObj& annot) override;
  void LinkAnnotSetAction(const host::CosObj& annot, const host::CosObj& action) override;
  host::CosObj ActionNew(host::PDDoc doc, const std::string& kind) override;
  std::string ActionGetType(const host::CosObj& action) override;
  host::CosObj ActionGetDest(const host::CosObj& action) override;
  void ActionSetDest(const host::CosObj& action, const host::CosObj& dest) override;
  host::CosObj DestCreate(host::PDDoc doc, int page, const std::string& fitType, const host::Rect& rect, double zoom,
                          bool pageAsNumber) override;
  host::CosObj DestResolve(host::PDDoc doc, const host::CosObj& dest) override;
  bool DestGetAttributes(host::PDDoc doc, const host::CosObj& dest, DestAttributes& attributes) override;
  int DocGetPageMode(host::PDDoc doc) override;
  void DocSetPageMode(host::PDDoc doc, int mode) override;

 private:
  // Reads file into data.qpdf, which is set only on success; raises what
  // qpdf raises.
  static void ReadDocument(PDDocData& data, const std::string& file, bool repair);
  // Reads data from a repaired copy of file, which is removed again; false
  // when MuPDF cannot repair it or qpdf cannot read the copy either.
  static bool ReadRepairedCopy(PDDocData& data, const std::string& file);

  CoreTableImpl& core_;
  SupportTableImpl& support_;
  std::function<void(const std::string&)> openObserver_;
};

}  // namespace tessarin::app
