#include "dedup/DeduplicateCommand.h"

#include "dedup/CDlgCreateLoadFile.h"
#include "dedup/CDlgDedupInfo.h"
#include "dedup/DedupSettings.h"
#include "host/Tables.h"
#include "plugin/frame/StartupCheck.h"

namespace tessarin {

void DeduplicateCommand() {
  if (!StartupCheck()) return;
  host::ViewTable& view = *host::Tables().view;
  CDlgDedupInfo start;
  if (host::Tables().win->RunModalDialog(start) != host::kIdOK)
    return view.SetCommandStatus(host::CommandStatus::Refused);
  CDlgCreateLoadFile worksheet(start.Files(), start.LoadFile(), DedupSettingsPath());
  if (host::Tables().win->RunModalDialog(worksheet) != host::kIdOK)
    return view.SetCommandStatus(host::CommandStatus::Refused);
  if (worksheet.RowCount() == 0) {
    view.Alert("None of the chosen files could be read.");
    return view.SetCommandStatus(host::CommandStatus::Failed);
  }
  if (worksheet.FailedCount() > 0) view.SetCommandStatus(host::CommandStatus::Partial);
}

}  // namespace tessarin
