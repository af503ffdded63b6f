/*
 * Builds new content elements for the host and changes the matrices of elements and of text runs.
 * Every new element comes from NewElement, marked generated and tied to the document's QPDF. The
 * constructor for each type fills in what that type needs: encoded text runs, path operators, a
 * form XObject stream, or an empty inner content for containers. Run matrices can be set one run
 * at a time only on generated text; on parsed text the element's matrix is set instead.
 */
#include "app/pdf/PDFEditWriteTableImpl.h"

#include "app/pdf/ContentModel.h"
#include "app/pdf/CosTableImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/PagePDEContentTableImpl.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

std::shared_ptr<host::ContentElementImpl> NewElement(host::PDDoc doc, int type) {
  auto element = std::make_shared<host::ContentElementImpl>();
  element->type = type;
  element->generated = true;
  // A null doc gives an element with no QPDF. For any other doc, DocQpdf first makes the pending
  // page deletions.
  element->qpdf = doc ? &DocQpdf(doc) : nullptr;
  element->doc = doc;
  return element;
}

std::string PathOperators(const std::vector<host::PathSegment>& segments) {
  std::string text;
  for (const auto& segment : segments) {
    // Each segment becomes one operator line: a move or a line uses two values, a rectangle four
    // (x, y, width, height, as the re operator takes them). A segment of any other kind adds
    // nothing.
    const double* v = segment.values;
    switch (segment.kind) {
      case host::PathSegment::MoveTo:
        text += FormatNumber(v[0]) + " " + FormatNumber(v[1]) + " m\n";
        break;
      case host::PathSegment::LineTo:
        text += FormatNumber(v[0]) + " " + FormatNumber(v[1]) + " l\n";
        break;
      case host::PathSegment::Rectangle:
        text += FormatNumber(v[0]) + " " + FormatNumber(v[1]) + " " + FormatNumber(v[2]) + " " +
                FormatNumber(v[3]) + " re\n";
        break;
    }
  }
  return text;
}

}  // namespace

void PDFEditWriteTableImpl::ElementSetMatrix(const host::ContentElement& element, const host::Matrix& matrix) {
  host::ContentElementImpl& impl = ElementOf(element);
  impl.matrix = matrix;
  impl.matrixSet = true;
}

void PDFEditWriteTableImpl::TextRunSetMatrix(const host::ContentElement& text, int run, const host::Matrix& matrix) {
  host::ContentElementImpl& impl = ElementOf(text);
  // A parsed element has one matrix for all its runs, so the run index goes unchecked and the
  // element's matrix changes instead.
  if (!impl.generated) return ElementSetMatrix(text, matrix);
  if (run < 0 || static_cast<std::size_t>(run) >= impl.runs.size())
    throw host::HostError(kErrQpdfOperation, "There is no text run " + std::to_string(run) + ".");
  impl.runs[static_cast<std::size_t>(run)].matrix = matrix;
}

host::ContentElement PDFEditWriteTableImpl::NewText(host::PDDoc doc) {
  return host::ContentElement(NewElement(doc, host::kElementText));
}

void PDFEditWriteTableImpl::TextAddRun(const host::ContentElement& text, const host::PDFont& font,
                                       const std::string& chars, double size, const host::Matrix& matrix,
                                       const host::GraphicState& state) {
  host::ContentElementImpl& impl = ElementOf(text);
  // Only generated text elements take runs, and each run needs a font because its bytes are
  // encoded with that font here.
  if (!impl.generated || impl.type != host::kElementText || font.IsNull())
    throw host::HostError(kErrQpdfOperation, "Runs can be added to new text elements only.");
  host::TextRunData run;
  run.chars = chars;
  run.pdFont = font;
  run.size = size;
  run.matrix = matrix;
  run.state = state;
  // The run is encoded at once inside CallQpdf, so an encoding failure raises a host error at this
  // call.
  run.bytes = CallQpdf([&] { return EncodeText(*font.Impl(), chars); });
  impl.runs.push_back(std::move(run));
}

host::ContentElement PDFEditWriteTableImpl::NewPath(host::PDDoc doc, const std::vector<host::PathSegment>& segments,
                                                    int paint, const host::GraphicState& state) {
  auto element = NewElement(doc, host::kElementPath);
  element->pathOperators = PathOperators(segments);
  // Any bits other than stroke and fill are dropped.
  element->paint = paint & (host::kPaintStroke | host::kPaintFill);
  element->state = state;
  return host::ContentElement(element);
}

host::ContentElement PDFEditWriteTableImpl::NewForm(host::PDDoc doc, const host::CosObj& xobject,
                                                    const host::Matrix& matrix) {
  QPDFObjectHandle stream = CosTableImpl::Unwrap(xobject);
  // Raises a host error when the object is not a stream.
  if (!stream.isStream()) throw host::HostError(kErrQpdfOperation, "A form needs a stream.");
  auto element = NewElement(doc, host::kElementForm);
  element->xobject = stream;
  element->matrix = matrix;
  element->matrixSet = true;
  return host::ContentElement(element);
}

host::ContentElement PDFEditWriteTableImpl::NewContainer(host::PDDoc doc, const std::string& tag,
                                                         const host::CosObj& properties) {
  auto element = NewElement(doc, host::kElementContainer);
  element->tag = tag.empty() ? "Container" : tag;
  element->properties = CosTableImpl::Unwrap(properties);
  // The inner content starts empty and shares the element's QPDF and document, so content added to
  // the container belongs to that same document.
  element->inner = std::make_shared<host::PageContentImpl>();
  element->inner->qpdf = element->qpdf;
  element->inner->doc = doc;
  return host::ContentElement(element);
}

}  // namespace tessarin::app
