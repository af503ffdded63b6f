// The desktop's actions on files, through the host (never a command line).
#pragma once

#include <string>

namespace tessarin {

// Asks the desktop to perform verb ("open") on target. True when it was
// started.
bool OpenWithShell(const std::string& target, const std::string& verb = "open", const std::string& parameters = "");
// Minimises the host's main window; nothing when it has none.
void MinimizeHostWindow();

}  // namespace tessarin
