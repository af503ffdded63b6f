// "Deduplication Preferences": the patterns, the threshold and the options of
// the near-duplicate finder. OK refuses a pattern that is empty or does not
// compile and a threshold outside 0..1; the settings change only on OK.
#pragma once

#include "dedup/DedupSettings.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgDedupPreferences : public host::Dialog {
 public:
  static constexpr int kResourceId = 2050;
  static constexpr int kIdHeaderRegex = 2098;
  static constexpr int kIdExtraRegex = 2099;
  static constexpr int kIdThreshold = 2074;
  static constexpr int kIdMatchCase = 2106;
  static constexpr int kIdLettersAndDigits = 2037;
  static constexpr int kIdAnyOrder = 2107;
  static constexpr int kIdStopWords = 2122;
  static constexpr int kIdSamePageCount = 2124;
  static constexpr int kIdSameLength = 2125;
  static constexpr int kIdAlwaysRecompute = 2123;
  static constexpr int kIdSetDefaults = 2104;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdOcr = 2130;
  static constexpr int kIdOcrLanguages = 2131;

  explicit CDlgDedupPreferences(DedupSettings& settings);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  void Show(const DedupSettings& settings);

  DedupSettings& settings_;
};

}  // namespace tessarin
