/*
 * Opens a help topic through the host's window table, and turns a missing application, a missing
 * host or a host error into false.
 */
#include "records/HelpTopic.h"

#include "host/Tables.h"
#include "plugin/frame/CTessarinApp.h"

namespace tessarin {

bool ShowHelpTopic(const std::string& topic) {
  CTessarinApp* app = TheApp();
  host::WinTable* win = host::Tables().win;
  if (!app || !win) return false;
  try {
    return win->ShowHelp(app->HelpFile(), topic);
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin
