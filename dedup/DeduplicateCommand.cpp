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
  // A list or load file that was asked for and not written fails the run,
  // as the outputs of the other commands do; a copy that failed is an item.
  if (nothingDone || worksheet.OutputFailures() > 0) return view.SetCommandStatus(host::CommandStatus::Failed);
  if (worksheet.FailedCount() > 0 || worksheet.FailedCopies() > 0) view.SetCommandStatus(host::CommandStatus::Partial);
}

}  // namespace tessarin
