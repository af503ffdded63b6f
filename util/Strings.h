// Small string helpers shared across the program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tessarin {

// printf into a string.
template <typename... Values>
std::string StringPrintf(const char* format, Values... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) std::snprintf(text.data(), text.size() + 1, format, values...);
  return text;
}

// The text without blanks, tabs and line breaks at either end.
std::string Trim(std::string_view text);

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tessarin
