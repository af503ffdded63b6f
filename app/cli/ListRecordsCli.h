// "tessarin list PORTFOLIO": a portfolio's records as the record grid shows
// them, read-only. The input is checked first, so that a file that is no
// portfolio or cannot be read gets one message; then the extract command's
// input dialog takes the input, its record grid prints the records and the
// command is cancelled: the front end never confirms the command's dialog
// while it lists, so the extraction cannot start and no setting is stored.
#pragma once

#include <iosfwd>
#include <string>

#include "app/cli/CliFrontEnd.h"
#include "app/services/Host.h"

namespace tessarin::app {

// Why the PDF at path cannot be listed: it is a folder, cannot be opened
// (the host's reason) or has no embedded files. Empty when it is a readable
// portfolio.
std::string ListingRefusal(Host& host, const std::string& path);

// Prints the records of the request's one input through the menu item's
// dialogs; answers the exit status (0 listed, 1 not a readable portfolio or
// nothing listed, 2 refused option). Problems go to err.
int RunListRecords(Host& host, CliFrontEnd& frontEnd, CliRequest request, const std::string& menuItem,
                   std::ostream& err);

}  // namespace tessarin::app
