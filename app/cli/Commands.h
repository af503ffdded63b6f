// The command line's commands: each names the menu item it runs.
#pragma once

#include <string>
#include <vector>

namespace tessarin::app {

struct CliCommand {
  const char* command;
  const char* menuItem;
  const char* synopsis;  // after "tessarin COMMAND"
  const char* summary;
  bool outputIsFile = false;  // -o names a file rather than a folder
  bool inputsLater = false;   // a dialog after the first one takes the inputs
};

const std::vector<CliCommand>& CliCommands();
// nullptr when there is no such command.
const CliCommand* FindCliCommand(const std::string& command);

}  // namespace tessarin::app
