// CAcrobatDoc: pages and form fields.
#include <set>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "document/CFormField.h"
#include "host/Tables.h"

namespace tessarin {
namespace {

host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

// Bounds the recursion in CollectFields: a node more than 64 levels below a top-level field is
// skipped, so a looping or very deep Kids chain cannot run the walk without end.
constexpr int kMaxFieldDepth = 64;

bool IsDict(const host::CosObj& obj) { return !obj.IsNull() && Cos().Type(obj) == host::CosType::Dict; }

// Yields the catalog's AcroForm entry only when it is a dictionary; a missing or mistyped entry
// gives the null object, which callers test with IsNull.
host::CosObj FormDictionary(host::PDDoc doc) {
  const host::CosObj form = Cos().DictGet(PD().DocGetCatalog(doc), "AcroForm");
  return IsDict(form) ? form : host::CosObj();
}

// Kids that are fields (named, or with kids of their own), not widgets.
std::vector<host::CosObj> FieldKids(const host::CosObj& node) {
  std::vector<host::CosObj> kids;
  const host::CosObj array = Cos().DictGet(node, "Kids");
  if (array.IsNull() || Cos().Type(array) != host::CosType::Array) return kids;
  for (int i = 0, n = Cos().ArrayLength(array); i < n; ++i) {
    const host::CosObj kid = Cos().ArrayGet(array, i);
    if (IsDict(kid) && (Cos().DictKnown(kid, "T") || Cos().DictKnown(kid, "Kids"))) kids.push_back(kid);
  }
  return kids;
}

// Depth-first walk that appends one CFormField per terminal field. A node with field kids only
// recurses, and a node without them is read as a leaf. The seen set drops an object met twice,
// such as a kid under two parents or a cycle. Direct objects have number 0 and are never recorded,
// so they are always visited.
void CollectFields(const host::CosObj& node, int depth, std::set<std::int64_t>& seen, std::vector<CFormField>& list) {
  const std::int64_t number = Cos().ObjNumber(node);
  if (depth > kMaxFieldDepth || (number != 0 && !seen.insert(number).second)) return;
  const std::vector<host::CosObj> kids = FieldKids(node);
  if (kids.empty()) {
    list.emplace_back();
    list.back().Read(node, true);
    return;
  }
  for (const host::CosObj& kid : kids) CollectFields(kid, depth + 1, seen, list);
}

}  // namespace

bool CAcrobatDoc::AcquirePage(int index, CAcrobatPage& page) {
  if (!doc_ || index < 0 || index >= GetPageCount()) return false;
  page.Attach(doc_, index, false);
  return true;
}

bool CAcrobatDoc::CreatePage(int after, const host::Rect& mediaBox, CAcrobatPage& page) {
  if (!doc_) return false;
  try {
    PD().DocCreatePage(doc_, after, mediaBox);
  } catch (const host::HostError&) {
    return false;
  }
  // The new page stands after index after, so after+1 is attached. For example, after = 2 attaches
  // page 3, and a negative after attaches index 0.
  page.Attach(doc_, after < 0 ? 0 : after + 1, false);
  return true;
}

bool CAcrobatDoc::ListFormFields(std::vector<CFormField>& list) const {
  if (!doc_) return false;
  try {
    const host::CosObj form = FormDictionary(doc_);
    // The list is appended to, never cleared. No AcroForm, or a Fields entry that is not an array,
    // returns false without adding anything.
    if (form.IsNull()) return false;
    const host::CosObj fields = Cos().DictGet(form, "Fields");
    if (fields.IsNull() || Cos().Type(fields) != host::CosType::Array) return false;
    // One seen set serves all top-level entries, so a field reachable from two of them is listed
    // once.
    std::set<std::int64_t> seen;
    for (int i = 0, n = Cos().ArrayLength(fields); i < n; ++i) {
      const host::CosObj field = Cos().ArrayGet(fields, i);
      if (IsDict(field)) CollectFields(field, 0, seen, list);
    }
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

int CAcrobatDoc::CountFormFields() const {
  std::vector<CFormField> fields;
  // The result of ListFormFields is ignored, so a failure counts as zero fields.
  ListFormFields(fields);
  return static_cast<int>(fields.size());
}

bool CAcrobatDoc::HasFormFields() const { return CountFormFields() > 0; }

bool CAcrobatDoc::IsXfaForm() const {
  if (!doc_) return false;
  try {
    const host::CosObj form = FormDictionary(doc_);
    return !form.IsNull() && Cos().DictKnown(form, "XFA");
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::FlattenPagesByScript(int first, int last) {
  if (!doc_) return false;
  bool hasForm = false;
  try {
    hasForm = !FormDictionary(doc_).IsNull();
  } catch (const host::HostError&) {
    return false;
  }
  // A document with an AcroForm needs form-modify permission, with RequestPermission returning 0,
  // before the script runs.
  if (hasForm && RequestPermission(host::kPermForm, host::kPermOpModify) != 0) return false;
  // For example, first 0 and last 4 give "this.flattenPages(0,4);".
  const std::string script = "this.flattenPages(" + std::to_string(first) + "," + std::to_string(last) + ");";
  return RunDocumentScript(script) != kCommandFailed;
}

bool CAcrobatDoc::FlattenPageWidgets(int page) {
  if (!doc_ || !host::Tables().forms) return false;
  try {
    host::Tables().forms->FlattenPageWidgets(doc_, page);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatDoc::FlattenFormFields() {
  if (!doc_ || RequestPermission(host::kPermForm, host::kPermOpModify) != 0) return false;
  const int pages = GetPageCount();
  // An XFA form first tries the script over every page, 0 to pages-1. Widget flattening follows
  // only when the script fails and AcroForm fields exist.
  if (IsXfaForm()) {
    if (FlattenPagesByScript(0, pages - 1)) return true;
    // Without scripts only the widget fields of a hybrid form can be drawn.
    if (!HasFormFields()) return false;
  }
  if (!host::Tables().forms) return false;
  try {
    // Appearances are generated for the whole document first; a failure here returns before any
    // page is changed.
    host::Tables().forms->GenerateAppearances(doc_);
  } catch (const host::HostError&) {
    return false;
  }
  bool ok = true;
  // ok stays on the right of &&, so every page is still flattened after one fails, and the result
  // is false if any page failed.
  for (int page = 0; page < pages; ++page) ok = FlattenPageWidgets(page) && ok;
  // The form dictionary is removed even when some pages failed to flatten.
  RemoveFormDictionary();
  return ok;
}

}  // namespace tessarin
