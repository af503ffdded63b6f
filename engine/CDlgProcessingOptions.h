// "Processing Options": the script run on every top-level PDF document of a
// job. Edits the record it is given, only on OK.
#pragma once

#include "engine/CJobSettings.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgProcessingOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2031;
  static constexpr int kIdExecuteJavaScript = 2070;
  static constexpr int kIdJavaScriptCode = 2069;
  static constexpr int kIdLearnMore = 2002;

  explicit CDlgProcessingOptions(CJobSettings& job);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  CJobSettings& job_;
};

}  // namespace tessarin
