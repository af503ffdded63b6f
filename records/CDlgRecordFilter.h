// "Select Records By Search": a search text, its options and the column to
// search, for CRecordGrid::SelectBySearch. Opens showing the remembered
// criteria; OK replaces them.
#pragma once

#include <string>
#include <vector>

#include "host/Dialog.h"
#include "records/RecordSelectionState.h"

namespace tessarin {

class CDlgRecordFilter : public host::Dialog {
 public:
  static constexpr int kResourceId = 2020;
  // A radio pair: checking one clears the other.
  static constexpr int kIdSelect = 2023;
  static constexpr int kIdUnselect = 2024;
  static constexpr int kIdText = 2026;
  static constexpr int kIdMatchCase = 2027;
  static constexpr int kIdWholeWords = 2028;
  static constexpr int kIdRegularExpression = 2030;
  // "All Fields" (field 0), then the field names (fields 1, 2, ...).
  static constexpr int kIdField = 2029;
  static constexpr int kIdHelp = 2016;

  // fieldNames: the grid's column headers from column 1 on. remembered must
  // outlive the dialog.
  CDlgRecordFilter(std::vector<std::string> fieldNames, SearchCriteria& remembered);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses an empty text with a message; otherwise stores the controls
  // into the remembered criteria.
  bool OnOK() override;

 private:
  std::vector<std::string> fieldNames_;
  SearchCriteria& remembered_;
};

}  // namespace tessarin
