// 8-bit text of a Windows code page as UTF-8, through the C library's
// converters.
#pragma once

#include <string>
#include <string_view>

namespace tessarin {

// Converts bytes of the Windows code page codePage (1252, 932, 950, 65001,
// ...) to UTF-8. A byte sequence the code page does not define becomes
// U+FFFD and the conversion goes on; a code page the system cannot convert
// is read as 1252. Never fails.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

}  // namespace tessarin
