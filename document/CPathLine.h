// A stroked line from (x1, y1) to (x2, y2).
#pragma once

#include "document/CPathObject.h"

namespace tessarin {

class CPathLine : public CPathObject {
 public:
  CPathLine(double fromX, double fromY, double toX, double toY) : x1(fromX), y1(fromY), x2(toX), y2(toY) {}
  bool AddToContent(const host::PageContent& content) override;

  double x1, y1, x2, y2;
};

}  // namespace tessarin
