/*
 * Implements the save-as dialog. The file name field holds the path, the optional folder field
 * rewrites its folder part, and Browse replaces it with the picker's answer. OnOK completes the
 * typed text into a full path and refuses an empty name, a folder or an input file. It asks before
 * replacing an existing file and stores the result in chosen_ only when every check passes.
 */
#include "plugin/frame/CDlgSaveFile.h"

#include <filesystem>

#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // The error_code overload answers false instead of throwing when a file is missing, so a new
  // output path never matches an input.
  return fs::equivalent(a, b, error);
}

}  // namespace

CDlgSaveFile::CDlgSaveFile(std::string filter, std::string defaultExtension, std::string folder,
                           const std::string& proposed, std::vector<std::string> inputs)
    : host::Dialog(kResourceId, "Save As", 320, 70),
      filter_(std::move(filter)),
      defaultExtension_(std::move(defaultExtension)),
      folder_(std::move(folder)),
      inputs_(std::move(inputs)) {
  host::Control& folderField = AddControl(kIdFolder, host::ControlKind::FolderPath, folder_);
  folderField.label = "Folder";
  // Hidden until ShowFolderField is called.
  folderField.visible = false;
  host::Control& fileName = AddControl(kIdFileName, host::ControlKind::FilePath, proposed);
  fileName.label = "File name";
  fileName.saveAs = true;
  fileName.filter = filter_;
  AddControl(kIdBrowse, host::ControlKind::Button, "Browse...");
  AddControl(host::kIdOK, host::ControlKind::Button, "Save");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSaveFile::OnCommand(int id) {
  if (id == kIdFolder) {
    folder_ = Trim(Text(kIdFolder));
    EnsureTrailingSeparator(folder_);
    // folder_ is updated so Completed resolves later relative names against it. For example,
    // folder "/out" becomes "/out/", and name "/in/a.pdf" becomes "/out/a.pdf".
    SetText(kIdFileName, folder_ + FileNameOf(Trim(Text(kIdFileName))));
    return;
  }
  if (id != kIdBrowse || !Site()) return;
  const std::string picked = Site()->PickSaveFile(filter_, Text(kIdFileName));
  // An empty answer from the picker keeps the current name.
  if (!picked.empty()) SetText(kIdFileName, picked);
}

bool CDlgSaveFile::OnOK() {
  const std::string path = Completed(Trim(Text(kIdFileName)));
  if (path.empty() || fs::is_directory(path)) return Refuse("Please type the name of the output file.");
  for (const std::string& input : inputs_)
    if (SameFile(path, input)) return Refuse("The output file cannot be one of the input files.");
  // Replacing needs both a Site and a yes; without a Site, an existing file is refused without a
  // message.
  if (FileExists(path) &&
      !(Site() && Site()->AskYesNo(FileNameOf(path) + " already exists.\nDo you want to replace it?")))
    return false;
  chosen_ = path;
  return true;
}

// Relative to the folder, like a name typed into a picker that shows that
// folder.
std::string CDlgSaveFile::Completed(const std::string& typed) const {
  if (typed.empty()) return {};
  // With folder "/home/u/" and default extension "csv", typed "report" gives "/home/u/report.csv",
  // while "/tmp/x.txt" stays as typed.
  std::string path = typed.front() == '/' ? typed : folder_ + typed;
  if (ExtensionOf(path).empty()) path += "." + defaultExtension_;
  return path;
}

bool CDlgSaveFile::Refuse(const std::string& message) {
  // Always answers false, so OnOK can return it directly.
  if (Site()) Site()->Message(message);
  return false;
}

}  // namespace tessarin
