/*
 * Shows the caller's natural-order flag in a check box and writes the box back only on OK, so
 * Cancel leaves the referenced flag unchanged.
 */
#include "records/CDlgSortingOptions.h"

namespace tessarin {

CDlgSortingOptions::CDlgSortingOptions(bool& naturalOrder)
    : host::Dialog(kResourceId, "Sorting Options", 280, 80), naturalOrder_(naturalOrder) {
  AddControl(kIdNaturalOrder, host::ControlKind::CheckBox,
             "Use numerical sorting for text strings (same as Windows Explorer)");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSortingOptions::OnInitDialog() { Check(kIdNaturalOrder, naturalOrder_); }

bool CDlgSortingOptions::OnOK() {
  naturalOrder_ = IsChecked(kIdNaturalOrder);
  return true;
}

}  // namespace tessarin
