/*
 * Shows a CBookmarkingOptions record in dialog controls and writes it back only when OK passes its
 * checks. Fill puts a record into the controls, and UpdateControls enables the prefix and start
 * fields only while their check box is on. Reset to Defaults refills the controls but leaves the
 * record alone until OK.
 */
#include "engine/CDlgBookmarkingOptions.h"

#include <string>

#include "engine/JobDialogHelpers.h"

namespace tessarin {
namespace {

// List position of each Naming value: "File Name" (1) comes first.
int NamingIndex(std::int32_t naming) { return naming == CBookmarkingOptions::kNameFromFileName ? 0 : 1; }
// Index 0 maps to file name and every other index to description. In the other direction, any
// stored Naming other than 1 shows as description and is saved back as 0.
std::int32_t NamingOfIndex(int index) {
  return index == 0 ? CBookmarkingOptions::kNameFromFileName : CBookmarkingOptions::kNameFromDescription;
}

}  // namespace

CDlgBookmarkingOptions::CDlgBookmarkingOptions(CBookmarkingOptions& options)
    : host::Dialog(kResourceId, "Bookmarking Options", 280, 190), options_(options) {
  host::Control& naming = AddControl(kIdNaming, host::ControlKind::ComboBox);
  naming.label = "Top-level bookmark name:";
  naming.items = {kNamingFileName, kNamingFileDescription};
  AddControl(kIdAddDocCounter, host::ControlKind::CheckBox, "Add auto-incrementing document counter to bookmarks");
  AddControl(kIdDocPrefix, host::ControlKind::Edit).label = "Counter prefix:";
  AddControl(kIdStartFrom, host::ControlKind::Edit).label = "Start numbering from:";
  Item(kIdStartFrom).numberWidth = 10;
  AddControl(kIdAddAttachmentCounter, host::ControlKind::CheckBox, "Add attachment counter to attachment bookmarks");
  AddControl(kIdAttachmentPrefix, host::ControlKind::Edit).label = "Attachment label:";
  AddControl(kIdResetToDefaults, host::ControlKind::Button, "Reset to Defaults");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgBookmarkingOptions::OnInitDialog() { Fill(options_); }

void CDlgBookmarkingOptions::OnCommand(int id) {
  switch (id) {
    case kIdResetToDefaults:
      Fill(CBookmarkingOptions());
      break;
    case kIdAddDocCounter:
    case kIdAddAttachmentCounter:
      UpdateControls();
      break;
    default:
      break;
  }
}

bool CDlgBookmarkingOptions::OnOK() {
  std::int32_t start = 0;
  // When ReadIntegerEdit fails, OK ends with no change to the record.
  if (!ReadIntegerEdit(*this, kIdStartFrom, start)) return false;
  const bool addDocCounter = IsChecked(kIdAddDocCounter);
  // The start is checked only while the document counter is on; with it off, any integer is kept,
  // including 0 or a negative one.
  if (addDocCounter && start <= 0) {
    TellUser(*this, "Starting number should be greater than zero.");
    return false;
  }
  // Fields are assigned only after every check has passed, so a refusal leaves the record
  // untouched; a start of 1 is stored as offset 0.
  options_.Naming = NamingOfIndex(Selection(kIdNaming));
  options_.AddDocCounter = addDocCounter;
  options_.DocPrefix = Text(kIdDocPrefix);
  // A start of INT32_MIN has no offset below it.
  options_.Offset = start > INT32_MIN ? start - 1 : start;
  options_.AddAttachmentCounter = IsChecked(kIdAddAttachmentCounter);
  options_.AttachmentPrefix = Text(kIdAttachmentPrefix);
  return true;
}

void CDlgBookmarkingOptions::Fill(const CBookmarkingOptions& options) {
  Select(kIdNaming, NamingIndex(options.Naming));
  Check(kIdAddDocCounter, options.AddDocCounter);
  SetText(kIdDocPrefix, options.DocPrefix);
  // The stored offset is one below the first number shown.
  SetText(kIdStartFrom, std::to_string(static_cast<std::int64_t>(options.Offset) + 1));
  Check(kIdAddAttachmentCounter, options.AddAttachmentCounter);
  SetText(kIdAttachmentPrefix, options.AttachmentPrefix);
  UpdateControls();
}

void CDlgBookmarkingOptions::UpdateControls() {
  const bool docCounter = IsChecked(kIdAddDocCounter);
  Enable(kIdDocPrefix, docCounter);
  Enable(kIdStartFrom, docCounter);
  Enable(kIdAttachmentPrefix, IsChecked(kIdAddAttachmentCounter));
}

}  // namespace tessarin
