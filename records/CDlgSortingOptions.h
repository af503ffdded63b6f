// "Sorting Options": whether the record grid orders text naturally (runs of
// digits by value). OK stores the choice into the caller's flag.
#pragma once

#include "host/Dialog.h"

namespace tessarin {

class CDlgSortingOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2030;
  static constexpr int kIdNaturalOrder = 2068;

  // naturalOrder must outlive the dialog.
  explicit CDlgSortingOptions(bool& naturalOrder);

  void OnInitDialog() override;
  bool OnOK() override;

 private:
  bool& naturalOrder_;
};

}  // namespace tessarin
