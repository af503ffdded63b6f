/*
 * Implements the host's form calls on qpdf's form helpers: reading a field's full name and value,
 * renaming a field, generating appearances, and flattening a page's field widgets into its
 * content. Each call gets a qpdf dictionary from the host object through FieldOf, or the
 * document's QPDF through DocQpdf, and runs its qpdf work inside CallQpdf. GenerateAppearances
 * lets qpdf draw appearances first, then redraws in an embedded Unicode font the text fields whose
 * value WinAnsi cannot hold. FlattenPageWidgets draws each field widget's normal appearance into
 * the page as a form XObject and drops the widget from the page's annotations.
 */
#include "app/pdf/FormsTableImpl.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <qpdf/QUtil.hh>

#include "app/pdf/ContentModel.h"
#include "app/pdf/CosTableImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/PagePDEContentTableImpl.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

// Bounds both the descent through nested value arrays and the walk up a field's parents, so a
// value or a parent chain that loops back on itself stops after 64 steps.
constexpr int kMaxFieldDepth = 64;

QPDFObjectHandle FieldOf(const host::CosObj& field) {
  QPDFObjectHandle handle = CosTableImpl::Unwrap(field);
  if (!handle.isDictionary()) throw host::HostError(kErrQpdfOperation, "The object is not a form field.");
  return handle;
}

// The first item of an array value, of arrays in arrays too; an array that
// holds itself ends the search.
std::string ValueText(QPDFObjectHandle value) {
  // Example: a value of [[/Yes]] descends twice to /Yes and gives "Yes". An empty array stops the
  // descent and gives an empty string, as do numbers and every other type.
  for (int depth = 0; value.isArray() && value.getArrayNItems() > 0 && depth < kMaxFieldDepth; ++depth)
    value = value.getArrayItem(0);
  if (value.isString()) return value.getUTF8Value();
  if (value.isName()) return value.getName().substr(1);
  return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Adds the form's default resources that the appearance lacks.
void GiveDefaultResources(QPDFObjectHandle appearance, QPDFObjectHandle defaults) {
  // Without form default resources there is nothing to add, and the appearance is left as it is.
  if (!defaults.isDictionary()) return;
  QPDFObjectHandle dict = appearance.getDict();
  QPDFObjectHandle resources = dict.getKey("/Resources");
  if (!resources.isDictionary()) {
    // The appearance gets its own top-level copy of DR rather than the form's dictionary object.
    dict.replaceKey("/Resources", defaults.shallowCopy());
    return;
  }
  // An indirect resource dictionary may be referenced elsewhere, so it is swapped for a direct
  // copy, and the merge below then edits the copy rather than the indirect object.
  if (resources.isIndirect()) {
    resources = resources.shallowCopy();
    dict.replaceKey("/Resources", resources);
  }
  resources.mergeResources(defaults);
}

int PageRotation(QPDFObjectHandle page) {
  // getAttribute also looks up the page tree, so a /Rotate on an ancestor applies. A missing or
  // non-integer value counts as 0.
  QPDFObjectHandle rotate = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
  return rotate.isInteger() ? static_cast<int>(rotate.getIntValue()) : 0;
}

// The font size of the field's "DA"; 0 (fit the box) when it has none.
double AppearanceFontSize(QPDFFormFieldObjectHelper& field) {
  const std::string da = field.getDefaultAppearance();
  // For DA "/Helv 12 Tf 0 g", " Tf" is found at index 8 and the space before the size at 5. atof
  // reads from index 6 and stops at the space after 12, giving 12. Only the last Tf in the string
  // counts.
  const std::size_t tf = da.rfind(" Tf");
  if (tf == std::string::npos) return 0;
  const std::size_t start = da.find_last_of(' ', tf - 1);
  return std::atof(da.substr(start == std::string::npos ? 0 : start + 1, tf).c_str());
}

// A single-line appearance for a value that WinAnsi cannot hold, set in an
// embedded Unicode font so that it neither turns into question marks on
// the page nor in text taken from it.
void DrawUnicodeValue(host::PDDoc doc, QPDFFormFieldObjectHelper& field, QPDFAnnotationObjectHelper& widget) {
  const QPDFObjectHandle::Rectangle rect = widget.getRect();
  const double width = std::abs(rect.urx - rect.llx);
  const double height = std::abs(rect.ury - rect.lly);
  const std::string value = field.getValueAsString();
  host::PDFont font = UnicodeFontFor(doc, value);
  double size = AppearanceFontSize(field);
  // Without a DA size, the size is 70% of the box height, held between 4 and 12. A box 20 units
  // high gives 14, cut to 12; a box 5 units high gives 3.5, raised to 4.
  if (size <= 0) size = std::max(4.0, std::min(12.0, height * 0.7));
  const std::string shown = EncodeText(*font.Impl(), value);
  // The text starts 2 units from the left edge, with its baseline at (height - 0.7 size) / 2:
  // height 20 and size 12 give 5.8. The encoded bytes go in as a hex string, so no byte needs
  // escaping. The font is named /TxU in the stream's own resources.
  const std::string content = "/Tx BMC\nq\nBT\n/TxU " + FormatNumber(size) + " Tf\n2 " +
                              FormatNumber((height - size * 0.7) / 2) + " Td\n<" + QUtil::hex_encode(shown) +
                              "> Tj\nET\nQ\nEMC\n";
  QPDFObjectHandle stream = DocQpdf(doc).newStream(content);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, width, height)));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/TxU", font.Impl()->dict);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  dict.replaceKey("/Resources", resources);
  QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
  appearances.replaceKey("/N", stream);
  // The new /AP holds only the normal appearance, so any down or rollover appearance the widget
  // had is dropped.
  widget.getObjectHandle().replaceKey("/AP", appearances);
}

}  // namespace

std::string FormsTableImpl::FieldFullName(const host::CosObj& field) {
  QPDFObjectHandle handle = FieldOf(field);
  return CallQpdf([&] { return QPDFFormFieldObjectHelper(handle).getFullyQualifiedName(); });
}

std::string FormsTableImpl::FieldValueText(const host::CosObj& field) {
  QPDFObjectHandle handle = FieldOf(field);
  // getInheritableFieldValue takes /V from the nearest ancestor that has one when the field lacks
  // it. ValueText then reduces it to text.
  return CallQpdf([&] { return ValueText(QPDFFormFieldObjectHelper(handle).getInheritableFieldValue("/V")); });
}

void FormsTableImpl::FieldRename(host::PDDoc, const host::CosObj& field, const std::string& fullName) {
  QPDFObjectHandle handle = FieldOf(field);
  CallQpdf([&] {
    QPDFFormFieldObjectHelper node(handle);
    const std::string current = node.getFullyQualifiedName();
    if (current == fullName) return;
    // Walks up from the field: the first node whose new partial name,
    // between its parent's name and the part below it, gives fullName.
    for (int depth = 0; !node.isNull() && depth < kMaxFieldDepth; ++depth, node = node.getParent()) {
      const std::string own = node.getFullyQualifiedName();
      const std::string below = current.substr(own.size());
      QPDFFormFieldObjectHelper parent = node.getParent();
      const std::string head = parent.isNull() ? "" : parent.getFullyQualifiedName() + ".";
      // Example: renaming "a.b.c" to "a.x.c". At c, the head "a.b." does not start the new name.
      // At b, below is ".c" and head is "a.", both match, so b's /T becomes "x". The strict length
      // test keeps the new partial name non-empty. Renaming a node changes the full name of every
      // field under it.
      if (fullName.size() > head.size() + below.size() && fullName.compare(0, head.size(), head) == 0 &&
          EndsWith(fullName, below)) {
        std::string partial = fullName.substr(head.size(), fullName.size() - head.size() - below.size());
        node.getObjectHandle().replaceKey("/T", QPDFObjectHandle::newUnicodeString(partial));
        return;
      }
    }
    // Reached when no single node's partial name can produce fullName. For example, "a.b.c" to
    // "z.b.x" would need two nodes changed, so it raises.
    throw host::HostError(kErrQpdfOperation, "The field " + current + " cannot be named " + fullName + ".");
  });
}

void FormsTableImpl::GenerateAppearances(host::PDDoc doc) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    QPDFAcroFormDocumentHelper form(qpdf);
    // Nothing is done, and hadForm keeps its value, unless the document has a form whose
    // NeedAppearances asks for appearances.
    if (!form.hasAcroForm() || !form.getNeedAppearances()) return;
    DocData(doc).hadForm = true;
    form.generateAppearancesIfNeeded();
    // Runs after qpdf's generation, so the Unicode appearance replaces the one qpdf drew for each
    // widget of these text fields.
    for (auto& field : form.getFormFields()) {
      if (field.getFieldType() != "/Tx" || IsWinAnsiText(field.getValueAsString())) continue;
      for (auto& widget : form.getAnnotationsForField(field)) DrawUnicodeValue(doc, field, widget);
    }
    // Called once after the loop, also when no field needed a Unicode font.
    FlushFonts(doc);
  });
}

void FormsTableImpl::FlattenPageWidgets(host::PDDoc doc, int page) {
  QPDF& qpdf = DocQpdf(doc);
  CallQpdf([&] {
    QPDFObjectHandle pageObject = PageObjectAt(doc, page);
    QPDFObjectHandle annots = pageObject.getKey("/Annots");
    if (!annots.isArray()) return;
    QPDFObjectHandle acroForm = qpdf.getRoot().getKey("/AcroForm");
    QPDFObjectHandle defaults = acroForm.isDictionary() ? acroForm.getKey("/DR") : QPDFObjectHandle::newNull();
    QPDFPageObjectHelper helper(pageObject);
    QPDFObjectHandle resources;
    const int rotation = PageRotation(pageObject);
    // Passed by reference to getUniqueResourceName, which moves it on, so each appearance gets a
    // distinct /TxFld name.
    int suffix = 1;
    std::string drawn;
    // Holds the annotations other than field widgets, in their order. Field widgets are left out
    // whether or not they get drawn.
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      // A widget counts as a field only when getFieldType finds a type for it, possibly inherited
      // from a parent.
      const bool isFieldWidget = annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Widget") &&
                                 !QPDFFormFieldObjectHelper(annot).getFieldType().empty();
      if (!isFieldWidget) {
        kept.appendItem(annot);
        continue;
      }
      QPDFAnnotationObjectHelper widget(annot);
      QPDFObjectHandle appearance = widget.getAppearanceStream("/N");
      // A field widget without a normal appearance stream is dropped from the page and draws
      // nothing.
      if (!appearance.isStream()) continue;
      if (!resources.isInitialized()) {
        // Fetched only once a first appearance needs them. The true argument copies inherited
        // resources onto the page, so the edits below stay off the ancestor. The merge makes sure
        // a /XObject dictionary exists.
        resources = helper.getAttribute("/Resources", true);
        if (!resources.isDictionary()) pageObject.replaceKey("/Resources", resources = QPDFObjectHandle::newDictionary());
        resources.mergeResources(QPDFObjectHandle::parse("<< /XObject << >> >>"));
      }
      QPDFObjectHandle dict = appearance.getDict();
      // Marked as a form XObject so that the page content can draw it with Do from the page's
      // /XObject resources.
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      GiveDefaultResources(appearance, defaults);
      const std::string name = resources.getUniqueResourceName("/TxFld", suffix);
      const std::string content = widget.getPageContentForAppearance(name, rotation);
      // An empty content, as for a hidden widget, leaves the appearance unregistered; the widget
      // is still removed.
      if (content.empty()) continue;
      resources.getKey("/XObject").replaceKey(name, appearance);
      drawn += content;
    }
    // A page with no annotations left loses /Annots altogether instead of keeping an empty array.
    if (kept.getArrayNItems() > 0)
      pageObject.replaceKey("/Annots", kept);
    else
      pageObject.removeKey("/Annots");
    // The annotations may have changed with nothing drawn, for example when no field widget had an
    // appearance.
    if (drawn.empty()) return;
    // The page's existing content is wrapped in q ... Q ahead of the drawn widgets, so any
    // graphics state it leaves changed does not reach them. The leading newline keeps Q apart from
    // the last token of that content.
    helper.addPageContents(qpdf.newStream("q\n"), true);
    helper.addPageContents(qpdf.newStream("\nQ\n" + drawn), false);
  });
}

}  // namespace tessarin::app
