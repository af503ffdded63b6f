/*
 * Builds the progress dialog's controls. The bar's maximum is kept both in a field and on the bar
 * control, so Reset can restore the range set by SetRangeMaximum.
 */
#include "plugin/frame/CDlgProgressMonitor.h"

namespace tessarin {

CDlgProgressMonitor::CDlgProgressMonitor() : host::Dialog(kResourceId, "Processing Files", 335, 104) {
  AddControl(kIdFrame, host::ControlKind::GroupBox);
  AddControl(kIdPicture, host::ControlKind::Picture);
  AddControl(kIdStatus, host::ControlKind::Label);
  AddControl(kIdItem, host::ControlKind::Label);
  AddControl(kIdCount, host::ControlKind::Label);
  // The bar starts with the field's default maximum of 100.
  AddControl(kIdProgress, host::ControlKind::ProgressBar).rangeMax = rangeMaximum_;
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgProgressMonitor::SetRangeMaximum(std::int32_t maximum) {
  rangeMaximum_ = maximum;
  Item(kIdProgress).rangeMax = maximum;
}

void CDlgProgressMonitor::Reset() {
  SetStatus(initialStatus_);
  SetItem("");
  SetText(kIdCount, "Number of documents processed: 0.");
  // The range is re-applied from the field, so a Reset after SetRangeMaximum keeps the caller's
  // maximum.
  Item(kIdProgress).rangeMax = rangeMaximum_;
  SetBarPosition(0);
}

void CDlgProgressMonitor::SetProcessedCount(std::int32_t count) {
  // For example, count 12 shows "Number of documents processed: 12.".
  SetText(kIdCount, "Number of documents processed: " + std::to_string(count) + ".");
}

}  // namespace tessarin
