// "File Numbering Options": the document labels of the load files (prefix,
// zero-padded number, suffix). Edits the record it is given, only on OK.
#pragma once

#include "engine/CBatesNumberingOptions.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgFileNumbering : public host::Dialog {
 public:
  static constexpr int kResourceId = 2022;
  static constexpr int kIdNumDigits = 2039;
  static constexpr int kIdStartingNumber = 2040;
  static constexpr int kIdPrefix = 2041;
  static constexpr int kIdSuffix = 2042;
  static constexpr int kIdHelp = 2002;

  explicit CDlgFileNumbering(CBatesNumberingOptions& options);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses a number of digits outside 1 to 10 and edits that hold no number.
  bool OnOK() override;

 private:
  CBatesNumberingOptions& options_;
};

}  // namespace tessarin
