// A simple vector shape drawn into page content. The base draws nothing.
#pragma once

#include "host/CosTable.h"
#include "host/PDFEditWriteTable.h"
#include "host/PagePDEContentTable.h"

namespace tessarin {

class CPathObject {
 public:
  CPathObject() = default;
  virtual ~CPathObject() = default;

  // Appends the shape after the last element of content; false for the
  // base or on a host error.
  virtual bool AddToContent(const host::PageContent& content);

  double strokeColor[3] = {0, 0, 0};
  double fillColor[3] = {0, 0, 0};
  double lineWidth = 1;
  bool stroke = true;
  bool fill = true;
  double factor = 1.0;
  // Needed for a container's property dictionary; may stay null otherwise.
  host::PDDoc document = nullptr;

 protected:
  // The shape's graphic state: RGB colours, the width, miter limit twice
  // the width (1 where that would reach 32767), round joins and caps.
  host::GraphicState State() const;
  // kPaintStroke / kPaintFill as the flags say.
  int Paint() const;
  bool AddPath(const host::PageContent& content, const std::vector<host::PathSegment>& segments, int paint) const;
};

}  // namespace tessarin
