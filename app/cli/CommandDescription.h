// The command line as data: each command with the options of the dialogs it
// shows, as 'tessarin COMMAND --help' walks them. The manual page, the shell
// completion and 'tessarin --describe-options' are made from these records,
// so that none of them can list an option the program does not take.
#pragma once

#include <string>
#include <vector>

namespace tessarin::app {

enum class OptionKind {
  Flag,    // a check box: --NAME, --no-NAME, --NAME=yes|no
  Value,   // --NAME=TEXT
  Path,    // --NAME=PATH, a file or a folder
  Choice,  // --NAME=one of the choices
  Button,  // --NAME presses a button; the dialog it opens takes the options after it
};

// "flag", "value", "path", "choice" or "button".
const char* OptionKindName(OptionKind kind);

struct OptionDescription {
  // Without the leading dashes: the stable name first, then the name derived
  // from the caption when it differs.
  std::vector<std::string> names;
  OptionKind kind = OptionKind::Value;
  std::vector<std::string> choices;
  // The control's state when it was described: "yes" or "no", the text, the
  // selected choice; empty for buttons.
  std::string value;
  // What the dialog shows beside the control, without mnemonic markers.
  std::string caption;
};

struct DialogDescription {
  std::string title;
  int depth = 0;  // 0: the command's own dialog; more for the dialogs it opens
  // The first name of the button option that opens the dialog; empty for the
  // command's own dialog.
  std::string openedBy;
  std::vector<OptionDescription> options;
};

struct CommandDescription {
  std::string command;
  std::string synopsis;  // after "tessarin COMMAND"
  std::string summary;
  // The command's own explanation of its options, when its options are not
  // those of dialogs; the manual shows it in place of the dialogs' titles.
  std::string details;
  // Value options also take their value as the next word ("--mode text").
  bool valueAsNextWord = false;
  std::vector<DialogDescription> dialogs;
  // Why no option is described (a command not available, say); empty
  // otherwise.
  std::string note;
};

}  // namespace tessarin::app
