// One document property (a name and its value) and the fixed list of the 23
// properties a PDF file is described by (CAcrobatDoc::GetProperties). The
// custom properties command keeps its name/value pairs in the same record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarin {

struct CDocumentProperty {
  std::string name;
  std::string value;
  std::int32_t number = 0;
};

using CDocumentPropertyList = std::vector<CDocumentProperty>;

// The 23 properties in their order, each with an empty value.
void GetPropertyNames(CDocumentPropertyList& list);

enum class PageUnit : int { Millimetres = 0, Centimetres = 1, Inches = 2, Points = 3 };

// points in unit, rounded half away from zero: millimetres and centimetres
// to 2 decimals, inches to 4, points to 1. 0 for an unknown unit.
double ConvertPointsToUnit(double points, int unit);
// The unit of the viewer's page-units preference: 0 points, 2 millimetres,
// anything else inches. Inches without a host.
PageUnit ViewerPageUnit();

}  // namespace tessarin
