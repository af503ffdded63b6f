// "tessarin deduplicate [options] FILE_OR_FOLDER...": the worksheet run as a
// user runs it. The inputs (folders by their supported files) and
// --load-file fill the start dialog; the worksheet's commands and the
// preferences are options named after their captions, applied in the order
// given; the run comes before the first command that reads its result, and
// -o LIST.{csv,txt,xml} saves the whole list after everything else.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/CliFrontEnd.h"
#include "app/cli/CommandDescription.h"

namespace tessarin::app {

// "--load-file FILE" becomes "--load-file=FILE"; other arguments stay.
std::vector<std::string> JoinLoadFileValue(const std::vector<std::string>& arguments);

// Rewrites the request into the dialogs' options: the worksheet's and the
// preferences' options are kept for the dialogs after the first, the
// preferences dialog is opened before its first option, the run is pressed
// unless named, and -o becomes the spreadsheet save. False, with the reason,
// for an -o that is not a .csv, .txt or .xml file.
bool PrepareDeduplicateRequest(CliRequest& request, std::string& error);

// What the worksheet and the preferences take, for --help.
void PrintDeduplicateHelp(std::ostream& out);
// The same for the manual page and the completion.
void DescribeDeduplicate(CommandDescription& command);

}  // namespace tessarin::app
