// "PDModel": documents, pages, information, permissions, name trees and
// annotations. Pages are addressed by 0-based index.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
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
  // True when the file was damaged beyond what reading it in place could
  // mend, and the document was read from a repaired copy; the file itself is
  // unchanged.
  virtual bool DocWasRepaired(PDDoc /*doc*/) { return false; }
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
  // The label of page index: its page number from 1 when the document
  // keeps no labels. Raises for an index outside.
  virtual std::string DocPageIndexToLabel(PDDoc /*doc*/, int index) { return std::to_string(index + 1); }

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

  // --- Bookmarks, link annotations, actions and destinations --------------
  // A bookmark, an action and a destination are the document's own objects,
  // so each is a CosObj; what these calls answer stays valid while the
  // document is open. Texts are UTF-8 (stored as PDF text).

  // The outline's root, created when missing; its children are the
  // top-level bookmarks.
  virtual CosObj BookmarkRoot(PDDoc doc) = 0;
  // Neighbours in the tree; the null object when there is none. A damaged
  // tree may loop: walkers keep track of what they visited.
  virtual CosObj BookmarkFirstChild(const CosObj& bookmark) = 0;
  virtual CosObj BookmarkLastChild(const CosObj& bookmark) = 0;
  virtual CosObj BookmarkNext(const CosObj& bookmark) = 0;
  virtual CosObj BookmarkParent(const CosObj& bookmark) = 0;
  // Appends a new closed bookmark with that title as the last child of
  // parent; the counts of every ancestor are kept right.
  virtual CosObj BookmarkAddNewChild(PDDoc doc, const CosObj& parent, const std::string& title) = 0;
  virtual std::string BookmarkGetTitle(const CosObj& bookmark) = 0;
  virtual void BookmarkSetTitle(const CosObj& bookmark, const std::string& title) = 0;
  // The bookmark's action; a bookmark with only a destination answers a new
  // go-to action to it that is not stored. The null object when neither.
  virtual CosObj BookmarkGetAction(PDDoc doc, const CosObj& bookmark) = 0;
  // Stores action (the null object removes it) and drops a destination.
  virtual void BookmarkSetAction(const CosObj& bookmark, const CosObj& action) = 0;
  virtual bool BookmarkIsOpen(const CosObj& bookmark) = 0;
  // Keeps the counts of every ancestor right.
  virtual void BookmarkSetOpen(const CosObj& bookmark, bool open) = 0;
  // Indent level: -1 for the root, 0 for a top-level bookmark, 1 below...
  virtual int BookmarkGetLevel(const CosObj& bookmark) = 0;
  // Text style flags: 1 italic, 2 bold.
  virtual int BookmarkGetStyle(const CosObj& bookmark) = 0;
  virtual void BookmarkSetStyle(const CosObj& bookmark, int style) = 0;
  // RGB components 0..1; a bookmark without a color answers black.
  virtual void BookmarkGetColor(const CosObj& bookmark, double rgb[3]) = 0;
  virtual void BookmarkSetColor(const CosObj& bookmark, const double rgb[3]) = 0;
  // The first bookmark below from, depth first in outline order, with that
  // title; the null object when none.
  virtual CosObj BookmarkFind(const CosObj& from, const std::string& title) = 0;

  // Annotations: subtype without the slash ("" when none) and rectangle
  // (normalized; all 0 when missing).
  virtual std::string AnnotSubtype(const CosObj& annot) = 0;
  virtual Rect AnnotRect(const CosObj& annot) = 0;
  // Adds annot (made indirect in doc first when direct) before index of the
  // page's annotations (-1 or past the end: last) and points its "P" at the
  // page.
  virtual void PageAddAnnot(PDDoc doc, int page, int index, const CosObj& annot) = 0;
  virtual void PageRemoveAnnot(PDDoc doc, int page, int index) = 0;
  // The link's action; a link with only a destination answers a new go-to
  // action to it that is not stored. The null object when neither.
  virtual CosObj LinkAnnotGetAction(PDDoc doc, const CosObj& annot) = 0;
  // Stores action (the null object removes it) and drops a destination.
  virtual void LinkAnnotSetAction(const CosObj& annot, const CosObj& action) = 0;

  // A new indirect action of that kind ("GoTo", "URI"...), without details.
  virtual CosObj ActionNew(PDDoc doc, const std::string& kind) = 0;
  // The kind; "" when the object is not an action.
  virtual std::string ActionGetType(const CosObj& action) = 0;
  // The action's destination ("D") as stored: an array, a name or a string.
  virtual CosObj ActionGetDest(const CosObj& action) = 0;
  // The null object removes it.
  virtual void ActionSetDest(const CosObj& action, const CosObj& dest) = 0;

  // Destinations. A coordinate that a view does not fix is unset:
  // kDestUnset (NaN), written as null.
  static constexpr double kDestUnset = std::numeric_limits<double>::quiet_NaN();
  struct DestAttributes {
    // Page index in the document; for a destination that names its page by
    // number (one into another file) that number.
    int page = -1;
    std::string fitType;  // "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"
    // XYZ: left, top; FitH, FitBH: top; FitV, FitBV: left; FitR: all four.
    Rect rect{kDestUnset, kDestUnset, kDestUnset, kDestUnset};
    double zoom = kDestUnset;  // XYZ only; 0 keeps the viewer's zoom
  };
  // A destination array to page of doc (by number with pageAsNumber, for
  // another file) with the coordinates fitType carries.
  virtual CosObj DestCreate(PDDoc doc, int page, const std::string& fitType, const Rect& rect, double zoom,
                            bool pageAsNumber) = 0;
  // The explicit destination: a name or string is looked up in the "Dests"
  // name tree, then in the catalog's old-style "Dests" dictionary; a
  // dictionary gives its "D". The null object when it cannot be resolved.
  virtual CosObj DestResolve(PDDoc doc, const CosObj& dest) = 0;
  // Resolves dest and reads it; false when it cannot be resolved or its page
  // is not a page of doc (nor a number).
  virtual bool DestGetAttributes(PDDoc doc, const CosObj& dest, DestAttributes& attributes) = 0;

  // Page mode of the catalog: 0 don't care, 1 none, 2 thumbnails,
  // 3 bookmarks, 4 full screen, 5 optional content, 6 attachments.
  virtual int DocGetPageMode(PDDoc doc) = 0;
  virtual void DocSetPageMode(PDDoc doc, int mode) = 0;
};

}  // namespace host
#pragma GCC visibility pop
