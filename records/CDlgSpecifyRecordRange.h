// "Select / Unselect Records By Number": a range of grid row numbers as
// shown (from 1), for CRecordGrid::SetRangeSelected.
#pragma once

#include <cstddef>

#include "host/Dialog.h"

namespace tessarin {

class CDlgSpecifyRecordRange : public host::Dialog {
 public:
  static constexpr int kResourceId = 2024;
  static constexpr int kIdStart = 2045;
  static constexpr int kIdEnd = 2046;
  static constexpr int kIdNote = 2007;

  explicit CDlgSpecifyRecordRange(std::size_t recordCount);

  // After OK: the smaller and the larger of the two numbers.
  std::size_t First() const { return first_; }
  std::size_t Last() const { return last_; }

  // Refuses, with a message, a number that is not a whole number from 1 to
  // the number of records.
  bool OnOK() override;

 private:
  std::size_t recordCount_;
  std::size_t first_ = 1;
  std::size_t last_ = 1;
};

}  // namespace tessarin
