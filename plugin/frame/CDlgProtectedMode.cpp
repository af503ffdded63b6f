/*
 * Builds the Protected Mode notice: a read-only multi-line text box that receives the fixed
 * instructions from NoticeText when the dialog opens, and an OK button.
 */
#include "plugin/frame/CDlgProtectedMode.h"

namespace tessarin {

CDlgProtectedMode::CDlgProtectedMode() : host::Dialog(kResourceId, "Protected Mode", 302, 183) {
  host::Control& box = AddControl(kIdNotice, host::ControlKind::RichText);
  // Multi-line so the newline-separated steps show on their own lines.
  box.multiLine = true;
  // Read-only so the user cannot alter the instructions.
  box.readOnly = true;
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
}

std::string CDlgProtectedMode::NoticeText() {
  // Single "\n" breaks lines, and doubled "\n" leaves a blank line between the sections.
  return "The Adobe Acrobat is running in a Protected Mode that significantly\nrestricts software functionality.\n"
         "\nHow to disable Protected Mode:\n\n"
         "1. Select \u201CEdit > Preferences\u2026\u201D from the main Acrobat menu.\n"
         "2. Choose \u201CSecurity (Enhanced)\u201D category.\n"
         "3. Uncheck \u201CEnable Protected Mode at startup\u201D checkbox at the top of the screen.\n"
         "4. Press OK button to save changes and restart Adobe Acrobat.\n\n"
         "Please consult Adobe Acrobat documentation on Protected Mode restrictions.";
}

void CDlgProtectedMode::OnInitDialog() { SetText(kIdNotice, NoticeText()); }

}  // namespace tessarin
