/*
 * Runs the input-file list, whose list control items are the only store of paths. Every way of
 * adding paths goes through Append, which keeps them unique, and then Refill, which repairs the
 * selection and updates the count line and the OK and Remove buttons. Button and list commands
 * arrive through OnCommand. ChooseFiles runs the dialog modally and copies the items out.
 */
#include "plugin/frame/CDlgAddFiles.h"

#include <algorithm>
#include <unordered_set>

#include "host/Tables.h"
#include "util/FileOps.h"

namespace tessarin {

CDlgAddFiles::CDlgAddFiles() : host::Dialog(kResourceId, "Select Input Files", 501, 311) {
  AddControl(kIdAddFiles, host::ControlKind::Button, "  Add Files...");
  AddControl(kIdAddFolder, host::ControlKind::Button, "Add Folder...");
  AddControl(kIdRemove, host::ControlKind::Button, "Remove File(s)");
  host::Control& list = AddControl(kIdList, host::ControlKind::FileList);
  list.multiSelect = true;
  list.addFilesButton = kIdAddFiles;
  list.addFolderButton = kIdAddFolder;
  // UpdateState replaces this wording when the dialog opens.
  AddControl(kIdCount, host::ControlKind::Label, "0 files have been selected").bold = true;
  AddControl(kIdInfo, host::ControlKind::Label,
             "Use \u201CAdd Files\u2026\u201D button to select PDF files that need to be processed.");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgAddFiles::SetFiles(const std::vector<std::string>& paths) {
  Item(kIdList).items.clear();
  Append(paths);
}

void CDlgAddFiles::OnInitDialog() {
  // The list may have been filled by whoever runs the dialog.
  SetFiles(std::vector<std::string>(Files()));
  Refill();
}

void CDlgAddFiles::OnCommand(int id) {
  switch (id) {
    case kIdAddFiles: AddFiles(); break;
    case kIdAddFolder: AddFolder(); break;
    case kIdRemove: RemoveSelected(); break;
    case kIdList: UpdateState(); break;
    default: break;
  }
}

bool CDlgAddFiles::OnOK() {
  // Same copy as above; OK is always accepted, and UpdateState keeps it disabled while the list is
  // empty.
  SetFiles(std::vector<std::string>(Files()));
  return true;
}

void CDlgAddFiles::AddFiles() {
  if (!Site()) return;
  // An empty pick appends nothing but still refreshes the state.
  Append(Site()->PickFiles(filter_, true));
  Refill();
}

void CDlgAddFiles::AddFolder() {
  if (!Site()) return;
  std::string folder = Site()->PickFolder("Select input folder");
  // An empty answer from the folder picker leaves the list unchanged.
  if (folder.empty()) return;
  std::vector<std::string> found;
  // Only files with scanExtension_ are collected.
  CollectFiles(folder, scanExtension_, found, true);
  Append(found);
  Refill();
}

void CDlgAddFiles::RemoveSelected() {
  host::Control& list = Item(kIdList);
  std::vector<int> selected = list.selected;
  std::sort(selected.begin(), selected.end());
  // Sorted and deduplicated so erasing from the highest index down keeps the lower indices valid.
  // For example, selection {3,1,3} becomes {1,3}, erasing item 3 then item 1. Out-of-range indices
  // are skipped.
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  for (auto index = selected.rbegin(); index != selected.rend(); ++index)
    if (*index >= 0 && static_cast<std::size_t>(*index) < list.items.size()) list.items.erase(list.items.begin() + *index);
  Refill();
}

void CDlgAddFiles::Append(const std::vector<std::string>& paths) {
  std::vector<std::string>& items = Item(kIdList).items;
  // The set is seeded with the current items, so duplicates are dropped both against the list and
  // within paths. For example, list {a} with paths {b,a,b} appends only b.
  std::unordered_set<std::string> listed(items.begin(), items.end());
  for (const std::string& path : paths)
    if (listed.insert(path).second) items.push_back(path);
}

void CDlgAddFiles::Refill() {
  host::Control& list = Item(kIdList);
  // The smallest selected index is kept if the list still reaches it. For example, after removing
  // items 1 and 3 of five, index 1 now holds the former item 2 and stays selected. If the list
  // shrank below it, the selection is cleared with -1.
  int kept = list.selected.empty() ? -1 : *std::min_element(list.selected.begin(), list.selected.end());
  Select(kIdList, kept >= 0 && static_cast<std::size_t>(kept) < list.items.size() ? kept : -1);
  UpdateState();
}

void CDlgAddFiles::UpdateState() {
  const host::Control& list = Item(kIdList);
  SetText(kIdCount, std::to_string(list.items.size()) + " file(s) have been selected for processing.");
  Enable(host::kIdOK, !list.items.empty());
  Enable(kIdRemove, !list.selected.empty());
}

bool CDlgAddFiles::ChooseFiles(const std::string& title, const std::string& info, std::vector<std::string>& files) {
  CDlgAddFiles dialog;
  if (!title.empty()) dialog.SetTitle(title);
  dialog.SetInfoText(info);
  // Only OK counts; any other result answers false and leaves files untouched.
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return false;
  files = dialog.Files();
  // files is assigned even when empty, and then the answer is false.
  return !files.empty();
}

}  // namespace tessarin
