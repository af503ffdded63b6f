// "PDFEditRead": what content elements hold.
#pragma once

#include <string>

#include "host/CosTable.h"
#include "host/HostTypes.h"
#include "host/PagePDEContentTable.h"

#pragma GCC visibility push(default)
namespace host {

class PDFEditReadTable : public HostTable {
 public:
  // kElementText, kElementForm...
  virtual int ElementType(const ContentElement& element) = 0;
  // The transformation applied to the element on top of the content
  // stream's own: identity for an element as read.
  virtual Matrix ElementMatrix(const ContentElement& element) = 0;
  // The form XObject a form element draws; the null object for others.
  virtual CosObj FormStream(const ContentElement& element) = 0;
  // The elements inside a form (its stream parsed with its own resources,
  // else those of the content it was found in), container or group. A null
  // content for other elements. Raises kErrDamaged for an undecodable form.
  virtual PageContent ElementContent(const ContentElement& element) = 0;
  // The content of a form stream that is drawn on no page (an annotation's
  // appearance), with resources used when the stream has none.
  virtual PageContent ContentFromStream(PDDoc doc, const CosObj& stream, const CosObj& resources) = 0;

  // Text elements: one run per text-showing operator.
  virtual int TextRunCount(const ContentElement& text) = 0;
  // The run's characters as UTF-8, decoded through the font's "ToUnicode"
  // map or its encoding; characters that cannot be decoded are left out.
  virtual std::string TextRunText(const ContentElement& text, int run) = 0;
  virtual Matrix TextRunMatrix(const ContentElement& text, int run) = 0;
};

}  // namespace host
#pragma GCC visibility pop
