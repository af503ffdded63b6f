// "Add Metadata Field": picks one field name from a sorted list. In
// placeholder mode every name is shown as "<name>" and "<Sequence ID>" is
// offered too; in plain mode names are shown as given.
#pragma once

#include <string>
#include <vector>

#include "host/Dialog.h"

namespace tessarin {

class CDlgSelectMetadataField : public host::Dialog {
 public:
  static constexpr int kResourceId = 2032;
  static constexpr int kIdGroup = 2070;
  static constexpr int kIdFields = 2071;

  // The item equal to currentText is selected when the dialog opens.
  CDlgSelectMetadataField(std::vector<std::string> fieldNames, bool placeholders, std::string currentText = {});

  // After OK: the chosen item's text as shown.
  const std::string& Chosen() const { return chosen_; }

  // Fills the list, sorted case-insensitively.
  void OnInitDialog() override;
  // Refuses with a message when nothing is selected.
  bool OnOK() override;

 private:
  std::vector<std::string> fieldNames_;
  bool placeholders_;
  std::string currentText_;
  std::string chosen_;
};

}  // namespace tessarin
