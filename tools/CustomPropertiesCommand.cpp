/*
 * Sets custom properties in many files: the remembered pairs seed the dialog, the accepted pairs
 * replace them, and each chosen file is opened, checked for permission to modify, given every pair
 * and saved over itself. Counts of updated files set the status and summary, and the collected
 * messages go to the errors dialog.
 */
#include "tools/CustomPropertiesCommand.h"

#include <vector>

#include "document/CAcrobatDoc.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/DurableOutputs.h"
#include "plugin/frame/CDlgShowErrors.h"
#include "plugin/frame/StartupCheck.h"
#include "tools/CDlgSetCustomMetadata.h"
#include "util/HostCancel.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr const char* kFilesInfo =
    "Press \"Add Files...\" button to select files to export metadata from. Press OK button to start exporting.";

host::ViewTable& View() { return *host::Tables().view; }

}  // namespace

void SetCustomPropertiesCommand(std::string& remembered) {
  if (!StartupCheck()) return;
  PropertyMap map;
  ParseProperties(remembered, map);
  CDlgSetCustomMetadata dialog(map);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK)
    return View().SetCommandStatus(host::CommandStatus::Refused);
  map = dialog.Map();
  // Stored before the file dialog, so cancelling that dialog still keeps the accepted pairs.
  FormatProperties(map, remembered);
  std::vector<std::string> files;
  if (!CDlgAddFiles::ChooseFiles("", kFilesInfo, files)) return View().SetCommandStatus(host::CommandStatus::Refused);

  int updated = 0;
  std::vector<std::string> errors;
  for (const std::string& path : files) {
    // A cancel stops the loop, but total below still counts every chosen file, so the status
    // becomes partial or failed.
    if (HostCancelRequested()) break;
    CAcrobatDoc doc;
    if (!doc.Open(path)) {
      errors.push_back(StringPrintf("Cannot open %s", path.c_str()));
      continue;
    }
    // As the other modifying commands: a document whose permissions forbid
    // changes is left as it is.
    if (doc.RequestPermission(host::kPermDocument, host::kPermOpModify) != 0) {
      errors.push_back(StringPrintf("Error saving file %s", path.c_str()) + ": its permissions do not allow changes");
      continue;
    }
    bool written = true;
    for (const auto& [name, value] : map)
      if (!name.empty()) written = doc.SetInfoText(name, value) && written;
    if (written && doc.SaveAs(path)) {
      ++updated;
    } else {
      const std::string reason = doc.LastError();
      errors.push_back(StringPrintf("Error saving file %s", path.c_str()) + (reason.empty() ? "" : ": " + reason));
    }
  }
  const int total = static_cast<int>(files.size());
  // When this is false, no status, summary or errors dialog follows.
  if (!CommandOutputsDurable()) return;
  View().SetCommandStatus(updated == 0       ? host::CommandStatus::Failed
                          : updated == total ? host::CommandStatus::Succeeded
                                             : host::CommandStatus::Partial);
  View().Alert(StringPrintf("Total number of files updated: %d out of %d.", updated, total));
  if (errors.empty()) return;
  CDlgShowErrors errorsDialog(errors);
  host::Tables().win->RunModalDialog(errorsDialog);
}

}  // namespace tessarin
