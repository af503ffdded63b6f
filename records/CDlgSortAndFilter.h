// "Specify Sorting Order": the records of one portfolio in a CRecordGrid,
// which the user sorts and selects. OK writes the records back to the
// caller's array in the grid's order with their include flags, also when it
// then refuses because nothing is selected; Cancel leaves the array as it was
// when the dialog opened.
//
// The grid control (kIdGrid) is a list: its text is the column headers and
// each item a row, cells joined by tabs. A renderer reports a click on a
// row's mark cell by selecting that row and sending kIdGrid; a header click
// by choosing the column's direction in kIdSortBy (column n gives items
// 2(n-1) ascending and 2(n-1)+1 descending), or through OnHeaderClicked. The
// menu commands are buttons of the "Select Records" menu.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "host/Dialog.h"
#include "records/CRecordGrid.h"
#include "records/RecordSelectionState.h"

namespace tessarin {

class CDlgSortAndFilter : public host::Dialog {
 public:
  static constexpr int kResourceId = 2008;
  static constexpr int kIdInfo = 2007;
  static constexpr int kIdGrid = 2013;
  static constexpr int kIdSelectAll = 2014;
  static constexpr int kIdToggle = 2015;
  static constexpr int kIdSearch = 2031;
  static constexpr int kIdSortBy = 2090;
  // The "Select Records" menu.
  static constexpr int kIdMenuSelectAll = 32778;
  static constexpr int kIdMenuUnselectAll = 32779;
  static constexpr int kIdMenuToggle = 32780;
  static constexpr int kIdMenuByDate = 32784;
  static constexpr int kIdMenuSearch = 32786;
  static constexpr int kIdMenuSelectRange = 32781;
  static constexpr int kIdMenuUnselectRange = 32782;
  static constexpr int kIdMenuSortingOptions = 32795;
  static constexpr int kIdMenuHelp = 32771;
  static constexpr const char* kMenuName = "Select Records";

  // Completes records (their checksums, say) when the dialog is shown.
  using Prepare = std::function<void(std::vector<CEmbeddedFileInfo>&)>;

  // records (at least one) and state must outlive the dialog.
  explicit CDlgSortAndFilter(std::vector<CEmbeddedFileInfo>& records,
                             RecordSelectionState& state = RememberedRecordSelection(), Prepare prepare = {});

  const CRecordGrid& Grid() const { return grid_; }
  // Sorts the rows by a grid column with the current text order.
  void SortByColumn(std::size_t column, bool ascending);

  // Fills the grid from the records and titles the dialog with their count.
  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Sorts by the column, ascending first, reversed by a second click.
  void OnHeaderClicked(int id, int column) override;
  bool OnOK() override;
  void OnCancel() override;

 private:
  void AddMenuCommands();
  void FillSortChoices();
  // Mirrors the grid into the grid control.
  void ShowGrid();
  void ToggleClickedRows();
  void SelectBySearch();
  void SelectByDate();
  void SetRangeSelected(bool selected);
  void EditSortingOptions();
  void Tell(const std::string& text);

  std::vector<CEmbeddedFileInfo>& records_;
  Prepare prepare_;
  std::vector<CEmbeddedFileInfo> original_;
  bool written_ = false;
  RecordSelectionState& state_;
  CRecordGrid grid_;
  std::string baseTitle_;
};

}  // namespace tessarin
