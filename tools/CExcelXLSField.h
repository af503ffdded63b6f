// One cell of a table report, and in a header row one column definition.
#pragma once

#include <string>

namespace tessarin {

struct CExcelXLSField {
  static constexpr int kDefaultWidth = 100;

  CExcelXLSField() = default;
  // Explicit so that a braced list of strings always means a row of strings.
  explicit CExcelXLSField(std::string value, std::string type = "String", int width = kDefaultWidth,
                          std::string link = {});

  // Excel data type of the cell ("String", "Number", ...).
  std::string type = "String";
  // The cell text; in a column definition the column title.
  std::string value;
  // Hyperlink target; honoured by the Excel XML form only.
  std::string link;
  // Column width in points; read from column definitions of the Excel XML form only.
  int width = kDefaultWidth;
};

}  // namespace tessarin
