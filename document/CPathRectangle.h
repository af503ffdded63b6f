// A rectangle, stroked and/or filled as the flags say.
#pragma once

#include "document/CPathObject.h"

namespace tessarin {

class CPathRectangle : public CPathObject {
 public:
  CPathRectangle(double left, double bottom, double w, double h) : x(left), y(bottom), width(w), height(h) {}
  bool AddToContent(const host::PageContent& content) override;

  double x, y, width, height;
};

}  // namespace tessarin
