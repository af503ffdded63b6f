/*
 * Shows the file conversion settings of a CJobSettings in a dialog and writes them back only when
 * OK passes its checks. OnInitDialog copies each field into its control, and OnCommand keeps the
 * enabled states in step with the check boxes and runs the folder buttons. OnOK validates the
 * expansion limits and the folder before assigning anything. The temp folder buttons act on a
 * fixed folder under the local application data folder, whatever the job.
 */
#include "engine/CDlgConversionOptions.h"

#include <filesystem>

#include "engine/CompoundFiles.h"
#include "engine/JobDialogHelpers.h"
#include "util/FileOps.h"
#include "util/Shell.h"
#include "util/SystemPlaces.h"

namespace tessarin {

CDlgConversionOptions::CDlgConversionOptions(CJobSettings& job)
    : host::Dialog(kResourceId, "File Conversion Options", 340, 330), job_(job) {
  AddControl(kIdConvertUnknownAsText, host::ControlKind::CheckBox, "Convert files of unknown type as plain text")
      .option = "unknown-as-text";
  AddControl(kIdExpandArchives, host::ControlKind::CheckBox, "Extract content of ZIP and MSG attachments").option =
      "expand";
  // The ratio and nesting fields take their labels from the same captions that ReadLimit uses in
  // its messages, so each field and its message match.
  host::Control& ratio = AddControl(kIdMaxExpansionRatio, host::ControlKind::Edit);
  ratio.label = std::string(kMaxExpansionRatioCaption) + ":";
  ratio.option = "max-expansion-ratio";
  ratio.numberWidth = 10;
  host::Control& nesting = AddControl(kIdMaxArchiveNesting, host::ControlKind::Edit);
  nesting.label = std::string(kMaxArchiveNestingCaption) + ":";
  nesting.option = "max-archive-nesting";
  nesting.numberWidth = 10;
  AddControl(kIdRemoveDuplicates, host::ControlKind::CheckBox, "Remove duplicate attachments").option =
      "dedup-attachments";
  AddControl(kIdMSGviaRTF, host::ControlKind::CheckBox, "Convert MSG messages via their RTF body");
  AddControl(kIdInsertStubPages, host::ControlKind::CheckBox,
             "Insert stub pages in place of attachments that did not convert")
      .option = "stub-pages";
  AddControl(kIdCreateCoverPage, host::ControlKind::CheckBox, "Create cover page").option = "cover-page";
  AddControl(kIdMasterFileCSV, host::ControlKind::CheckBox, "Output CSV in MasterFile format");
  // The check box comes before the list it enables, so that both can be set
  // in one pass over the controls.
  AddControl(kIdInsertCoverPages, host::ControlKind::CheckBox, "Insert cover page in front of each document");
  AddControl(kIdCoverPageTypeLabel, host::ControlKind::Label, "Cover page style:");
  host::Control& style = AddControl(kIdCoverPageType, host::ControlKind::ComboBox);
  style.label = "Cover page style";
  style.items = {"Blank Page", "Name of the File or Attachment", "Auto-Incrementing Number"};
  AddControl(kIdCopyDidNotConvert, host::ControlKind::CheckBox, "Copy files that did not convert to PDF into a folder");
  AddControl(kIdSelectFolder, host::ControlKind::Button, "Select Folder...");
  AddControl(kIdDidNotConvertFolder, host::ControlKind::FolderPath).label = "Folder for files that did not convert";
  host::Control& excluded = AddControl(kIdExcludedExtensions, host::ControlKind::Edit);
  excluded.label = "Do not convert files with these extensions (one per line)";
  excluded.multiLine = true;
  AddControl(kIdClearTempFolder, host::ControlKind::Button, "Clear Temp Folder");
  AddControl(kIdOpenTempFolder, host::ControlKind::Button, "Open Temp Folder");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgConversionOptions::OnInitDialog() {
  Check(kIdConvertUnknownAsText, job_.ConvertUnknownFilesAsText);
  Check(kIdExpandArchives, job_.ExpandArchives);
  SetText(kIdMaxExpansionRatio, std::to_string(job_.MaxExpansionRatio));
  SetText(kIdMaxArchiveNesting, std::to_string(job_.MaxArchiveNesting));
  Check(kIdRemoveDuplicates, job_.RemoveDuplicateAttachments);
  Check(kIdMSGviaRTF, job_.MSGviaRTF);
  Check(kIdInsertStubPages, job_.InsertStubPages);
  Check(kIdCreateCoverPage, job_.CreateCoverPage);
  Check(kIdMasterFileCSV, job_.OutputCSVinMasterFileFormat);
  Check(kIdInsertCoverPages, job_.InsertCoverPages);
  // A stored style outside the list's range selects nothing. On OK an empty selection is stored as
  // kCoverPageFileName, so such a value gets replaced.
  const int styles = static_cast<int>(Item(kIdCoverPageType).items.size());
  Select(kIdCoverPageType, job_.CoverPageType >= 0 && job_.CoverPageType < styles ? job_.CoverPageType : -1);
  Check(kIdCopyDidNotConvert, job_.CopyDidNotConvertFilesToSpecialFolder);
  SetText(kIdDidNotConvertFolder, job_.DidNotConvertFolder);
  std::string excluded;
  // Extensions are joined with CR LF, one per line, with no separator before the first; an empty
  // list gives an empty field.
  for (const std::string& extension : job_.CustomDoNotConvertExtensions)
    excluded += (excluded.empty() ? "" : "\r\n") + extension;
  SetText(kIdExcludedExtensions, excluded);

  // For other tasks the cover page controls are only hidden. OK still writes back their state,
  // which is then whatever OnInitDialog put there.
  const bool convertTask = job_.Task == CJobSettings::kTaskConvertToPDF;
  Show(kIdInsertCoverPages, convertTask);
  Show(kIdCoverPageType, convertTask);
  Show(kIdCoverPageTypeLabel, convertTask);
  // The enabled states are set last, once every check box holds the job's value.
  UpdateControls();
}

void CDlgConversionOptions::OnCommand(int id) {
  switch (id) {
    case kIdExpandArchives:
    case kIdCopyDidNotConvert:
    case kIdInsertCoverPages:
      UpdateControls();
      break;
    case kIdSelectFolder:
      if (Site()) {
        // An empty answer means the picker was cancelled, so the field keeps its text.
        std::string folder = Site()->PickFolder("Select Folder");
        if (!folder.empty()) SetText(kIdDidNotConvertFolder, folder);
      }
      break;
    case kIdClearTempFolder:
      ClearTempFolder();
      break;
    case kIdOpenTempFolder:
      OpenTempFolder();
      break;
    default:
      break;
  }
}

bool CDlgConversionOptions::OnOK() {
  // Without expansion the limits are not in use: they keep their values.
  std::int32_t maxRatio = job_.MaxExpansionRatio;
  std::int32_t maxNesting = job_.MaxArchiveNesting;
  // The limits are read only while expansion is checked. Each must parse and be above zero, and
  // the first bad one stops OK.
  if (IsChecked(kIdExpandArchives) && (!ReadLimit(kIdMaxExpansionRatio, kMaxExpansionRatioCaption, maxRatio) ||
                                       !ReadLimit(kIdMaxArchiveNesting, kMaxArchiveNestingCaption, maxNesting)))
    return false;
  const bool copyDidNotConvert = IsChecked(kIdCopyDidNotConvert);
  const std::string folder = Text(kIdDidNotConvertFolder);
  if (copyDidNotConvert) {
    constexpr const char* kSelectFolder =
        "Please select a folder where to copy files that did not convert to PDF format.";
    std::error_code error;
    // With copying on, the folder must be non-empty and an existing directory. The error_code form
    // keeps the check from throwing, and an error counts as the folder not existing.
    if (folder.empty()) {
      TellUser(*this, kSelectFolder);
      return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
      TellUser(*this, std::string(kSelectFolder) + "\nSelected folder does not exist.");
      return false;
    }
  }
  // Nothing is assigned until every check has passed, so a refused OK leaves the job as it was.
  // The folder text is saved even when copying is off.
  job_.ConvertUnknownFilesAsText = IsChecked(kIdConvertUnknownAsText);
  job_.ExpandArchives = IsChecked(kIdExpandArchives);
  job_.MaxExpansionRatio = maxRatio;
  job_.MaxArchiveNesting = maxNesting;
  job_.RemoveDuplicateAttachments = IsChecked(kIdRemoveDuplicates);
  job_.MSGviaRTF = IsChecked(kIdMSGviaRTF);
  job_.InsertStubPages = IsChecked(kIdInsertStubPages);
  job_.CreateCoverPage = IsChecked(kIdCreateCoverPage);
  job_.OutputCSVinMasterFileFormat = IsChecked(kIdMasterFileCSV);
  job_.InsertCoverPages = IsChecked(kIdInsertCoverPages);
  const int style = Selection(kIdCoverPageType);
  job_.CoverPageType = style >= 0 ? style : CJobSettings::kCoverPageFileName;
  job_.CopyDidNotConvertFilesToSpecialFolder = copyDidNotConvert;
  job_.DidNotConvertFolder = folder;
  job_.CustomDoNotConvertExtensions = SplitExtensions(Text(kIdExcludedExtensions));
  return true;
}

std::string CDlgConversionOptions::TempFolder() {
  std::string folder;
  // An empty result means the application data folder is unknown, and the callers then do nothing;
  // otherwise the path ends in a slash.
  if (!LocalAppDataFolder(folder)) return {};
  return folder + "/Norvane/TSTemp/";
}

std::vector<std::string> CDlgConversionOptions::SplitExtensions(const std::string& text) {
  std::vector<std::string> extensions;
  std::size_t start = 0;
  // The text is split at each LF while start <= size, so a trailing LF yields one last empty
  // piece, which is dropped below. For "pdf\nzip" this gives "pdf" (0 to 3), then "zip" (4 to 7),
  // and start 8 ends the loop; empty text gives no extensions.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A line of blanks only is as empty as an empty one: it names no
    // extension.
    std::string line = TrimBlanks(std::string_view(text).substr(start, end - start));
    if (!line.empty()) extensions.push_back(std::move(line));
    start = end + 1;
  }
  return extensions;
}

bool CDlgConversionOptions::ReadLimit(int id, const char* caption, std::int32_t& value) {
  // A value that does not parse, or is zero or negative, is refused with a message that starts
  // with the caption.
  if (ParseInteger(Text(id), value) && value > 0) return true;
  TellUser(*this, std::string(caption) + " should be a whole number greater than zero.");
  return false;
}

void CDlgConversionOptions::UpdateControls() {
  // Each dependent control is enabled exactly while its check box is checked.
  Enable(kIdMaxExpansionRatio, IsChecked(kIdExpandArchives));
  Enable(kIdMaxArchiveNesting, IsChecked(kIdExpandArchives));
  Enable(kIdSelectFolder, IsChecked(kIdCopyDidNotConvert));
  Enable(kIdDidNotConvertFolder, IsChecked(kIdCopyDidNotConvert));
  Enable(kIdCoverPageType, IsChecked(kIdInsertCoverPages));
}

void CDlgConversionOptions::ClearTempFolder() {
  const std::string folder = TempFolder();
  if (folder.empty() || !Site()) return;
  // The folder is deleted only after the user answers yes; without a dialog site nothing is asked
  // or deleted.
  if (Site()->AskYesNo("Do you want to clear content of " + folder + "?")) DeleteFolderTree(folder);
}

void CDlgConversionOptions::OpenTempFolder() {
  const std::string folder = TempFolder();
  if (folder.empty()) return;
  // The folder exists only after a job ran; the file browser needs it now.
  std::error_code error;
  // A failure to create the folder is caught in error and ignored; the shell opens the folder all
  // the same.
  std::filesystem::create_directories(folder, error);
  OpenWithShell(folder);
}

}  // namespace tessarin
