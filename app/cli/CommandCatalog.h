// Every command of the command line as data: the plug-in's commands with the
// options of their dialogs, walked as 'tessarin COMMAND --help' walks them,
// and the host's own commands (menu, run, list).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/CommandDescription.h"

namespace tessarin::app {

// What 'tessarin list' takes after its name.
extern const char* const kListSynopsis;
// What 'tessarin list --help' explains after the usage line.
void PrintListHelp(std::ostream& out);

// Loads the module at modulePath once and describes every command: the
// plug-in's (CliCommands()) in their order, then menu, run and list. A
// command with an empty synopsis takes neither inputs nor options and is not
// run, as it would act (open the help pages, say). The options of
// duplicate-pages and list are the command line's own and come from their
// declarations. False with a reason when the module cannot be loaded.
bool DescribeCommands(const std::string& modulePath, std::vector<CommandDescription>& commands, std::string& error);

// One row per option, and one for a command without options, as FormatTable
// writes them ("text", "csv" or "json"): command, synopsis, summary, dialog,
// opened by, option, aliases, kind, choices (separated by '|'), value,
// caption.
std::string DescriptionTable(const std::vector<CommandDescription>& commands, const std::string& format);

}  // namespace tessarin::app
