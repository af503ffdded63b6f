// Load files: one line per file, its full path and its title.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

// Writes "Linked File,\tBates - Begin" and one "<path>, <title>" line per
// file (UTF-8 with byte-order mark). With unique the path is made unique
// first. False when the file cannot be written.
bool WriteLoadFile(const std::string& path, const std::vector<std::string>& files, bool unique);

}  // namespace tessarin
