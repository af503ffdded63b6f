/*
 * Runs before each batch command. It refuses while the host shows a modal window, or when the host
 * reports a major version below 5. When no application object exists or the registry probe fails,
 * it shows the Protected Mode dialog and then still returns true.
 */
#include "plugin/frame/StartupCheck.h"

#include "host/Tables.h"
#include "plugin/frame/CDlgProtectedMode.h"
#include "plugin/frame/CTessarinApp.h"

namespace tessarin {

bool StartupCheck() {
  host::ViewTable& view = *host::Tables().view;
  if (view.IsModal()) return false;
  int major = 0;
  int minor = 0;
  view.GetVersion(major, minor);
  if (major < 5) {
    view.Alert("Can't execute in the Acrobat version prior 5.0.");
    view.SetCommandStatus(host::CommandStatus::Failed);
    return false;
  }
  CTessarinApp* app = TheApp();
  if (!app || !app->ProbeRegistryWrite()) {
    CDlgProtectedMode dialog;
    host::Tables().win->RunModalDialog(dialog);
  }
  return true;
}

}  // namespace tessarin
