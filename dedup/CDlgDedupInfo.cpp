/*
 * Collects the inputs for a deduplication: a list of files, added by picking files or by scanning
 * a folder and keeping supported extensions, plus an optional load file. Append skips paths
 * already listed by exact string, so repeated picks add nothing twice. OnOK keeps the dialog open
 * until at least one file or a load file is given.
 */
#include "dedup/CDlgDedupInfo.h"

#include <algorithm>

#include "dedup/DedupSettings.h"
#include "records/HelpTopic.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr const char* kInputFilter =
    "Adobe PDF Files (*.pdf)|*.pdf|Outlook Message Files (*.msg)|*.msg|EML Files (*.eml)|*.eml|Text Files "
    "(*.txt)|*.txt|All Supported Files (*.pdf;*.msg;*.eml;*.txt)|*.pdf;*.msg;*.eml;*.txt||";

}  // namespace

bool IsDeduplicationInput(const std::string& path) {
  // The comparison ignores case, so "A.PDF" is accepted and "scan.tif" is not.
  static constexpr const char* kKnown[] = {"pdf", "msg", "eml", "txt"};
  const std::string extension = ExtensionOf(path);
  return std::any_of(std::begin(kKnown), std::end(kKnown),
                     [&](const char* known) { return EqualsIgnoringCase(extension, known); });
}

CDlgDedupInfo::CDlgDedupInfo() : host::Dialog(kResourceId, "Email File Deduplication", 420, 260) {
  host::Control& files = AddControl(kIdFiles, host::ControlKind::FileList);
  files.label = "Input files";
  files.addFilesButton = kIdAddFiles;
  files.addFolderButton = kIdAddFolder;
  AddControl(kIdAddFolder, host::ControlKind::Button, "Select All PDF Files From Folder...");
  AddControl(kIdAddFiles, host::ControlKind::Button, "Select Individual Files...");
  host::Control& loadFile = AddControl(kIdLoadFile, host::ControlKind::FilePath);
  loadFile.label = "Select Load File...";
  loadFile.option = "load-file";
  AddControl(kIdHelp, host::ControlKind::Button, "More information...").option = "help";
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgDedupInfo::Append(const std::vector<std::string>& paths) {
  // Each path is searched in the current items, so the original order is kept and exact repeats
  // are dropped.
  std::vector<std::string>& items = Item(kIdFiles).items;
  for (const std::string& path : paths)
    if (std::find(items.begin(), items.end(), path) == items.end()) items.push_back(path);
}

void CDlgDedupInfo::OnCommand(int id) {
  // Help is shown even without a site; the add commands below need one.
  if (id == kIdHelp) ShowHelpTopic(kDeduplicationHelpTopic);
  if (!Site()) return;
  if (id == kIdAddFiles) {
    const std::vector<std::string> picked = Site()->PickFiles(kInputFilter, true);
    if (picked.empty()) return Site()->Message("No input PDF files selected.");
    Append(picked);
  } else if (id == kIdAddFolder) {
    const std::string folder = Site()->PickFolder("Select Input Folder");
    if (folder.empty()) return;
    std::vector<std::string> all;
    CollectFiles(folder, "*", all, true);
    std::vector<std::string> found;
    // Only files with a supported extension are kept from everything the folder search returned.
    std::copy_if(all.begin(), all.end(), std::back_inserter(found), IsDeduplicationInput);
    if (found.empty())
      return Site()->Message("No PDF files found in selected folder.\nPlease choose a different input folder.");
    Append(found);
  }
}

bool CDlgDedupInfo::OnOK() {
  // True lets the dialog close; either input alone is enough.
  if (!Files().empty() || !LoadFile().empty()) return true;
  if (Site()) Site()->Message("No input PDF files selected.");
  return false;
}

}  // namespace tessarin
