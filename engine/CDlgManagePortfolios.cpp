/*
 * Lets the user list input files, read and cache each input's attached-file list on demand, and
 * hand those lists to a sort and filter grid. It writes the inputs, their chosen file orderings
 * and the main options into a private copy of the job record when OK passes. Option buttons open
 * child dialogs on members of that same copy. Every change to the list or to the attachment check
 * boxes goes through UpdateInputControls. That method sets which controls are enabled, while
 * ApplyTaskVisibility sets which are shown, once, from the task.
 */
#include "engine/CDlgManagePortfolios.h"

#include <algorithm>

#include "document/CAcrobatDoc.h"
#include "engine/CDlgBookmarkingOptions.h"
#include "engine/CDlgConversionOptions.h"
#include "engine/CDlgFileNumbering.h"
#include "engine/CDlgProcessingOptions.h"
#include "engine/CDlgRenamingOptions.h"
#include "engine/JobDialogHelpers.h"
#include "engine/MessageInput.h"
#include "host/Tables.h"
#include "plugin/frame/CDlgOcrOptions.h"
#include "records/CDlgSortAndFilter.h"
#include "records/HelpTopic.h"
#include "util/Paths.h"
#include "util/SystemPlaces.h"
#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// Shown by ListInputFiles when an input cannot be read; its file list then stays unread.
constexpr const char* kMsgReadFailed =
    "An error occured while trying to open MSG file.\nPlease verify that it is a valid MSG file.";
constexpr const char* kPdfOpenFailed =
    "An error occured while trying to open PDF Portfolio.\nPlease verify that it is a valid PDF file.";
// The job still takes such a document, as its own single entry: the second
// line says so, as the message about page attachments does.
constexpr const char* kNoAttachments =
    "The selected document is not a PDF portfolio and does not contain any file attachments.\nIt can be still used "
    "for processing, but as a single document entry.";
// Shown by SortOrder when a non-message input listed files but reports no embedded files; the grid
// still opens afterwards.
constexpr const char* kOnlyPageAttachments =
    "The selected document is not a PDF Portfolio, however it contains file attachments.\nIt can be still used "
    "for processing, but as a single document entry.";

// The host's wait cursor while a document is read.
class WaitCursor {
 public:
  // The cursor is set on construction and cleared on destruction, so every return path of the
  // enclosing scope clears it. Copying is deleted so it is cleared only once.
  WaitCursor() { Set(true); }
  ~WaitCursor() { Set(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  static void Set(bool on) {
    // Does nothing when the host offers no view table.
    if (host::ViewTable* view = host::Tables().view) view->SetWaitCursor(on);
  }
};

// Opens a fresh document on each call; a file that fails to open counts as having no embedded
// files.
bool HasEmbeddedFiles(const std::string& path) {
  CAcrobatDoc document;
  return document.Open(path) && document.HasEmbeddedFiles();
}

}  // namespace

CDlgManagePortfolios::CDlgManagePortfolios(const CJobSettings& job, const std::string& title,
                                           const std::string& infoText)
    : host::Dialog(kResourceId, title, 387, 337), infoText_(infoText) {
  // Child option dialogs get references into this copy, so a Cancel here also drops any changes
  // they made.
  job_.Copy(job);
  AddControl(kIdInfo, host::ControlKind::Label);
  host::Control& inputs = AddControl(kIdInputs, host::ControlKind::FileList);
  inputs.label = "Input files";
  inputs.addFilesButton = kIdAddFiles;
  inputs.openItemButton = kIdSortOrder;
  AddControl(kIdAddFiles, host::ControlKind::Button, "Add Files...");
  AddControl(kIdRemove, host::ControlKind::Button, "Remove");
  AddControl(kIdRemoveAll, host::ControlKind::Button, "Remove All");
  AddControl(kIdSortOrder, host::ControlKind::Button, "Sort Order...");
  AddControl(kIdProcessSeparately, host::ControlKind::CheckBox,
             "Process each portfolio into a separate output (create output sub-folders)")
      .option = "separate";
  AddControl(kIdOutputFolder, host::ControlKind::FolderPath).label = "Output folder";
  AddControl(kIdBrowse, host::ControlKind::Button, "Browse...");
  // Each check box comes before those it enables, so that one pass over the
  // controls can set them all.
  AddControl(kIdProcessAttachments, host::ControlKind::CheckBox, "Extract and process attachments ").option =
      "attachments";
  AddControl(kIdConvertAttachments, host::ControlKind::CheckBox,
             "Convert non-PDF attachments into PDF format (if possible)")
      .option = "convert";
  AddControl(kIdDeleteLinks, host::ControlKind::CheckBox, "Delete links in output documents").option =
      "delete-links";
  AddControl(kIdAppendToParent, host::ControlKind::CheckBox, "Append attachments to parent document").option =
      "append-to-parent";
  AddControl(kIdRunMinimized, host::ControlKind::CheckBox, "Minimize Acrobat window during the convesion");
  AddControl(kIdDatLoadFile, host::ControlKind::CheckBox, "Create a Concordance DAT load file").option = "dat";
  host::Control& custodian = AddControl(kIdCustodian, host::ControlKind::Edit);
  custodian.label = "Custodian (DAT load file)";
  custodian.option = "custodian";
  AddControl(kIdConversionOptions, host::ControlKind::Button, "Conversion Options...").opensDialog = true;
  AddControl(kIdFileNaming, host::ControlKind::Button, "File Naming Options...").opensDialog = true;
  AddControl(kIdProcessingOptions, host::ControlKind::Button, "Processing Options...").opensDialog = true;
  AddControl(kIdBookmarking, host::ControlKind::Button, "Bookmarking Options").opensDialog = true;
  AddControl(kIdFileNumbering, host::ControlKind::Button, "File Numbering Options...").opensDialog = true;
  AddControl(kIdOcrOptions, host::ControlKind::Button, "OCR Options...").opensDialog = true;
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgManagePortfolios::OnInitDialog() {
  // Runs before any field is read, so the controls show the values left after the task's rules.
  job_.ApplyTaskRules();
  std::string folder = job_.OutputFolder;
  // An empty saved folder is replaced with the documents folder before it is shown.
  if (folder.empty()) DocumentsFolder(folder);
  SetText(kIdOutputFolder, folder);
  // Inputs of an earlier run are not offered again.
  job_.InputFiles.clear();
  entries_.clear();
  // Also runs UpdateInputControls, but before the check boxes below are restored; the call at the
  // end repeats it with their real state.
  RefillList(-1);
  SetText(kIdInfo, infoText_);
  Check(kIdProcessSeparately, job_.ProcessFilesSeparately);
  Check(kIdProcessAttachments, job_.ProcessAttachments);
  Check(kIdConvertAttachments, job_.ConvertAttachmentsToPDF);
  Check(kIdDeleteLinks, job_.DeleteLinksAndAttachments);
  Check(kIdAppendToParent, job_.AppendToParent);
  Check(kIdRunMinimized, job_.RunMinimized);
  Check(kIdDatLoadFile, job_.CreateDatLoadFile);
  SetText(kIdCustodian, job_.Custodian);
  ApplyTaskVisibility();
  UpdateInputControls();
}

void CDlgManagePortfolios::ApplyTaskVisibility() {
  const std::int32_t task = job_.Task;
  // UpdateInputControls never touches these two buttons, so their enabled state is set only here.
  Show(kIdFileNumbering, task == CJobSettings::kTaskTIFFAndText);
  Enable(kIdFileNumbering, task == CJobSettings::kTaskTIFFAndText);
  Show(kIdOcrOptions, task == CJobSettings::kTaskTIFFAndText);
  Enable(kIdOcrOptions, task == CJobSettings::kTaskTIFFAndText);
  Show(kIdAppendToParent, task == CJobSettings::kTaskExtractFiles);
  Show(kIdBookmarking, task == CJobSettings::kTaskConvertToPDF);
  Show(kIdRunMinimized, task == CJobSettings::kTaskConvertToPDF);
  const bool datTask = task == CJobSettings::kTaskExtractFiles || task == CJobSettings::kTaskTIFFAndText;
  Show(kIdDatLoadFile, datTask);
  Show(kIdCustodian, datTask);
  // Export of metadata hides these even where UpdateInputControls would enable them, such as Sort
  // Order with a selection.
  if (task == CJobSettings::kTaskExportMetadata)
    for (int id : {kIdProcessAttachments, kIdConvertAttachments, kIdSortOrder, kIdDeleteLinks, kIdAppendToParent,
                   kIdProcessSeparately, kIdProcessingOptions, kIdFileNaming})
      Show(id, false);
}

void CDlgManagePortfolios::UpdateInputControls() {
  // OK, Remove and Remove All need at least one listed input.
  const bool any = !entries_.empty();
  const int selected = Selection(kIdInputs);
  const bool metadata = job_.Task == CJobSettings::kTaskExportMetadata;
  const bool process = IsChecked(kIdProcessAttachments);
  const bool convert = IsChecked(kIdConvertAttachments);
  Enable(host::kIdOK, any);
  Enable(kIdRemove, any);
  Enable(kIdRemoveAll, any);
  // Sort Order needs a selection inside the list.
  Enable(kIdSortOrder, selected >= 0 && selected < static_cast<int>(entries_.size()));
  Enable(kIdProcessAttachments, !metadata);
  // The enables chain: with Extract unchecked, Convert and Conversion Options are both disabled
  // even if Convert is still checked.
  Enable(kIdConvertAttachments, process && !metadata);
  Enable(kIdConversionOptions, process && convert && !metadata);
  Enable(kIdAppendToParent, process && job_.Task == CJobSettings::kTaskExtractFiles);
  // Delete links depends only on the task, not on the check boxes.
  Enable(kIdDeleteLinks, job_.Task == CJobSettings::kTaskConvertToPDF || job_.Task == CJobSettings::kTaskExtractFiles);
}

void CDlgManagePortfolios::OnCommand(int id) {
  switch (id) {
    // Selection changes and the two attachment check boxes only re-run the enabling.
    case kIdInputs:
    case kIdProcessAttachments:
    case kIdConvertAttachments:
      UpdateInputControls();
      break;
    case kIdAddFiles:
      AddFiles();
      break;
    case kIdRemove:
      Remove();
      break;
    case kIdRemoveAll:
      RemoveAll();
      break;
    case kIdBrowse:
      Browse();
      break;
    case kIdSortOrder:
      SortOrder();
      break;
    case kIdConversionOptions: {
      CDlgConversionOptions dialog(job_);
      RunOptionDialog(dialog);
      break;
    }
    case kIdFileNaming: {
      // Field names exist only once the first input's file list was read; before that the list is
      // empty and the naming dialog says so.
      CDlgRenamingOptions dialog(job_, FirstInputFieldNames());
      RunOptionDialog(dialog);
      break;
    }
    case kIdProcessingOptions: {
      CDlgProcessingOptions dialog(job_);
      RunOptionDialog(dialog);
      break;
    }
    case kIdBookmarking: {
      CDlgBookmarkingOptions dialog(job_.BookmarkingOptions);
      RunOptionDialog(dialog);
      break;
    }
    case kIdFileNumbering: {
      CDlgFileNumbering dialog(job_.BatesNumbering);
      RunOptionDialog(dialog);
      break;
    }
    case kIdOcrOptions: {
      CDlgOcrOptions dialog(job_.Ocr);
      RunOptionDialog(dialog);
      break;
    }
    case kIdHelp:
      ShowHelpTopic("");
      break;
    default:
      break;
  }
}

bool CDlgManagePortfolios::OnOK() {
  // A folder of blanks only is refused as empty.
  const std::string folder = TrimBlanks(Text(kIdOutputFolder));
  if (folder.empty()) {
    TellUser(*this, "Please select output folder.");
    return false;
  }
  // These two are stored before the input list is checked, so a refusal for no inputs still leaves
  // them in the copy.
  job_.RunMinimized = IsChecked(kIdRunMinimized);
  job_.OutputFolder = folder;
  if (entries_.empty()) {
    TellUser(*this, "Please select at least one input PDF portfolio.");
    return false;
  }
  // InputFiles is rebuilt from the entries on every OK.
  job_.InputFiles.clear();
  for (const Entry& entry : entries_) {
    CInputPortfolioDescription input;
    input.path = entry.path;
    // An input whose sort order was never opened gets an empty ordering. Otherwise the ordering
    // holds the object numbers of the included files in grid order; for files 12, 7 and 9 with 7
    // excluded, it is {12, 9}.
    if (entry.files)
      for (const CEmbeddedFileInfo& file : *entry.files)
        if (file.include) input.ordering.push_back(static_cast<std::uint32_t>(file.objectNumber));
    job_.InputFiles.push_back(std::move(input));
  }
  job_.ConvertAttachmentsToPDF = IsChecked(kIdConvertAttachments);
  job_.ProcessAttachments = IsChecked(kIdProcessAttachments);
  job_.DeleteLinksAndAttachments = IsChecked(kIdDeleteLinks);
  job_.ProcessFilesSeparately = IsChecked(kIdProcessSeparately);
  job_.AppendToParent = IsChecked(kIdAppendToParent);
  job_.CreateDatLoadFile = IsChecked(kIdDatLoadFile);
  job_.Custodian = Text(kIdCustodian);
  return true;
}

// The pointer refers into entries_ and stays valid only until the list is changed.
const std::vector<CEmbeddedFileInfo>* CDlgManagePortfolios::InputFileList(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !entries_[index].files) return nullptr;
  return &*entries_[index].files;
}

void CDlgManagePortfolios::AddFiles() {
  if (!Site()) return;
  const std::vector<std::string> paths = Site()->PickFiles("Adobe Acrobat Files (*.pdf)|*.pdf||", true);
  // New entries carry no file list; it is read only when their sort order is opened.
  for (const std::string& path : paths) entries_.push_back(Entry{path, std::nullopt});
  // Selects the last entry, so the one just added is selected; with nothing picked and an empty
  // list, -1 leaves no selection.
  RefillList(static_cast<int>(entries_.size()) - 1);
  // With exactly one file picked, its sort order opens at once, since it is now the selection.
  if (paths.size() == 1) SortOrder();
}

void CDlgManagePortfolios::Remove() {
  const int selected = Selection(kIdInputs);
  if (selected < 0 || selected >= static_cast<int>(entries_.size())) {
    TellUser(*this, "Please select a file to remove from processing list.");
    return;
  }
  // The selection is cleared after removal.
  entries_.erase(entries_.begin() + selected);
  RefillList(-1);
}

void CDlgManagePortfolios::RemoveAll() {
  // Without a site, or on No, nothing is removed.
  if (!Site() || !Site()->AskYesNo("Are sure you want to remove all input files from the processing list?")) return;
  entries_.clear();
  RefillList(-1);
}

void CDlgManagePortfolios::Browse() {
  if (!Site()) return;
  std::string folder = Site()->PickFolder("Select output folder for extracted files:");
  if (folder.empty()) return;
  // The warning does not stop the choice; the long folder is still set.
  if (Utf8Length(folder) > kLongOutputFolder)
    Site()->Message(
        "It is recommended to select an output folder with a shorter file path.\nThe currently selected file path is "
        "too long and it may cause problems during conversion.\nSelect a short path, for example: C:\\Projects\\.");
  // The separator is added after the length check.
  EnsureTrailingSeparator(folder);
  SetText(kIdOutputFolder, folder);
}

void CDlgManagePortfolios::SortOrder() {
  const int selected = Selection(kIdInputs);
  if (selected < 0 || selected >= static_cast<int>(entries_.size()) || !Site()) return;
  Entry& entry = entries_[selected];
  // The list is read once and cached in the entry, so later openings show the user's earlier order
  // and selection. A failed read shows nothing.
  if (!entry.files && !ListInputFiles(entry)) return;
  // An input with no listed files gets a message and no grid.
  if (entry.files->empty()) {
    Site()->Message(kNoAttachments);
    return;
  }
  // Message files skip the embedded-file check.
  if (!IsMessageFile(entry.path) && !HasEmbeddedFiles(entry.path)) Site()->Message(kOnlyPageAttachments);
  // The grid's result is not needed here; it leaves the cached list in the chosen order on OK or
  // unchanged on Cancel.
  SortAndFilter(*entry.files, entry.path);
}

bool CDlgManagePortfolios::SortAndFilter(std::vector<CEmbeddedFileInfo>& files, const std::string& path) {
  if (!Site()) return false;
  // The grid shows checksums; they are read only when it is shown, since
  // reading them decodes every file of the portfolio.
  CDlgSortAndFilter dialog(files, RememberedRecordSelection(), [path](std::vector<CEmbeddedFileInfo>& records) {
    if (IsMessageFile(path)) return;
    CAcrobatDoc document;
    if (document.Open(path)) document.FillChecksums(records);
  });
  return Site()->RunChild(dialog) == host::kIdOK;
}

bool CDlgManagePortfolios::ListInputFiles(Entry& entry) {
  std::vector<CEmbeddedFileInfo> files;
  if (IsMessageFile(entry.path)) {
    if (!ListMessageFile(entry.path, files)) {
      TellUser(*this, kMsgReadFailed);
      return false;
    }
  } else {
    // The wait cursor covers only the PDF branch and clears when this block ends, including on the
    // early return.
    WaitCursor wait;
    CAcrobatDoc document;
    if (!document.Open(entry.path)) {
      TellUser(*this, kPdfOpenFailed);
      return false;
    }
    // A listing cut short by a host error still offers what was read.
    document.ListAllAttachments(files, false);
  }
  // The list is stored only on success, so a failed read is tried again on the next Sort Order.
  entry.files = std::move(files);
  return true;
}

void CDlgManagePortfolios::RefillList(int selected) {
  host::Control& list = Item(kIdInputs);
  list.items.clear();
  for (const Entry& entry : entries_) list.items.push_back(entry.path);
  // A selection outside the list becomes -1, meaning none.
  Select(kIdInputs, selected >= 0 && selected < static_cast<int>(entries_.size()) ? selected : -1);
  // Every list refill re-runs the enabling.
  UpdateInputControls();
}

std::vector<std::string> CDlgManagePortfolios::FirstInputFieldNames() const {
  std::vector<std::string> names;
  if (entries_.empty() || !entries_.front().files) return names;
  // Names are kept in the order first met while walking each file's metadata, with repeats
  // dropped. Files with {From, Date} and {Date, Subject} give From, Date, Subject.
  for (const CEmbeddedFileInfo& file : *entries_.front().files)
    for (const auto& field : file.metadata)
      if (std::find(names.begin(), names.end(), field.first) == names.end()) names.push_back(field.first);
  return names;
}

void CDlgManagePortfolios::RunOptionDialog(host::Dialog& dialog) {
  // The child's result is not checked; each child edits the copy itself on its own OK.
  if (Site()) Site()->RunChild(dialog);
}

}  // namespace tessarin
