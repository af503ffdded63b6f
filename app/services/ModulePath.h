// Where a host program finds the plug-in module.
#pragma once

#include <string>

namespace tessarin::app {

// $TESSARIN_PLUGIN when set; else "Tessarin.API" beside the running program
// (a build folder) or in ../lib/tessarin (an installed program); else the
// first of those, for the error message to name.
std::string PlugInModulePath(const char* argv0);

}  // namespace tessarin::app
