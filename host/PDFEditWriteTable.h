// "PDFEditWrite": new content elements and changes to elements.
#pragma once

#include <string>
#include <vector>

#include "host/CosTable.h"
#include "host/HostTypes.h"
#include "host/PDSysFontTable.h"
#include "host/PagePDEContentTable.h"

#pragma GCC visibility push(default)
namespace host {

// How an element is painted. A colour has 1 component (gray) or 3 (RGB).
struct GraphicState {
  std::vector<double> fillColor{0};
  std::vector<double> strokeColor{0};
  double fillOpacity = 1;
  double strokeOpacity = 1;
  double lineWidth = 1;
  double miterLimit = 10;
  int lineJoin = 0;
  int lineCap = 0;
  double flatness = 0;
};

struct PathSegment {
  enum Kind { MoveTo, LineTo, Rectangle };
  Kind kind = MoveTo;
  // x, y (and width, height for a rectangle).
  double values[4] = {};
};

// Painting of a path: stroke, fill, or both.
constexpr int kPaintStroke = 1;
constexpr int kPaintFill = 2;

class PDFEditWriteTable : public HostTable {
 public:
  // Replaces the element's transformation (see ElementMatrix).
  virtual void ElementSetMatrix(const ContentElement& element, const Matrix& matrix) = 0;
  // Replaces the text matrix of one run of a text element made by NewText;
  // for a text element as read, the transformation of the whole element.
  virtual void TextRunSetMatrix(const ContentElement& text, int run, const Matrix& matrix) = 0;

  // New elements belong to doc; paths and containers may have none.
  // An empty text element.
  virtual ContentElement NewText(PDDoc doc) = 0;
  // Appends a run showing text (UTF-8) in font at size; matrix maps text
  // space (unscaled) to user space.
  virtual void TextAddRun(const ContentElement& text, const PDFont& font, const std::string& chars, double size,
                          const Matrix& matrix, const GraphicState& state) = 0;
  // A path painted with kPaintStroke and/or kPaintFill (nothing: an
  // invisible path).
  virtual ContentElement NewPath(PDDoc doc, const std::vector<PathSegment>& segments, int paint,
                                 const GraphicState& state) = 0;
  // Draws the form XObject stream with matrix.
  virtual ContentElement NewForm(PDDoc doc, const CosObj& xobject, const Matrix& matrix) = 0;
  // A marked-content container with tag and, unless null, a property
  // dictionary; elements go in with ContentAddElement on ElementContent.
  virtual ContentElement NewContainer(PDDoc doc, const std::string& tag, const CosObj& properties) = 0;
};

}  // namespace host
#pragma GCC visibility pop
