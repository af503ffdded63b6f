// What the host program says of itself, for the About box and the run
// information of reports.
#pragma once

#include <string>

namespace tessarin {

// The host program's name and version, or the host's "major.minor" version
// when it names none; "0.0" when no host tables are there or the host fails
// to answer.
std::string HostProgramText();

}  // namespace tessarin
