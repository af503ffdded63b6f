// "tessarin duplicate-pages INPUT.pdf -o OUTPUT.pdf": the command run as a
// user runs it in the viewer. INPUT is opened as the viewer's document, the
// short options fill the "Find Duplicate Pages" dialog, the review tree is
// printed, --report presses "Save Report...", --keep unticks pages, "Delete
// Checked Pages" is pressed, and the document is saved to OUTPUT.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/CliFrontEnd.h"
#include "app/services/Host.h"

namespace tessarin::app {

// "--mode text" and the like become "--mode=text", for the short options
// that take a value; other arguments are left as they are.
std::vector<std::string> JoinShortOptionValues(const std::vector<std::string>& arguments);

// The options and rules of the command, for --help.
void PrintDuplicatePagesHelp(std::ostream& out);

// Runs the menu item on INPUT and writes OUTPUT; answers the exit status
// (0 done, 1 failed, 2 usage error, refused or declined). Problems go to
// the front end's error stream.
int RunDuplicatePages(Host& host, CliFrontEnd& frontEnd, CliRequest request, const std::string& menuItem,
                      std::ostream& err);

}  // namespace tessarin::app
