// The worksheet's load files: a title line, then "PATH,BATES" per file.
// Reading accepts what was written and plain lists of paths; lines that are
// not a path with a known extension are skipped.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessarin {

inline constexpr const char* kLoadFileTitleLine = "Linked File,\tBates - Begin\n";

// A line that starts with a drive-letter path ("C:\x") or an absolute POSIX
// path and holds a known extension: the path up to and including the
// extension, and the Bates text after it and an optional comma.
bool ParseLoadFileLine(const std::string& line, std::string& path, std::string& bates);
// Every usable line of the file, in order; empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> ReadLoadFile(const std::string& path);

}  // namespace tessarin
