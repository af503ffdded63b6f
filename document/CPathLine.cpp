/*
 * Always stroked, as a move-to then a line-to, whatever the stroke and fill flags say.
 */
#include "document/CPathLine.h"

namespace tessarin {

bool CPathLine::AddToContent(const host::PageContent& content) {
  host::PathSegment from{host::PathSegment::MoveTo, {x1, y1}};
  host::PathSegment to{host::PathSegment::LineTo, {x2, y2}};
  return AddPath(content, {from, to}, host::kPaintStroke);
}

}  // namespace tessarin
