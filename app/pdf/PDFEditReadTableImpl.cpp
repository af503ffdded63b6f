/*
 * Answers the host's read calls on content elements of the content model. Each call finds the
 * element through ElementOf and returns its type, matrix, form stream or text runs. A form's own
 * content is parsed on first request by FormContent and cached in the element's inner field, so
 * later calls return that same content. ContentFromStream parses any stream the same way, with the
 * caller's resources as the fallback.
 */
#include "app/pdf/PDFEditReadTableImpl.h"

#include "app/pdf/ContentModel.h"
#include "app/pdf/CosTableImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/PagePDEContentTableImpl.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontText.h"
#include "host/PDModelTable.h"

namespace tessarin::app {
namespace {

// The form's own content, parsed with its resources or, lacking them,
// with the resources of the content that draws it.
std::shared_ptr<host::PageContentImpl> FormContent(QPDF* qpdf, host::PDDoc doc, QPDFObjectHandle stream,
                                                   QPDFObjectHandle fallbackResources) {
  auto content = std::make_shared<host::PageContentImpl>();
  content->qpdf = qpdf;
  content->doc = doc;
  // The stream's own /Resources come first. The fallback is used only when they are missing or are
  // not a dictionary.
  QPDFObjectHandle own = stream.getDict().getKey("/Resources");
  content->resources = own.isDictionary() ? own : fallbackResources;
  std::string data;
  try {
    // A failure to read or decode the stream's data is reported as a damaged document, with qpdf's
    // message.
    auto buffer = stream.getStreamData(qpdf_dl_generalized);
    data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& error) {
    RaiseDocError(host::kErrDamaged, error.what());
  }
  ParseContent(data, *content);
  return content;
}

// Raises a host error for a run index outside 0 to count - 1.
const host::TextRunData& RunOf(const host::ContentElement& text, int run) {
  host::ContentElementImpl& element = ElementOf(text);
  if (run < 0 || static_cast<std::size_t>(run) >= element.runs.size())
    throw host::HostError(kErrQpdfOperation, "There is no text run " + std::to_string(run) + ".");
  return element.runs[static_cast<std::size_t>(run)];
}

}  // namespace

int PDFEditReadTableImpl::ElementType(const host::ContentElement& element) { return ElementOf(element).type; }

host::Matrix PDFEditReadTableImpl::ElementMatrix(const host::ContentElement& element) {
  return ElementOf(element).matrix;
}

host::CosObj PDFEditReadTableImpl::FormStream(const host::ContentElement& element) {
  host::ContentElementImpl& impl = ElementOf(element);
  // Elements other than forms give a null object.
  return impl.type == host::kElementForm ? CosTableImpl::Wrap(impl.xobject) : host::CosObj();
}

host::PageContent PDFEditReadTableImpl::ElementContent(const host::ContentElement& element) {
  host::ContentElementImpl& impl = ElementOf(element);
  // Parsed at most once: only a form element with a stream and no cached content gets parsed. The
  // element's resources serve when the form lacks its own. Any other element returns whatever
  // inner content it already holds.
  if (impl.type == host::kElementForm && !impl.inner && impl.xobject.isStream())
    impl.inner = CallQpdf([&] { return FormContent(impl.qpdf, impl.doc, impl.xobject, impl.resources); });
  return host::PageContent(impl.inner);
}

host::PageContent PDFEditReadTableImpl::ContentFromStream(host::PDDoc doc, const host::CosObj& stream,
                                                          const host::CosObj& resources) {
  QPDFObjectHandle handle = CosTableImpl::Unwrap(stream);
  if (!handle.isStream()) throw host::HostError(kErrQpdfOperation, "The object is not a stream.");
  return host::PageContent(
      CallQpdf([&] { return FormContent(&DocQpdf(doc), doc, handle, CosTableImpl::Unwrap(resources)); }));
}

int PDFEditReadTableImpl::TextRunCount(const host::ContentElement& text) {
  return static_cast<int>(ElementOf(text).runs.size());
}

std::string PDFEditReadTableImpl::TextRunText(const host::ContentElement& text, int run) {
  const host::TextRunData& data = RunOf(text, run);
  // Runs added with a PDFont keep their characters as given. Runs parsed from content are decoded
  // from their shown bytes through their font.
  if (!data.pdFont.IsNull()) return data.chars;
  return CallQpdf([&] { return DecodeShownText(data.font, data.bytes); });
}

host::Matrix PDFEditReadTableImpl::TextRunMatrix(const host::ContentElement& text, int run) {
  return RunOf(text, run).matrix;
}

}  // namespace tessarin::app
