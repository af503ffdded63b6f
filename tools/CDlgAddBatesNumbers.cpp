/*
 * Runs the control file dialog on its own copy of the options. OnInitDialog puts the copy into the
 * controls, and OnCommand sends the four buttons to their handlers. OnOK writes the controls back
 * into the copy only when the path is not blank. Every message goes through the host site and is
 * dropped when there is none.
 */
#include "tools/CDlgAddBatesNumbers.h"

#include "plugin/frame/CTessarinApp.h"
#include "records/HelpTopic.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"

namespace tessarin {

CDlgAddBatesNumbers::CDlgAddBatesNumbers(const CAddBatesOptions& options)
    : host::Dialog(kResourceId, "Add Bates Numbers From Control File", 330, 130), options_(options) {
  AddControl(kIdControlFile, host::ControlKind::FilePath).label = "Control file";
  AddControl(kIdBrowse, host::ControlKind::Button, "Browse...");
  AddControl(kIdViewControlFile, host::ControlKind::Button, "View Control File");
  AddControl(kIdOpenTemplate, host::ControlKind::Button, "Open Control File Template");
  AddControl(kIdWriteReport, host::ControlKind::CheckBox, "Output processing report (in HTML format)").option =
      "html-report";
  AddControl(kIdKeepExisting, host::ControlKind::CheckBox, "Do not overwrite existing PDF documents").option =
      "keep-existing";
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

std::string CDlgAddBatesNumbers::TemplatePath() {
  CTessarinApp* app = TheApp();
  return app ? FolderOf(app->ModulePath()) + kTemplateName : std::string();
}

void CDlgAddBatesNumbers::OnInitDialog() {
  SetText(kIdControlFile, options_.controlFile);
  Check(kIdWriteReport, options_.writeReport);
  Check(kIdKeepExisting, options_.keepExisting);
}

void CDlgAddBatesNumbers::OnCommand(int id) {
  switch (id) {
    case kIdBrowse:
      Browse();
      break;
    case kIdViewControlFile:
      ViewControlFile();
      break;
    case kIdOpenTemplate:
      OpenTemplate();
      break;
    case kIdHelp:
      ShowHelpTopic("AddBatesFromControlFile.htm");
      break;
    default:
      break;
  }
}

bool CDlgAddBatesNumbers::OnOK() {
  // The path is trimmed here and stored trimmed; a blank path leaves options_ unchanged and makes
  // OnOK return false.
  const std::string path = Trim(Text(kIdControlFile));
  if (path.empty()) {
    Message("Please select a control file.");
    return false;
  }
  options_.controlFile = path;
  options_.writeReport = IsChecked(kIdWriteReport);
  options_.keepExisting = IsChecked(kIdKeepExisting);
  return true;
}

void CDlgAddBatesNumbers::Browse() {
  if (!Site()) return;
  const std::vector<std::string> picked = Site()->PickFiles(
      "Comma-Separated Values (*.csv)|*.csv|Control Text File (*.txt)|*.txt|All Files (*.*)|*.*||", false);
  // Only the first picked file is used; when nothing is picked the field stays as it was.
  if (!picked.empty()) SetText(kIdControlFile, picked.front());
}

void CDlgAddBatesNumbers::ViewControlFile() {
  // Reads the field directly, so it can open a path that was typed but not yet accepted with OK.
  const std::string path = Trim(Text(kIdControlFile));
  if (path.empty()) {
    Message("Please select a control file.");
    return;
  }
  // No existence check is made here; the shell gets the path as typed.
  OpenWithShell(path);
}

void CDlgAddBatesNumbers::OpenTemplate() {
  const std::string path = TemplatePath();
  // A missing template and a shell failure get different messages, and both name the full path.
  if (!FileExists(path)) {
    Message("Cannot find control file template: " + path);
  } else if (!OpenWithShell(path)) {
    Message("Cannot open control file template: " + path);
  }
}

void CDlgAddBatesNumbers::Message(const std::string& text) {
  if (Site()) Site()->Message(text);
}

}  // namespace tessarin
