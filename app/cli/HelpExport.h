// The hidden global options that print the command line's description for
// programs and for packaging: --describe-options[=json|csv|text] (one row per
// option), --manual (tessarin(1) in roff) and --completion (the bash
// completion). The build makes the installed manual page and completion with
// them.
#pragma once

#include <iosfwd>
#include <string>

namespace tessarin::app {

// True when argument is one of those options.
bool IsHelpExport(const std::string& argument);

// Prints what argument asks for on out and answers the exit status: 0, 1 when
// the module at modulePath cannot be loaded, 2 for an unknown format; the
// reason goes to err. --describe-options shows the user's current choices,
// as --help does. The manual and the completion are made from factory
// settings: the dialogs are walked with settings, data and documents folders
// of their own, removed afterwards, so that no user's choice shows as a
// default and no user's settings are read or written.
int ExportHelp(const std::string& argument, const std::string& modulePath, std::ostream& out, std::ostream& err);

}  // namespace tessarin::app
