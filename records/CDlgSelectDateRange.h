// "Select Date Range": a date column of the record grid and an inclusive
// range of local date-times, for CRecordGrid::SelectByDateRange. The
// pickers show "YYYY-MM-DD HH:MM:SS"; a date alone means its midnight.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/Dialog.h"
#include "records/RecordSelectionState.h"

namespace tessarin {

class CDlgSelectDateRange : public host::Dialog {
 public:
  static constexpr int kResourceId = 2025;
  static constexpr int kIdField = 2049;
  static constexpr int kIdStart = 2047;
  static constexpr int kIdEnd = 2048;
  static constexpr int kIdHelp = 2002;

  // dateFields: the headers of the grid's date columns (at least one; the
  // last is pre-selected). The range opens from and is stored into
  // remembered, which must outlive the dialog.
  CDlgSelectDateRange(std::vector<std::string> dateFields, RecordSelectionState& remembered);

  // Index into dateFields of the chosen column; -1 when none.
  int FieldIndex() const { return Selection(kIdField); }

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Stores every date that reads; refuses (with a message) a date that does
  // not, and a start later than the end.
  bool OnOK() override;

  static std::string FormatDateTime(std::time_t time);
  // "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" with every
  // part in range, as local time; false otherwise.
  static bool ParseDateTime(std::string_view text, std::time_t& time);

 private:
  std::vector<std::string> dateFields_;
  RecordSelectionState& remembered_;
};

}  // namespace tessarin
