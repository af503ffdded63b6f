/*
 * Passes shell actions on to the host's window table. Without a table, or when the host throws
 * HostError, opening returns false and minimising does nothing.
 */
#include "util/Shell.h"

#include "host/Tables.h"

namespace tessarin {

bool OpenWithShell(const std::string& target, const std::string& verb, const std::string& parameters) {
  host::WinTable* win = host::Tables().win;
  if (!win) return false;
  try {
    return win->ShellExecute(target, verb, parameters);
  } catch (const host::HostError&) {
    return false;
  }
}

void MinimizeHostWindow() {
  if (host::WinTable* win = host::Tables().win) win->MinimizeMainWindow();
}

}  // namespace tessarin
