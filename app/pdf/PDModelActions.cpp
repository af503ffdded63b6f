/*
 * Reads and edits annotations, link actions, destinations and the catalog's page mode of a
 * qpdf-backed document. Each entry point runs its qpdf work inside CallQpdf, takes objects in as
 * CosObj handles and hands results back as CosObj handles, converting through CosTableImpl.
 * Destinations are built and read through one table, SidesOf, which fixes the members that follow
 * the page and fit name for each view, so DestCreate and DestGetAttributes agree on the array
 * layout. A named destination is looked up first in the "Dests" name tree and then in the
 * catalog's older Dests dictionary. Methods that take a document go through DocQpdf or DocData,
 * which apply any queued page deletions before anything is read.
 */
#include <cmath>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

#include "app/pdf/CosObjImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/pdf/QpdfErrors.h"

namespace tessarin::app {
namespace {

using host::CosObj;

// Unwraps obj and requires a dictionary; what only shapes the error text, so "an annotation" gives
// "The object is not an annotation."
QPDFObjectHandle Dict(const CosObj& obj, const char* what) {
  QPDFObjectHandle handle = CosTableImpl::Unwrap(obj);
  if (!handle.isDictionary()) throw host::HostError(kErrQpdfOperation, std::string("The object is not ") + what + ".");
  return handle;
}

// Index is zero-based into qpdf's page list; any index outside it, negatives included, raises an
// operation error instead of indexing the vector.
QPDFObjectHandle PageAt(QPDF& qpdf, int index) {
  const auto& pages = qpdf.getAllPages();
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
    throw host::HostError(kErrQpdfOperation, "There is no page " + std::to_string(index) + ".");
  return pages[index];
}

// The action a lone destination stands for; not stored anywhere.
CosObj GoToFor(QPDFObjectHandle dest) {
  // The GoTo dictionary is direct and unattached to the holder, so edits to it change nothing in
  // the document.
  QPDFObjectHandle goTo = QPDFObjectHandle::parse("<< /S /GoTo >>");
  goTo.replaceKey("/D", dest);
  return CosTableImpl::Wrap(goTo);
}

// An "A" dictionary takes precedence over "Dest"; an "A" that is not a dictionary falls through to
// Dest, and with neither present the result is a null CosObj.
CosObj ActionOrDest(QPDFObjectHandle holder) {
  QPDFObjectHandle action = holder.getKey("/A");
  if (action.isDictionary()) return CosTableImpl::Wrap(action);
  QPDFObjectHandle dest = holder.getKey("/Dest");
  return dest.isNull() ? CosObj() : GoToFor(dest);
}

void StoreAction(QPDFObjectHandle holder, const CosObj& action) {
  // Dest is removed in every case, so the holder never keeps both keys; a null action therefore
  // clears both.
  holder.removeKey("/Dest");
  if (action.IsNull())
    holder.removeKey("/A");
  else
    holder.replaceKey("/A", CosTableImpl::Unwrap(action));
}

// NaN becomes a PDF null. Whole values below 1e9 in size are written as integers, so 72.0 gives
// 72. Other values become reals with four decimals and trailing zeros trimmed, so 36.125 stays
// 36.125.
QPDFObjectHandle Coordinate(double value) {
  if (std::isnan(value)) return QPDFObjectHandle::newNull();
  if (value == std::floor(value) && std::fabs(value) < 1e9)
    return QPDFObjectHandle::newInteger(static_cast<long long>(value));
  return QPDFObjectHandle::newReal(value, 4, true);
}

// Items past the end of the array, or items that are not numbers (such as a null written for NaN),
// read back as kDestUnset.
double CoordinateAt(QPDFObjectHandle array, int index) {
  if (index >= array.getArrayNItems()) return host::PDModelTable::kDestUnset;
  QPDFObjectHandle item = array.getArrayItem(index);
  return item.isNumber() ? item.getNumericValue() : host::PDModelTable::kDestUnset;
}

// Which rectangle members a view carries, in the order of its array.
enum Side { kLeft, kBottom, kRight, kTop, kZoom };
// Returns nullptr for an unknown view, and each caller decides what that means. For "FitH" the
// list is just kTop, so the array is [page /FitH top]; for "XYZ" it is [page /XYZ left top zoom].
const std::vector<Side>* SidesOf(const std::string& fitType) {
  static const std::map<std::string, std::vector<Side>> sides = {{"XYZ", {kLeft, kTop, kZoom}},
                                                                 {"Fit", {}},
                                                                 {"FitB", {}},
                                                                 {"FitH", {kTop}},
                                                                 {"FitBH", {kTop}},
                                                                 {"FitV", {kLeft}},
                                                                 {"FitBV", {kLeft}},
                                                                 {"FitR", {kLeft, kBottom, kRight, kTop}}};
  auto found = sides.find(fitType);
  return found == sides.end() ? nullptr : &found->second;
}

// kZoom breaks out of the switch, so zoom is returned after it; any value the switch does not
// handle also maps to zoom.
double& Member(host::PDModelTable::DestAttributes& attributes, Side side) {
  switch (side) {
    case kLeft:
      return attributes.rect.left;
    case kBottom:
      return attributes.rect.bottom;
    case kRight:
      return attributes.rect.right;
    case kTop:
      return attributes.rect.top;
    case kZoom:
      break;
  }
  return attributes.zoom;
}

// A value of a "Dests" name tree or dictionary: an array, or a dictionary
// holding it in "D".
QPDFObjectHandle Unwrapped(QPDFObjectHandle value) {
  // Anything that neither is nor holds an array becomes null, so callers need only one isNull
  // test.
  if (value.isDictionary()) value = value.getKey("/D");
  return value.isArray() ? value : QPDFObjectHandle::newNull();
}

}  // namespace

// Returns the name without its leading slash, so /Link gives "Link"; empty when Subtype is missing
// or not a name.
std::string PDModelTableImpl::AnnotSubtype(const CosObj& annot) {
  return CallQpdf([&] {
    QPDFObjectHandle subtype = Dict(annot, "an annotation").getKey("/Subtype");
    return subtype.isName() ? subtype.getName().substr(1) : std::string();
  });
}

host::Rect PDModelTableImpl::AnnotRect(const CosObj& annot) {
  return CallQpdf([&] {
    QPDFObjectHandle rect = Dict(annot, "an annotation").getKey("/Rect");
    // A missing or malformed Rect gives a default-constructed Rect rather than an error.
    if (!rect.isRectangle()) return host::Rect{};
    QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
    // Corners are normalized. For example, [100 50 10 200] gives left 10, bottom 50, right 100,
    // top 200.
    return host::Rect{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  });
}

void PDModelTableImpl::PageAddAnnot(host::PDDoc doc, int page, int index, const CosObj& annot) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    QPDFObjectHandle pageObject = PageAt(qpdf, page);
    QPDFObjectHandle handle = Dict(annot, "an annotation");
    // An annotation that belongs to this document or to no document is accepted.
    if (handle.getOwningQPDF() && handle.getOwningQPDF() != &qpdf)
      throw host::HostError(kErrQpdfOperation, "The annotation belongs to another document.");
    // A direct dictionary is made indirect first, so the Annots array holds a reference to it.
    if (!handle.isIndirect()) handle = qpdf.makeIndirectObject(handle);
    handle.replaceKey("/P", pageObject);
    QPDFObjectHandle annots = pageObject.getKey("/Annots");
    if (!annots.isArray()) {
      annots = QPDFObjectHandle::newArray();
      pageObject.replaceKey("/Annots", annots);
    }
    // An index of -1, or any index past the end, appends; any other index inserts before the entry
    // that is there now.
    if (index < 0 || index >= annots.getArrayNItems())
      annots.appendItem(handle);
    else
      annots.insertItem(index, handle);
  });
}

void PDModelTableImpl::PageRemoveAnnot(host::PDDoc doc, int page, int index) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    QPDFObjectHandle annots = PageAt(qpdf, page).getKey("/Annots");
    // Any index outside the array, or a page without Annots, raises instead of erasing.
    if (!annots.isArray() || index < 0 || index >= annots.getArrayNItems())
      throw host::HostError(kErrQpdfOperation, "There is no annotation " + std::to_string(index) + ".");
    annots.eraseItem(index);
  });
}

CosObj PDModelTableImpl::LinkAnnotGetAction(host::PDDoc doc, const CosObj& annot) {
  // Called only for its checks: it rejects a null document and applies pending page deletions
  // before the lookup.
  DocData(doc);
  return CallQpdf([&] { return ActionOrDest(Dict(annot, "an annotation")); });
}

void PDModelTableImpl::LinkAnnotSetAction(const CosObj& annot, const CosObj& action) {
  CallQpdf([&] { StoreAction(Dict(annot, "an annotation"), action); });
}

// kind is given without a slash, so "URI" gives /S /URI; the new action is made indirect in doc.
CosObj PDModelTableImpl::ActionNew(host::PDDoc doc, const std::string& kind) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle action = QPDFObjectHandle::parse("<< /Type /Action >>");
    action.replaceKey("/S", QPDFObjectHandle::newName("/" + kind));
    return CosTableImpl::Wrap(qpdf.makeIndirectObject(action));
  });
}

std::string PDModelTableImpl::ActionGetType(const CosObj& action) {
  return CallQpdf([&] {
    QPDFObjectHandle handle = CosTableImpl::Unwrap(action);
    // Anything other than a dictionary with a name in S gives an empty string.
    QPDFObjectHandle kind = handle.isDictionary() ? handle.getKey("/S") : QPDFObjectHandle::newNull();
    return kind.isName() ? kind.getName().substr(1) : std::string();
  });
}

CosObj PDModelTableImpl::ActionGetDest(const CosObj& action) {
  // Returns D as stored; a named destination stays a name or string until DestResolve looks it up.
  return CallQpdf([&] { return CosTableImpl::Wrap(Dict(action, "an action").getKey("/D")); });
}

void PDModelTableImpl::ActionSetDest(const CosObj& action, const CosObj& dest) {
  CallQpdf([&] {
    QPDFObjectHandle handle = Dict(action, "an action");
    // A null dest removes D rather than storing a null.
    if (dest.IsNull())
      handle.removeKey("/D");
    else
      handle.replaceKey("/D", CosTableImpl::Unwrap(dest));
  });
}

// Builds [page /View members...], with the members taken from SidesOf. With pageAsNumber the page
// is written as the bare integer and is not range-checked; otherwise PageAt supplies the page
// object. Example: XYZ, left 10, top 700, zoom NaN gives [page /XYZ 10 700 null].
CosObj PDModelTableImpl::DestCreate(host::PDDoc doc, int page, const std::string& fitType, const host::Rect& rect,
                                    double zoom, bool pageAsNumber) {
  QPDF& qpdf = DocQpdf(doc);
  const std::vector<Side>* sides = SidesOf(fitType);
  // The view is checked before any qpdf work, so an unknown view changes nothing.
  if (!sides) throw host::HostError(kErrQpdfOperation, "There is no view \"" + fitType + "\".");
  return CallQpdf([&] {
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(pageAsNumber ? QPDFObjectHandle::newInteger(page) : PageAt(qpdf, page));
    dest.appendItem(QPDFObjectHandle::newName("/" + fitType));
    // The rect and zoom are copied into DestAttributes so that Member can select fields by Side.
    host::PDModelTable::DestAttributes values;
    values.rect = rect;
    values.zoom = zoom;
    for (Side side : *sides) dest.appendItem(Coordinate(Member(values, side)));
    return CosTableImpl::Wrap(dest);
  });
}

CosObj PDModelTableImpl::DestResolve(host::PDDoc doc, const CosObj& dest) {
  QPDF& qpdf = DocQpdf(doc);
  QPDFObjectHandle handle = CosTableImpl::Unwrap(dest);
  return CallQpdf([&] {
    // Explicit arrays and dictionaries resolve in place. Strings are keys into the name tree,
    // names are keys into the older dictionary, and any other type gives a null CosObj.
    if (handle.isArray() || handle.isDictionary()) return CosTableImpl::Wrap(Unwrapped(handle));
    std::string key;
    if (handle.isString())
      key = handle.getStringValue();
    else if (handle.isName())
      key = handle.getName().substr(1);
    else
      return CosObj();
    QPDFObjectHandle found = Unwrapped(CosTableImpl::Unwrap(NameTreeLookup(doc, "Dests", key)));
    // The catalog's Dests dictionary is consulted only when the name tree yields no array.
    if (found.isNull()) {
      QPDFObjectHandle oldStyle = qpdf.getRoot().getKey("/Dests");
      if (oldStyle.isDictionary()) found = Unwrapped(oldStyle.getKey("/" + key));
    }
    return CosTableImpl::Wrap(found);
  });
}

bool PDModelTableImpl::DestGetAttributes(host::PDDoc doc, const CosObj& dest, DestAttributes& attributes) {
  // Reset first, so a false return leaves default values in every field.
  attributes = DestAttributes();
  QPDF& qpdf = DocQpdf(doc);
  QPDFObjectHandle array = CosTableImpl::Unwrap(DestResolve(doc, dest));
  return CallQpdf([&] {
    if (!array.isArray() || array.getArrayNItems() < 1) return false;
    QPDFObjectHandle page = array.getArrayItem(0);
    // An integer page, as DestCreate writes with pageAsNumber, is taken as an index without a
    // range check.
    if (page.isInteger()) {
      attributes.page = static_cast<int>(page.getIntValue());
    } else if (page.isPageObject() && page.isIndirect()) {
      try {
        attributes.page = qpdf.findPage(page);
      } catch (const std::exception&) {
        return false;  // a page that is no longer in the document
      }
    } else {
      return false;
    }
    QPDFObjectHandle fit = array.getArrayNItems() > 1 ? array.getArrayItem(1) : QPDFObjectHandle::newNull();
    // A missing or non-name view reads as XYZ.
    attributes.fitType = fit.isName() ? fit.getName().substr(1) : "XYZ";
    const std::vector<Side>* sides = SidesOf(attributes.fitType);
    // An unknown view still counts as read, with only page and fitType filled in.
    if (!sides) return true;
    // Members start at array index 2, after the page and the view. FitR reads items 2 to 5 into
    // left, bottom, right and top.
    for (std::size_t i = 0; i < sides->size(); ++i)
      Member(attributes, (*sides)[i]) = CoordinateAt(array, static_cast<int>(i) + 2);
    return true;
  });
}

namespace {
// Modes 1 to 6 map to these names; slot 0 has no name and is never written.
const char* const kPageModes[] = {nullptr,       "/UseNone", "/UseThumbs",     "/UseOutlines",
                                  "/FullScreen", "/UseOC",   "/UseAttachments"};
}

int PDModelTableImpl::DocGetPageMode(host::PDDoc doc) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] {
    QPDFObjectHandle mode = qpdf.getRoot().getKey("/PageMode");
    // A missing PageMode reads as 1, the UseNone default; a name not in the table reads as 0.
    if (!mode.isName()) return 1;
    for (int i = 1; i < 7; ++i)
      if (mode.getName() == kPageModes[i]) return i;
    return 0;
  });
}

void PDModelTableImpl::DocSetPageMode(host::PDDoc doc, int mode) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    QPDFObjectHandle catalog = qpdf.getRoot();
    // Any mode outside 1 to 6, including 0, removes the key instead of storing a name.
    if (mode < 1 || mode > 6)
      catalog.removeKey("/PageMode");
    else
      catalog.replaceKey("/PageMode", QPDFObjectHandle::newName(kPageModes[mode]));
  });
}

}  // namespace tessarin::app
