/*
 * Walks and edits the document outline, a tree of dictionaries linked through First, Last, Next,
 * Prev and Parent, in which each item's Count records how many items show below it. Accessors take
 * a bookmark as a CosObj and check it through Item. New children are appended at the end, and
 * Propagate pushes the change in visible count up through open ancestors; BookmarkSetOpen uses the
 * same path when it flips an item. Upward walks stop at kMaxOutlineDepth, and searches also keep a
 * set of seen objects, so a looping outline ends. BookmarkRoot creates the Outlines dictionary
 * when it is missing, so building an outline starts there.
 */
#include <cstdlib>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

#include "app/pdf/CosObjImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/pdf/QpdfErrors.h"

namespace tessarin::app {
namespace {

using host::CosObj;

// Deeper than any real outline; a deeper chain of parents is a loop.
constexpr int kMaxOutlineDepth = 256;

QPDFObjectHandle Item(const CosObj& bookmark) {
  QPDFObjectHandle handle = CosTableImpl::Unwrap(bookmark);
  if (!handle.isDictionary()) throw host::HostError(kErrQpdfOperation, "The object is not a bookmark.");
  return handle;
}

// Links that are missing or are not dictionaries read as a null CosObj.
CosObj DictOrNull(QPDFObjectHandle handle) { return handle.isDictionary() ? CosTableImpl::Wrap(handle) : CosObj(); }

// Only the outline root lacks a dictionary Parent.
bool IsRoot(QPDFObjectHandle item) { return !item.getKey("/Parent").isDictionary(); }

long long CountOf(QPDFObjectHandle item) {
  QPDFObjectHandle count = item.getKey("/Count");
  // A missing Count reads as 0, the value for an item with no children.
  return count.isInteger() ? count.getIntValue() : 0;
}

void StoreCount(QPDFObjectHandle item, long long count) {
  // Zero is stored as an absent key rather than Count 0.
  if (count == 0)
    item.removeKey("/Count");
  else
    item.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
}

// The items that show below item grew by delta: adjusts its count and, while
// the change stays visible, those of its ancestors. The root is always
// open; an item that gets its first child starts closed.
void Propagate(QPDFObjectHandle item, long long delta) {
  // Worked cases. An open item with Count 3 and delta 1 becomes 4 and passes 1 up. A closed item
  // with Count -2 and delta 1 becomes -3 and stops. A childless non-root item (Count 0) is treated
  // as closed, so it becomes -1: its first child starts closed.
  for (int depth = 0; item.isDictionary() && delta != 0 && depth < kMaxOutlineDepth; ++depth) {
    long long old = CountOf(item);
    bool open = IsRoot(item) || old > 0;
    // A negative delta is clamped at zero, so a count can never change sign here.
    long long magnitude = std::max(std::llabs(old) + delta, 0LL);
    StoreCount(item, open ? magnitude : -magnitude);
    if (!open) return;
    // The next delta is what this item actually changed by, so a clamp at zero carries upward
    // unchanged.
    delta = magnitude - old;
    item = item.getKey("/Parent");
  }
}

CosObj FindBelow(QPDFObjectHandle from, const std::string& title, std::set<QPDFObjGen>& seen, int depth) {
  if (depth > kMaxOutlineDepth) return {};
  for (QPDFObjectHandle child = from.getKey("/First"); child.isDictionary(); child = child.getKey("/Next")) {
    // A repeated indirect child ends that chain of siblings with null; the caller then goes on to
    // its own next sibling.
    if (child.isIndirect() && !seen.insert(child.getObjGen()).second) return {};
    QPDFObjectHandle text = child.getKey("/Title");
    // Titles are compared as UTF-8 in pre-order, children in Next order, and the first match wins.
    if (text.isString() && text.getUTF8Value() == title) return CosTableImpl::Wrap(child);
    CosObj found = FindBelow(child, title, seen, depth + 1);
    if (!found.IsNull()) return found;
  }
  return {};
}

}  // namespace

CosObj PDModelTableImpl::BookmarkRoot(host::PDDoc doc) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle catalog = qpdf.getRoot();
    QPDFObjectHandle root = catalog.getKey("/Outlines");
    // When the outline is missing, reading the root creates an indirect Outlines dictionary and
    // stores it in the catalog.
    if (!root.isDictionary()) {
      root = qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
      catalog.replaceKey("/Outlines", root);
    }
    return CosTableImpl::Wrap(root);
  });
}

CosObj PDModelTableImpl::BookmarkFirstChild(const CosObj& bookmark) {
  return CallQpdf([&] { return DictOrNull(Item(bookmark).getKey("/First")); });
}

CosObj PDModelTableImpl::BookmarkLastChild(const CosObj& bookmark) {
  return CallQpdf([&] { return DictOrNull(Item(bookmark).getKey("/Last")); });
}

CosObj PDModelTableImpl::BookmarkNext(const CosObj& bookmark) {
  return CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    QPDFObjectHandle next = item.getKey("/Next");
    // A Next that points back at the item itself reads as the end of the list, so a one-item loop
    // does not trap a walker.
    return next.isSameObjectAs(item) ? CosObj() : DictOrNull(next);
  });
}

CosObj PDModelTableImpl::BookmarkParent(const CosObj& bookmark) {
  return CallQpdf([&] { return DictOrNull(Item(bookmark).getKey("/Parent")); });
}

CosObj PDModelTableImpl::BookmarkAddNewChild(host::PDDoc doc, const CosObj& parent, const std::string& title) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle owner = Item(parent);
    QPDFObjectHandle child = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    child.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    child.replaceKey("/Parent", owner);
    QPDFObjectHandle last = owner.getKey("/Last");
    // The child is linked after the current Last, or becomes First when the parent has no
    // children.
    if (last.isDictionary()) {
      last.replaceKey("/Next", child);
      child.replaceKey("/Prev", last);
    } else {
      owner.replaceKey("/First", child);
    }
    owner.replaceKey("/Last", child);
    // Counts are updated only after the links are in place. A parent with no children gets Count
    // -1, while the root gets 1.
    Propagate(owner, 1);
    return CosTableImpl::Wrap(child);
  });
}

std::string PDModelTableImpl::BookmarkGetTitle(const CosObj& bookmark) {
  return CallQpdf([&] {
    QPDFObjectHandle title = Item(bookmark).getKey("/Title");
    return title.isString() ? title.getUTF8Value() : std::string();
  });
}

void PDModelTableImpl::BookmarkSetTitle(const CosObj& bookmark, const std::string& title) {
  CallQpdf([&] { Item(bookmark).replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title)); });
}

CosObj PDModelTableImpl::BookmarkGetAction(host::PDDoc doc, const CosObj& bookmark) {
  // Called only for its checks, as in LinkAnnotGetAction.
  DocData(doc);
  return CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    QPDFObjectHandle action = item.getKey("/A");
    if (action.isDictionary()) return CosTableImpl::Wrap(action);
    QPDFObjectHandle dest = item.getKey("/Dest");
    // A lone Dest is returned wrapped in a new GoTo that is not stored in the item.
    if (dest.isNull()) return CosObj();
    QPDFObjectHandle goTo = QPDFObjectHandle::parse("<< /S /GoTo >>");
    goTo.replaceKey("/D", dest);
    return CosTableImpl::Wrap(goTo);
  });
}

void PDModelTableImpl::BookmarkSetAction(const CosObj& bookmark, const CosObj& action) {
  CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    // Dest is removed in every case, so the item never keeps both keys; a null action clears both.
    item.removeKey("/Dest");
    if (action.IsNull())
      item.removeKey("/A");
    else
      item.replaceKey("/A", CosTableImpl::Unwrap(action));
  });
}

bool PDModelTableImpl::BookmarkIsOpen(const CosObj& bookmark) {
  // Only a positive Count is open, so childless items read as closed.
  return CallQpdf([&] { return CountOf(Item(bookmark)) > 0; });
}

void PDModelTableImpl::BookmarkSetOpen(const CosObj& bookmark, bool open) {
  CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    long long old = CountOf(item);
    // The root, childless items, and items already in the requested state are left unchanged.
    if (IsRoot(item) || (old > 0) == open || old == 0) return;
    // Flipping the sign switches state. Closing an item with Count 3 stores -3 and passes -3 to
    // the parent; opening an item with Count -3 passes +3.
    StoreCount(item, -old);
    Propagate(item.getKey("/Parent"), -old);
  });
}

int PDModelTableImpl::BookmarkGetLevel(const CosObj& bookmark) {
  return CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    // Starts at -1, so the root is -1 and its children are level 0.
    int level = -1;
    for (; item.getKey("/Parent").isDictionary(); item = item.getKey("/Parent"))
      if (++level > kMaxOutlineDepth) RaiseDocError(host::kErrDamaged, "The bookmark tree loops.");
    return level;
  });
}

int PDModelTableImpl::BookmarkGetStyle(const CosObj& bookmark) {
  return CallQpdf([&] {
    QPDFObjectHandle flags = Item(bookmark).getKey("/F");
    // Only the low two bits of F are returned, so F 7 reads as 3.
    return flags.isInteger() ? static_cast<int>(flags.getIntValue() & 3) : 0;
  });
}

void PDModelTableImpl::BookmarkSetStyle(const CosObj& bookmark, int style) {
  CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    // Only the low two bits are written, and 0 removes F, so any other bits in F are lost.
    if (style & 3)
      item.replaceKey("/F", QPDFObjectHandle::newInteger(style & 3));
    else
      item.removeKey("/F");
  });
}

void PDModelTableImpl::BookmarkGetColor(const CosObj& bookmark, double rgb[3]) {
  CallQpdf([&] {
    QPDFObjectHandle color = Item(bookmark).getKey("/C");
    for (int i = 0; i < 3; ++i) {
      QPDFObjectHandle component = color.isArray() ? color.getArrayItem(i) : QPDFObjectHandle::newNull();
      // Missing or non-numeric components read as 0, so an item without C reads as black.
      rgb[i] = component.isNumber() ? component.getNumericValue() : 0.0;
    }
  });
}

void PDModelTableImpl::BookmarkSetColor(const CosObj& bookmark, const double rgb[3]) {
  CallQpdf([&] {
    QPDFObjectHandle item = Item(bookmark);
    // Black is stored as an absent C, matching the default on read.
    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return item.removeKey("/C");
    QPDFObjectHandle color = QPDFObjectHandle::newArray();
    for (int i = 0; i < 3; ++i) color.appendItem(QPDFObjectHandle::newReal(rgb[i], 4, true));
    item.replaceKey("/C", color);
  });
}

CosObj PDModelTableImpl::BookmarkFind(const CosObj& from, const std::string& title) {
  return CallQpdf([&] {
    std::set<QPDFObjGen> seen;
    // The search starts with from's children; from's own title is never compared.
    return FindBelow(Item(from), title, seen, 0);
  });
}

}  // namespace tessarin::app
