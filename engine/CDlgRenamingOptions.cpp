/*
 * Edits the file naming part of a job: an auto-numbered prefix, and a name built from an ordered
 * list of components (metadata fields or static text). It also holds the date format and the
 * maximum name length. Every command re-runs UpdateControls, which enables controls by the two
 * check boxes and the selection and refreshes the sample name. OK runs CheckFields first, and only
 * then writes the edits into the job record.
 */
#include "engine/CDlgRenamingOptions.h"

#include <utility>

#include "engine/CDlgAddStaticText.h"
#include "engine/JobDialogHelpers.h"
#include "records/CDlgSelectMetadataField.h"
#include "records/HelpTopic.h"
#include "util/Paths.h"

namespace tessarin {
namespace {

// Refuses any character of kInvalidFileNameCharacters, and the backslash, which is checked on its
// own.
bool HasBadNameCharacter(const std::string& text) {
  return text.find_first_of(kInvalidFileNameCharacters) != std::string::npos || text.find('\\') != std::string::npos;
}

}  // namespace

CDlgRenamingOptions::CDlgRenamingOptions(CJobSettings& job, std::vector<std::string> fieldNames)
    : host::Dialog(kResourceId, "File Naming Options", 400, 330), job_(job), fieldNames_(std::move(fieldNames)) {
  AddControl(kIdAutoNumber, host::ControlKind::CheckBox,
             "Add auto-incrementing prefix to all filenames and attachments");
  AddControl(kIdStartingNumber, host::ControlKind::Edit).label = "Start numbering files from:";
  Item(kIdStartingNumber).numberWidth = 10;
  AddControl(kIdSeparator, host::ControlKind::Edit).label = "Separator:";
  AddControl(kIdPrefixForFiles, host::ControlKind::Edit).label = "Optional prefix for files:";
  AddControl(kIdPrefixForAttachments, host::ControlKind::Edit).label = "Optional prefix for attachments:";
  AddControl(kIdRenameFiles, host::ControlKind::CheckBox, "Rename files using medata information");
  AddControl(kIdComponents, host::ControlKind::List).label = "File name components";
  AddControl(kIdAddField, host::ControlKind::Button, "Add Metadata Field...").opensDialog = true;
  AddControl(kIdAddStaticText, host::ControlKind::Button, "Add Static Text...").opensDialog = true;
  AddControl(kIdRemove, host::ControlKind::Button, "Remove Component");
  AddControl(kIdRemoveAll, host::ControlKind::Button, "Remove All Components");
  AddControl(kIdMoveUp, host::ControlKind::Button, "Move Up");
  AddControl(kIdMoveDown, host::ControlKind::Button, "Move Down");
  host::Control& dates = AddControl(kIdDateFormat, host::ControlKind::ComboBox);
  dates.label = "Date format:";
  // The combo index is the format minus kFirstDateFormat, so the first format sits at index 0.
  for (std::int32_t format = CRenamingOptions::kFirstDateFormat; format <= CRenamingOptions::kLastDateFormat; ++format)
    dates.items.push_back(CRenamingOptions::DateFormatLabel(format));
  AddControl(kIdMaxLength, host::ControlKind::Edit).label = "Max. allowed file name length:";
  Item(kIdMaxLength).numberWidth = 3;
  AddControl(kIdSample, host::ControlKind::Label).bold = true;
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(kIdLearnMore, host::ControlKind::Button, "Learn More...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgRenamingOptions::OnInitDialog() {
  const CRenamingOptions& options = job_.RenamingOptions;
  Check(kIdAutoNumber, options.AutoNumberEmails);
  SetText(kIdStartingNumber, std::to_string(options.StartingNumber));
  SetText(kIdSeparator, options.FieldSeparator);
  SetText(kIdPrefixForFiles, options.PrefixForEmails);
  SetText(kIdPrefixForAttachments, options.PrefixForAttachments);
  Check(kIdRenameFiles, options.RenameFiles);
  Item(kIdComponents).items = options.NameParts;
  Select(kIdComponents, -1);
  const bool knownFormat = options.DateFormat >= CRenamingOptions::kFirstDateFormat &&
                           options.DateFormat <= CRenamingOptions::kLastDateFormat;
  // A stored format outside the known range shows no selection; OK then stores kFirstDateFormat.
  Select(kIdDateFormat, knownFormat ? options.DateFormat - CRenamingOptions::kFirstDateFormat : -1);
  SetText(kIdMaxLength, std::to_string(job_.MaxFilenameLength));
  UpdateControls();
}

void CDlgRenamingOptions::OnCommand(int id) {
  switch (id) {
    case kIdAddField:
      AddField();
      break;
    case kIdAddStaticText:
      AddStaticText();
      break;
    case kIdRemove:
      RemoveComponent();
      break;
    case kIdRemoveAll:
      Item(kIdComponents).items.clear();
      Select(kIdComponents, -1);
      break;
    case kIdMoveUp:
      MoveComponent(-1);
      break;
    case kIdMoveDown:
      MoveComponent(1);
      break;
    case kIdHelp:
    case kIdLearnMore:
      ShowHelpTopic("FileNamingOptions.htm");
      break;
    default:
      break;
  }
  // Check box clicks have no case above, so this call is what updates the controls when they
  // change.
  UpdateControls();
}

bool CDlgRenamingOptions::OnOK() {
  // CheckFields has already parsed both numbers, so the parses below succeed; a refusal leaves the
  // record untouched.
  if (!CheckFields()) return false;
  CRenamingOptions& options = job_.RenamingOptions;
  std::int32_t start = 0;
  std::int32_t maxLength = 0;
  ParseInteger(Text(kIdStartingNumber), start);
  ParseInteger(Text(kIdMaxLength), maxLength);
  // One check box drives both the file and the attachment flags, and the same holds for renaming
  // below.
  options.AutoNumberEmails = options.AutoNumberAttachments = IsChecked(kIdAutoNumber);
  options.StartingNumber = start;
  options.FieldSeparator = Text(kIdSeparator);
  options.PrefixForEmails = Text(kIdPrefixForFiles);
  options.PrefixForAttachments = Text(kIdPrefixForAttachments);
  options.RenameFiles = options.RenameAttachments = IsChecked(kIdRenameFiles);
  options.NameParts = Components();
  const int format = Selection(kIdDateFormat);
  // With no selection, the first format is stored.
  options.DateFormat = format >= 0 ? CRenamingOptions::kFirstDateFormat + format : CRenamingOptions::kFirstDateFormat;
  job_.MaxFilenameLength = maxLength;
  return true;
}

bool CDlgRenamingOptions::CheckFields() {
  if (HasBadNameCharacter(Text(kIdSeparator))) {
    TellUser(*this, "Invalid separator specified. Please enter a different character.");
    return false;
  }
  if (HasBadNameCharacter(Text(kIdPrefixForFiles)) || HasBadNameCharacter(Text(kIdPrefixForAttachments))) {
    TellUser(*this, "Invalid prefix specified. Please enter a different prefix.");
    return false;
  }
  std::int32_t start = 0;
  if (!ParseInteger(Text(kIdStartingNumber), start) || start <= 0) {
    TellUser(*this, "Invalid starting index specified. The value should be greater than zero.");
    return false;
  }
  std::int32_t maxLength = 0;
  if (!ParseInteger(Text(kIdMaxLength), maxLength) || maxLength < kMinFilenameLength ||
      maxLength > kMaxFilenameLength) {
    TellUser(*this,
             "Maximum allowed file name length should be within 3..." + std::to_string(kMaxFilenameLength) + " range.");
    return false;
  }
  // An empty component list is refused only while renaming is on.
  if (IsChecked(kIdRenameFiles) && Components().empty()) {
    TellUser(*this,
             "Please specify at least one file name component or uncheck \"Rename Files Using Metadata\" option.");
    return false;
  }
  return true;
}

void CDlgRenamingOptions::AddField() {
  if (!Site()) return;
  // The picker still opens after this note, over the empty name list.
  if (fieldNames_.empty())
    Site()->Message(
        "There are no any metadata fields available. Please select an input PDF Portfolio that contains metadata "
        "prior to using this dialog.");
  std::string chosen;
  // An empty choice adds nothing.
  if (SelectMetadataField(fieldNames_, chosen) && !chosen.empty()) InsertComponent(chosen);
}

bool CDlgRenamingOptions::SelectMetadataField(const std::vector<std::string>& names, std::string& chosen) {
  if (!Site()) return false;
  CDlgSelectMetadataField dialog(names, true);
  if (Site()->RunChild(dialog) != host::kIdOK) return false;
  chosen = dialog.Chosen();
  return true;
}

void CDlgRenamingOptions::AddStaticText() {
  if (!Site()) return;
  CDlgAddStaticText dialog;
  if (Site()->RunChild(dialog) == host::kIdOK) InsertComponent(dialog.StaticText());
}

void CDlgRenamingOptions::InsertComponent(const std::string& part) {
  std::vector<std::string>& items = Item(kIdComponents).items;
  const int selected = Selection(kIdComponents);
  // Inserts after the selection, or appends when there is none; with A, B, C and A selected the
  // part goes to index 1, and with no selection to index 3. The new part becomes the selection.
  const int at =
      selected >= 0 && selected < static_cast<int>(items.size()) ? selected + 1 : static_cast<int>(items.size());
  items.insert(items.begin() + at, part);
  Select(kIdComponents, at);
}

void CDlgRenamingOptions::RemoveComponent() {
  std::vector<std::string>& items = Item(kIdComponents).items;
  const int selected = Selection(kIdComponents);
  if (selected < 0 || selected >= static_cast<int>(items.size())) return;
  items.erase(items.begin() + selected);
  const int count = static_cast<int>(items.size());
  // The selection moves to the item that took the removed one's place, or to the new last item; an
  // emptied list gives -1.
  Select(kIdComponents, selected < count ? selected : count - 1);
}

void CDlgRenamingOptions::MoveComponent(int by) {
  std::vector<std::string>& items = Item(kIdComponents).items;
  const int selected = Selection(kIdComponents);
  const int target = selected + by;
  // Moves that would leave the list are ignored; Move Up on the first item gives a target of -1.
  if (selected < 0 || target < 0 || target >= static_cast<int>(items.size())) return;
  std::swap(items[selected], items[target]);
  Select(kIdComponents, target);
}

void CDlgRenamingOptions::UpdateControls() {
  const bool number = IsChecked(kIdAutoNumber);
  // The numbering edits follow the auto-number check box.
  for (int id : {kIdStartingNumber, kIdSeparator, kIdPrefixForFiles, kIdPrefixForAttachments}) Enable(id, number);
  const bool compose = IsChecked(kIdRenameFiles);
  // Remove and the move buttons are left to the lines below, since they also need a selection.
  for (int id : {kIdComponents, kIdAddField, kIdAddStaticText, kIdRemoveAll, kIdDateFormat, kIdMaxLength})
    Enable(id, compose);
  const int count = static_cast<int>(Components().size());
  const int selected = Selection(kIdComponents);
  const bool hasSelection = selected >= 0 && selected < count;
  Enable(kIdRemove, compose && hasSelection);
  Enable(kIdMoveUp, compose && hasSelection && selected > 0);
  Enable(kIdMoveDown, compose && hasSelection && selected < count - 1);
  std::string sample = "Sample: ";
  // The sample joins the components with nothing between them and adds ".pdf"; the parts "Date"
  // and "_x" give "Sample: Date_x.pdf".
  for (const std::string& part : Components()) sample += part;
  SetText(kIdSample, sample + ".pdf");
}

}  // namespace tessarin
