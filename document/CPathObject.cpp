/*
 * Shared drawing for shapes: State turns the fields into a graphic state, and AddPath makes one
 * path element with it and appends that element to the content.
 */
#include "document/CPathObject.h"

#include "host/Tables.h"

namespace tessarin {

bool CPathObject::AddToContent(const host::PageContent&) { return false; }

host::GraphicState CPathObject::State() const {
  host::GraphicState state;
  state.strokeColor.assign(strokeColor, strokeColor + 3);
  state.fillColor.assign(fillColor, fillColor + 3);
  state.lineWidth = lineWidth;
  // For example, width 1 gives 2, and a width of 16383.5 or more gives 1.
  state.miterLimit = lineWidth * 2 >= 32767 ? 1 : lineWidth * 2;
  state.lineJoin = 1;
  state.lineCap = 1;
  state.flatness = 1;
  return state;
}

// With both flags off the result is 0.
int CPathObject::Paint() const { return (stroke ? host::kPaintStroke : 0) | (fill ? host::kPaintFill : 0); }

bool CPathObject::AddPath(const host::PageContent& content, const std::vector<host::PathSegment>& segments,
                          int paint) const {
  if (content.IsNull()) return false;
  try {
    const host::ContentElement path = host::Tables().pdfEditWrite->NewPath(document, segments, paint, State());
    host::Tables().pagePDEContent->ContentAddElement(content, host::kAfterLast, path);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin
