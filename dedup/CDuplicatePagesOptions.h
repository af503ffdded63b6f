// Options of the duplicate page finder, remembered in the settings section
// "DuplicatePages".
#pragma once

#include <cstdint>

#include "plugin/frame/COcrOptions.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {

class CDuplicatePagesOptions : public SettingsRecord {
 public:
  static constexpr const char* kKey = "DuplicatePages";
  static constexpr std::int32_t kModeText = 0;
  static constexpr std::int32_t kModeAppearance = 1;
  static constexpr std::int32_t kMaxDiffLimit = 20;  // what the options dialog accepts

  // As the options start when the settings file has no section for them.
  bool IgnoreCase = true;
  bool IgnoreLines = false;
  bool IgnorePunt = false;   // the characters . , ! ? -
  std::int32_t MaxDiff = 0;  // character edits allowed for a near-duplicate
  std::int32_t Mode = kModeAppearance;
  COcrOptions Ocr;  // text mode: scanned pages' text

  // Keys absent from a section read as: every Ignore option on, MaxDiff 0,
  // Mode 1. A null section leaves the starting values.
  void LoadFrom(host::Cabinet section) override;
  void LoadWithoutSection() override;
  void SaveTo(host::Cabinet section) const override;

  bool operator==(const CDuplicatePagesOptions& other) const {
    return IgnoreCase == other.IgnoreCase && IgnoreLines == other.IgnoreLines && IgnorePunt == other.IgnorePunt &&
           MaxDiff == other.MaxDiff && Mode == other.Mode && Ocr == other.Ocr;
  }
};

}  // namespace tessarin
