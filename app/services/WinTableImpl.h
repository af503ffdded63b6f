// The host's "Win" table: dialogs through the front end, message pumping,
// the desktop's "open" action and help pages.
#pragma once

#include <map>

#include "app/services/FrontEnd.h"
#include "host/WinTable.h"

namespace tessarin::app {

class WinTableImpl : public host::WinTable {
 public:
  explicit WinTableImpl(FrontEnd& frontEnd);

  int ModalDepth() const { return modalDepth_; }

  int RunModalDialog(host::Dialog& dialog) override;
  void CreateModeless(host::Dialog& dialog) override;
  void DestroyModeless(host::Dialog& dialog) override;
  bool ModelessExists(host::Dialog& dialog) override;
  void ShowModeless(host::Dialog& dialog, bool visible) override;
  bool ModelessVisible(host::Dialog& dialog) override;
  void RefreshModeless(host::Dialog& dialog) override;
  int PumpMessages(host::MessageKind kind, int max) override;
  bool ShellExecute(const std::string& target, const std::string& verb, const std::string& parameters) override;
  bool ShowHelp(const std::string& helpFile, const std::string& topic) override;
  void MinimizeMainWindow() override;

 private:
  FrontEnd& frontEnd_;
  int modalDepth_ = 0;
  std::map<host::Dialog*, bool> modeless_;  // dialog -> visible
};

// Runs program with arguments (no shell) and waits; true when it exited 0.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tessarin::app
