// The modeless progress window behind CCustomMonitor. Cancel (and Escape)
// hide it; the monitor notices at its next IsCanceled.
#pragma once

#include <cstdint>
#include <string>

#include "host/Dialog.h"

namespace tessarin {

class CDlgProgressMonitor : public host::Dialog {
 public:
  static constexpr int kResourceId = 2040;
  static constexpr int kIdStatus = 1109;
  static constexpr int kIdItem = 1110;
  static constexpr int kIdCount = 1111;
  static constexpr int kIdProgress = 4016;
  static constexpr int kIdFrame = 1112;
  static constexpr int kIdPicture = 1113;

  CDlgProgressMonitor();

  const std::string& InitialStatus() const { return initialStatus_; }
  void SetInitialStatus(const std::string& text) { initialStatus_ = text; }
  std::int32_t RangeMaximum() const { return rangeMaximum_; }
  void SetRangeMaximum(std::int32_t maximum);

  // Status line to the initial text, item line empty, no documents counted,
  // bar at 0 of 0..maximum.
  void Reset();
  void SetStatus(const std::string& text) { SetText(kIdStatus, text); }
  void SetItem(const std::string& text) { SetText(kIdItem, text); }
  // The count line: "Number of documents processed: N.".
  void SetProcessedCount(std::int32_t count);
  void SetBarPosition(std::int32_t position) { Item(kIdProgress).position = position; }

 private:
  std::string initialStatus_ = "Processing...";
  std::int32_t rangeMaximum_ = 100;
};

}  // namespace tessarin
