// The bash completion of tessarin, made from the commands' descriptions: the
// global options and the commands; after a command its options (stable names
// first, then the names made from captions), the values of choices and check
// boxes after '=', and file names for inputs, -o and path options. It needs
// bash 4.4 or later and nothing of the bash-completion package.
#pragma once

#include <string>
#include <vector>

#include "app/cli/CommandDescription.h"

namespace tessarin::app {

// A script to source (or to install as completions/tessarin); it defines
// _tessarin and registers it with 'complete'.
std::string BashCompletion(const std::vector<CommandDescription>& commands);

}  // namespace tessarin::app
