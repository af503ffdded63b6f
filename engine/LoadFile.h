// Load files: one line per file, its full path and its title.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

// Writes "Linked File,\tBates - Begin" and one "<path>, <title>" line per
// file (UTF-8 with byte-order mark). With unique the path is made unique
// first. The file appears whole, replacing what was at path, or not at all:
// false when it cannot be written, with failure (when given) naming the file
// and the system's reason.
bool WriteLoadFile(const std::string& path, const std::vector<std::string>& files, bool unique,
                   std::string* failure = nullptr);

}  // namespace tessarin
