/*
 * Turns typed "name=value" lines into a map and back, and collapses blank-line runs in a string.
 */
#include "tools/CustomProperties.h"

#include "util/CRegularExpression.h"

namespace tessarin {
namespace {

std::string TrimLineSpace(const std::string& text) {
  const char* const space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

void ParseProperties(const std::string& text, PropertyMap& map) {
  map.clear();
  std::size_t start = 0;
  // The <= reads the text after the last break, and empty text gives one empty line; CR LF yields
  // an empty line between its two characters, skipped below. Example: "a = 1\r\nb=2" gives "a =
  // 1", "", "b=2", so a maps to "1" and b to "2".
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string::npos || equals == 0) continue;
    const std::string name = TrimLineSpace(line.substr(0, equals));
    if (!name.empty()) map[name] = TrimLineSpace(line.substr(equals + 1));
  }
}

void FormatProperties(const PropertyMap& map, std::string& text) {
  text.clear();
  for (const auto& [name, value] : map) text += name + "=" + value + "\n";
}

void CleanBlankLines(std::string& text) {
  CRegularExpression runs;
  CRegularExpression ends;
  // If either pattern fails to compile the text is left as it was; otherwise runs are collapsed
  // into a temporary first and the ends pass writes back into text.
  if (!runs.Compile("((\\r\\n)+[ \\t]*(\\r\\n)+)+|(\\r+[ \\t]*\\r+)|(\\n+[ \\t]*\\n+)") ||
      !ends.Compile("(\\A[ \\t]*[\\r\\n]+)|([\\r\\n]+[ \\t]*\\z)"))
    return;
  std::string collapsed;
  runs.ReplaceAll("\\r", text, collapsed);
  ends.ReplaceAll("", collapsed, text);
}

}  // namespace tessarin
