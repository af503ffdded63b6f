// Options of the duplicate page finder, remembered in the settings section
// "DuplicatePages".
#pragma once

#include <cstdint>

#include "plugin/SettingsStore.h"

namespace tessarin {

class CDuplicatePagesOptions : public SettingsRecord {
 public:
  static constexpr const char* kKey = "DuplicatePages";
  static constexpr std::int32_t kModeText = 0;
  static constexpr std::int32_t kModeAppearance = 1;
  static constexpr std::int32_t kMaxDiffLimit = 20;  // what the options dialog accepts

  bool IgnoreCase = true;
  bool IgnoreLines = true;
  bool IgnorePunt = true;    // the characters . , ! ? -
  std::int32_t MaxDiff = 0;  // character edits allowed for a near-duplicate
  std::int32_t Mode = kModeAppearance;

  // Absent keys, and a null section, take the values above.
  void LoadFrom(host::Cabinet section) override;
  void SaveTo(host::Cabinet section) const override;

  bool operator==(const CDuplicatePagesOptions& other) const {
    return IgnoreCase == other.IgnoreCase && IgnoreLines == other.IgnoreLines && IgnorePunt == other.IgnorePunt &&
           MaxDiff == other.MaxDiff && Mode == other.Mode;
  }
};

}  // namespace tessarin
