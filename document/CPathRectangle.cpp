/*
 * One rectangle segment at (x, y), width by height, painted as Paint says.
 */
#include "document/CPathRectangle.h"

namespace tessarin {

bool CPathRectangle::AddToContent(const host::PageContent& content) {
  return AddPath(content, {host::PathSegment{host::PathSegment::Rectangle, {x, y, width, height}}}, Paint());
}

}  // namespace tessarin
