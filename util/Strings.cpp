/*
 * Trim cuts blanks, tabs, CR and LF from both ends and returns an empty string for an all-blank
 * text. EqualsIgnoringCase compares the lengths first, then each byte through tolower.
 */
#include "util/Strings.h"

#include <algorithm>
#include <cctype>

namespace tessarin {

std::string Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace tessarin
