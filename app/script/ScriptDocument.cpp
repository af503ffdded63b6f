/*
 * Carries out ScriptDocument's calls on the QPDF object behind a host document. Each public call
 * runs its work through Guard, which turns any exception into false with its text in failure_.
 * failure_ is not cleared on success, so it only describes a call that answered false. Info
 * entries live in the trailer's /Info dictionary, fields are found by full name across the form's
 * field tree, and flattening checks its range and the XFA case before it draws anything.
 */
#include "app/script/ScriptDocument.h"

#include <exception>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <set>
#include <utility>

#include "app/pdf/CosTableImpl.h"
#include "app/pdf/FormsTableImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"

namespace tessarin::app {
namespace {

// This caps how many parent steps FindField takes from any one field.
constexpr int kMaxFieldDepth = 64;

QPDFObjectHandle InfoDictionary(QPDF& qpdf, bool create) {
  QPDFObjectHandle trailer = qpdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  // Only with create is a missing or non-dictionary /Info replaced by a new, indirect, empty
  // dictionary in the trailer.
  if (info.isDictionary() || !create) return info;
  info = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  trailer.replaceKey("/Info", info);
  return info;
}

QPDFObjectHandle FormDictionary(QPDF& qpdf) {
  QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
  // An /AcroForm entry of any kind other than a dictionary counts as no form.
  return form.isDictionary() ? form : QPDFObjectHandle::newNull();
}

// The terminal field of that full name, or one of its ancestors.
QPDFObjectHandle FindField(QPDF& qpdf, const std::string& name) {
  QPDFAcroFormDocumentHelper form(qpdf);
  if (!form.hasAcroForm()) return QPDFObjectHandle::newNull();
  std::set<QPDFObjGen> seen;
  for (QPDFFormFieldObjectHelper field : form.getFormFields()) {
    // Each walk climbs from a terminal field through its parents, so a name that matches an
    // ancestor returns that ancestor. An indirect object already seen ends the walk, because its
    // chain above was walked before; this also stops loops.
    for (int depth = 0; !field.isNull() && depth < kMaxFieldDepth; ++depth, field = field.getParent()) {
      const QPDFObjGen id = field.getObjectHandle().getObjGen();
      if (id.isIndirect() && !seen.insert(id).second) break;
      if (field.getFullyQualifiedName() == name) return field.getObjectHandle();
    }
  }
  return QPDFObjectHandle::newNull();
}

}  // namespace

ScriptDocument::ScriptDocument(host::PDDoc doc, std::string fileName) : doc_(doc), fileName_(std::move(fileName)) {}

template <typename Operation>
bool ScriptDocument::Guard(Operation&& operation) noexcept {
  try {
    CallQpdf(operation);
    return true;
  } catch (const std::exception& error) {
    // failure_ is written only here, on failure.
    failure_ = error.what();
  } catch (...) {
    failure_ = "Unknown failure.";
  }
  return false;
}

bool ScriptDocument::PageCount(int& count) noexcept {
  return Guard([&] { count = static_cast<int>(DocQpdf(doc_).getAllPages().size()); });
}

bool ScriptDocument::GetInfo(const char* key, std::string& value, bool& found) noexcept {
  return Guard([&] {
    QPDFObjectHandle entry = InfoDictionary(DocQpdf(doc_), false).getKey(std::string("/") + key);
    // Only a string or a name counts as found. A name loses its leading '/', so /Foo gives "Foo";
    // any other kind gives found false and an empty value.
    found = entry.isString() || entry.isName();
    value = entry.isString() ? entry.getUTF8Value() : entry.isName() ? entry.getName().substr(1) : std::string();
  });
}

bool ScriptDocument::SetInfo(const char* key, const char* value) noexcept {
  return Guard([&] {
    QPDF& qpdf = DocQpdf(doc_);
    const std::string name = std::string("/") + key;
    // Removing an entry never creates an /Info dictionary.
    if (value)
      InfoDictionary(qpdf, true).replaceKey(name, QPDFObjectHandle::newUnicodeString(value));
    else if (QPDFObjectHandle info = InfoDictionary(qpdf, false); info.isDictionary())
      info.removeKey(name);
  });
}

bool ScriptDocument::FlattenPages(int first, int last) noexcept {
  return Guard([&] { Flatten(first, last); });
}

void ScriptDocument::Flatten(int first, int last) {
  QPDF& qpdf = DocQpdf(doc_);
  const int pages = static_cast<int>(qpdf.getAllPages().size());
  // Pages count from 0, so a 3-page document accepts first 0 through last 2 and rejects (2, 3).
  if (first < 0 || last < first || last >= pages)
    throw host::HostError(kErrQpdfOperation, "Pages " + std::to_string(first) + " to " + std::to_string(last) +
                                                 " are outside the document's " + std::to_string(pages) + " pages.");
  QPDFObjectHandle form = FormDictionary(qpdf);
  const bool xfa = !form.isNull() && form.hasKey("/XFA");
  // This case fails before anything is drawn or removed.
  if (xfa && QPDFAcroFormDocumentHelper(qpdf).getFormFields().empty())
    throw host::HostError(kErrQpdfOperation, "The form is an XFA form without fields, which this host cannot draw.");
  FormsTableImpl forms;
  // Missing appearances are generated before any page's widgets are flattened.
  forms.GenerateAppearances(doc_);
  for (int page = first; page <= last; ++page) forms.FlattenPageWidgets(doc_, page);
  if (form.isNull()) return;
  // Only a range covering every page removes /AcroForm. A partial range removes just /XFA, and the
  // fields stay in place.
  if (first == 0 && last == pages - 1)
    qpdf.getRoot().removeKey("/AcroForm");
  else if (xfa)
    form.removeKey("/XFA");
}

bool ScriptDocument::FieldValue(const char* name, std::string& value, bool& found) noexcept {
  return Guard([&] {
    QPDFObjectHandle field = FindField(DocQpdf(doc_), name);
    found = !field.isNull();
    // found comes from FindField; the value text is produced by FormsTableImpl from the wrapped
    // field object.
    value = found ? FormsTableImpl().FieldValueText(CosTableImpl::Wrap(field)) : std::string();
  });
}

bool ScriptDocument::Path(std::string& path) noexcept {
  return Guard([&] { path = DocData(doc_).path; });
}

}  // namespace tessarin::app
