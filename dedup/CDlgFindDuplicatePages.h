// "Find Duplicate Pages": how pages are compared. Opens showing the options
// it is given and writes them back only on OK.
#pragma once

#include "dedup/CDuplicatePagesOptions.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgFindDuplicatePages : public host::Dialog {
 public:
  static constexpr int kResourceId = 2043;
  // A radio pair: checking one clears the other.
  static constexpr int kIdCompareAppearance = 2091;
  static constexpr int kIdCompareText = 2090;
  static constexpr int kIdMaxDiff = 2092;
  static constexpr int kIdIgnoreCase = 2095;
  static constexpr int kIdIgnoreLines = 2037;
  static constexpr int kIdIgnorePunctuation = 2096;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdOcr = 2130;
  static constexpr int kIdOcrLanguages = 2131;

  explicit CDlgFindDuplicatePages(CDuplicatePagesOptions& options);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses a difference that is not a whole number from 0 to 20, telling
  // the user why; otherwise stores every control into the options.
  bool OnOK() override;

 private:
  // The text options count only while the page text is compared.
  void EnableTextOptions();

  CDuplicatePagesOptions& options_;
};

}  // namespace tessarin
