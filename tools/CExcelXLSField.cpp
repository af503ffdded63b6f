/*
 * Defines the value-first constructor, which moves the three string arguments into their members.
 */
#include "tools/CExcelXLSField.h"

#include <utility>

namespace tessarin {

CExcelXLSField::CExcelXLSField(std::string value, std::string type, int width, std::string link)
    : type(std::move(type)), value(std::move(value)), link(std::move(link)), width(width) {}

}  // namespace tessarin
