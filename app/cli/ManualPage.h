// The manual page tessarin(1), in roff with the man(7) macros, made from the
// commands' descriptions: every option of every command, with its kind, its
// choices and its default, under the dialog it fills.
#pragma once

#include <string>
#include <vector>

#include "app/cli/CommandDescription.h"

namespace tessarin::app {

// The page for that version. Defaults are the values the descriptions hold,
// so the descriptions should be made from factory settings.
std::string ManualPage(const std::vector<CommandDescription>& commands, const std::string& version);

}  // namespace tessarin::app
