// A check of the sector chains of a compound file (the container of MSG
// messages), made before the container library reads it: the library
// follows a chain that loops no further than its first repeat and trusts the
// size the directory gives, so a damaged file would read with parts of its
// streams missing or taken from elsewhere, without a word.
#pragma once

#include <string>

namespace tessarin {

// The first fault found in the chains of the compound file at path: a chain
// that loops, points outside the file or ends before its stream's size; empty
// when there is none, or when the file is no compound file the check knows
// (the reader says so itself). Reads the allocation tables and the
// directory only: O(size of the file / sector size).
std::string CompoundFileFault(const std::string& path);

}  // namespace tessarin
