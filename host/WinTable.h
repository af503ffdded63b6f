// "Win": the platform's windowing and shell services as the host offers them:
// dialogs, message pumping, the shell's "open" action and help.
#pragma once

#include <string>

#include "host/Dialog.h"
#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

enum class MessageKind { Any, Paint, Mouse };

class WinTable : public HostTable {
 public:
  // Runs a modal dialog; answers kIdOK or kIdCancel.
  virtual int RunModalDialog(Dialog& dialog) = 0;
  // Modeless dialogs (the progress monitor). Create shows nothing until Show.
  virtual void CreateModeless(Dialog& dialog) = 0;
  virtual void DestroyModeless(Dialog& dialog) = 0;
  virtual bool ModelessExists(Dialog& dialog) = 0;
  virtual void ShowModeless(Dialog& dialog, bool visible) = 0;
  virtual bool ModelessVisible(Dialog& dialog) = 0;
  // The dialog's controls changed: render them again.
  virtual void RefreshModeless(Dialog& dialog) = 0;

  // Takes at most max queued messages of the kind off the queue and
  // dispatches them; answers how many.
  virtual int PumpMessages(MessageKind kind, int max) = 0;

  // The shell's action on a file or folder (verb "open"), never through a
  // command line. True when it was started.
  virtual bool ShellExecute(const std::string& target, const std::string& verb, const std::string& parameters) = 0;
  // Opens the help file at its table of contents (empty topic) or at a topic.
  virtual bool ShowHelp(const std::string& helpFile, const std::string& topic) = 0;
  // The host's main window: minimise it.
  virtual void MinimizeMainWindow() = 0;
};

}  // namespace host
#pragma GCC visibility pop
