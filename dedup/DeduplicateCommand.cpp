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
  using Outcome = CDlgCreateLoadFile::RunOutcome;
  const Outcome outcome = worksheet.LastRun();
  const bool nothingDone = outcome == Outcome::TooFewFiles || outcome == Outcome::Cancelled ||
                           (outcome == Outcome::Done && worksheet.FailedCount() == worksheet.RowCount());
  if (nothingDone) return view.SetCommandStatus(host::CommandStatus::Failed);
  if (worksheet.FailedCount() > 0) view.SetCommandStatus(host::CommandStatus::Partial);
}

}  // namespace tessarin
