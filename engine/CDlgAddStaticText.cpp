/*
 * Builds the static text dialog and checks its entry on OK.
 */
#include "engine/CDlgAddStaticText.h"

#include "engine/JobDialogHelpers.h"
#include "util/Paths.h"

namespace tessarin {

CDlgAddStaticText::CDlgAddStaticText() : host::Dialog(kResourceId, "Add Static Text", 250, 80) {
  AddControl(kIdGroup, host::ControlKind::GroupBox, "Add Text To File Name");
  AddControl(kIdText, host::ControlKind::Edit).label = "Text:";
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

bool CDlgAddStaticText::OnOK() {
  const std::string& text = StaticText();
  // Each refusal tells the user why and returns false. Only a text that is non-empty and contains
  // none of the characters in kInvalidFileNameCharacters passes.
  if (text.empty()) {
    TellUser(*this, "Please enter text.");
    return false;
  }
  if (text.find_first_of(kInvalidFileNameCharacters) != std::string::npos) {
    TellUser(*this, "Text contains one of the characters that are not allowed in file names.");
    return false;
  }
  return true;
}

}  // namespace tessarin
