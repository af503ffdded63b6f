/*
 * Shows whether a script runs and its code, keeping the code edit enabled only while the check box
 * is on. Both values go back into the job record on OK, which never refuses.
 */
#include "engine/CDlgProcessingOptions.h"

#include "engine/JobDialogHelpers.h"
#include "records/HelpTopic.h"

namespace tessarin {

CDlgProcessingOptions::CDlgProcessingOptions(CJobSettings& job)
    : host::Dialog(kResourceId, "Processing Options", 360, 240), job_(job) {
  AddControl(kIdExecuteJavaScript, host::ControlKind::CheckBox,
             "Run Acrobat JavaScript code below on every top-level PDF document contained in the portfolio")
      .option = "run-script";
  host::Control& code = AddControl(kIdJavaScriptCode, host::ControlKind::Edit);
  code.label = "JavaScript code";
  code.option = "script-code";
  code.multiLine = true;
  AddControl(kIdLearnMore, host::ControlKind::Button, "Learn More...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgProcessingOptions::OnInitDialog() {
  Check(kIdExecuteJavaScript, job_.ExecuteJavaScript);
  SetText(kIdJavaScriptCode, job_.JavaScriptCode);
  // The code edit follows the check box, both here and in OnCommand.
  Enable(kIdJavaScriptCode, job_.ExecuteJavaScript);
}

void CDlgProcessingOptions::OnCommand(int id) {
  if (id == kIdExecuteJavaScript) Enable(kIdJavaScriptCode, IsChecked(kIdExecuteJavaScript));
  if (id == kIdLearnMore) ShowHelpTopic("ProcessingOptions.htm");
}

bool CDlgProcessingOptions::OnOK() {
  job_.ExecuteJavaScript = IsChecked(kIdExecuteJavaScript);
  // The code is stored even when the script is off, so the text survives turning it off and on
  // again.
  job_.JavaScriptCode = Text(kIdJavaScriptCode);
  return true;
}

}  // namespace tessarin
