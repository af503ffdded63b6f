// Custom document properties as the user types them: one "name=value" pair
// per line.
#pragma once

#include <map>
#include <string>

namespace tessarin {

// Names compared exactly; one value per name.
using PropertyMap = std::map<std::string, std::string>;

// Clears map, then reads the lines of text (split at carriage returns and
// line feeds; empty lines dropped). A line takes its name from before its
// first "=" and its value from after it, both without blanks, tabs and line
// breaks at the ends; a line without "=", starting with "=", or whose name
// is then empty is ignored. A later line with a name replaces an earlier.
void ParseProperties(const std::string& text, PropertyMap& map);
// "%s=%s\n" per entry, in the map's order.
void FormatProperties(const PropertyMap& map, std::string& text);
// Runs of line breaks with only blanks or tabs between them become one
// carriage return; line breaks at the very start and end go.
void CleanBlankLines(std::string& text);

}  // namespace tessarin
