/*
 * Runs the sort-and-select dialog over a caller-owned record vector. OnInitDialog optionally
 * prepares the records, keeps a copy in original_ and fills grid_. Each handled command changes
 * grid_, and ShowGrid mirrors it into the list control. OnOK writes the grid's order and selection
 * back to the caller. The child dialogs for search, date range, number range and sorting options
 * edit the shared RecordSelectionState or grid_. written_ lets OnCancel restore the copy once OnOK
 * has overwritten the caller's vector.
 */
#include "records/CDlgSortAndFilter.h"

#include "records/CDlgRecordFilter.h"
#include "records/CDlgSelectDateRange.h"
#include "records/CDlgSortingOptions.h"
#include "records/CDlgSpecifyRecordRange.h"
#include "records/HelpTopic.h"

namespace tessarin {
namespace {

std::string RecordCount(std::size_t count) { return std::to_string(count) + " record(s)"; }

}  // namespace

CDlgSortAndFilter::CDlgSortAndFilter(std::vector<CEmbeddedFileInfo>& records, RecordSelectionState& state,
                                     Prepare prepare)
    : host::Dialog(kResourceId, "Specify Sorting Order", 900, 520),
      records_(records),
      prepare_(std::move(prepare)),
      state_(state),
      baseTitle_(Title()) {
  host::Control& grid = AddControl(kIdGrid, host::ControlKind::List);
  grid.label = "Records";
  grid.markColumn = static_cast<int>(CRecordGrid::kMarkColumn);
  grid.sortable = true;
  AddControl(kIdInfo, host::ControlKind::Label,
             "Click on column headers to sort records into desired processing order. Use \"Select Records\" menu "
             "for more options.");
  AddControl(kIdSortBy, host::ControlKind::ComboBox).label = "Sort records by:";
  AddControl(kIdSelectAll, host::ControlKind::Button, "Select All");
  AddControl(kIdToggle, host::ControlKind::Button, "Toggle Selection");
  AddControl(kIdSearch, host::ControlKind::Button, "Select by Search...").opensDialog = true;
  AddMenuCommands();
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSortAndFilter::AddMenuCommands() {
  // Each command is an ordinary button tagged with the menu name, so OnCommand handles menu ids
  // and button ids the same way.
  const auto command = [this](int id, const char* text) -> host::Control& {
    host::Control& item = AddControl(id, host::ControlKind::Button, text);
    item.menu = kMenuName;
    return item;
  };
  command(kIdMenuSelectAll, "Select All Records");
  command(kIdMenuUnselectAll, "Unselect All Records");
  command(kIdMenuToggle, "Toggle Selection");
  // Opens nothing when the grid has no date column: see OnInitDialog.
  command(kIdMenuByDate, "Select Records By Date...");
  // The same dialog as kIdSearch, so the command line offers it once.
  command(kIdMenuSearch, "Select By Search...");
  command(kIdMenuSelectRange, "Select by Record Numbers...").opensDialog = true;
  command(kIdMenuUnselectRange, "Unselect by Record Numbers...").opensDialog = true;
  command(kIdMenuSortingOptions, "Sorting Options....").opensDialog = true;
  command(kIdMenuHelp, "How to use this dialog...");
}

void CDlgSortAndFilter::OnInitDialog() {
  // prepare_ runs before the copy is taken, so original_, and with it a later Cancel, keeps its
  // changes.
  if (prepare_) prepare_(records_);
  original_ = records_;
  // A fresh opening has not written the caller's vector yet, and OnCancel restores the copy only
  // after OnOK has.
  written_ = false;
  grid_.Fill(original_);
  Item(kIdMenuByDate).opensDialog = !grid_.DateColumns().empty();
  FillSortChoices();
  SetTitle(baseTitle_ + " - " + RecordCount(grid_.RowCount()));
  ShowGrid();
}

void CDlgSortAndFilter::FillSortChoices() {
  host::Control& sortBy = Item(kIdSortBy);
  sortBy.items.clear();
  // Starts at the filename column, so the mark column is excluded, and adds two items per column.
  // Item i therefore means column kFilenameColumn + i/2, ascending when i is even; for example,
  // item 3 is the second sortable column descending.
  for (std::size_t column = CRecordGrid::kFilenameColumn; column < grid_.ColumnCount(); ++column) {
    sortBy.items.push_back(grid_.Column(column).header + " ascending");
    sortBy.items.push_back(grid_.Column(column).header + " descending");
  }
  sortBy.selected.clear();
}

void CDlgSortAndFilter::ShowGrid() {
  host::Control& grid = Item(kIdGrid);
  grid.text.clear();
  for (std::size_t column = 0; column < grid_.ColumnCount(); ++column)
    grid.text += (column ? "\t" : "") + grid_.Column(column).header;
  grid.items.clear();
  for (std::size_t row = 0; row < grid_.RowCount(); ++row) {
    std::string line;
    for (std::size_t column = 0; column < grid_.ColumnCount(); ++column)
      line += (column ? "\t" : "") + grid_.Cell(row, column);
    grid.items.push_back(std::move(line));
  }
  // Clearing the list selection matters: a row left selected would be toggled again by the next
  // kIdGrid command.
  grid.selected.clear();
  grid.rowTextColours.clear();
  grid.rowBackColours.clear();
  for (std::size_t row = 0; row < grid_.RowCount(); ++row) {
    grid.rowTextColours.push_back(grid_.RowTextColour(row));
    grid.rowBackColours.push_back(grid_.RowBackColour(row));
  }
}

void CDlgSortAndFilter::SortByColumn(std::size_t column, bool ascending) {
  // state_.naturalOrder is read at each sort, so a change in Sorting Options takes effect at the
  // next sort and leaves the current order alone.
  grid_.Sort(column, ascending, state_.naturalOrder);
  host::Control& grid = Item(kIdGrid);
  grid.sortColumn = static_cast<int>(column);
  grid.sortAscending = ascending;
  ShowGrid();
}

void CDlgSortAndFilter::OnHeaderClicked(int id, int column) {
  if (id != kIdGrid || column < static_cast<int>(CRecordGrid::kFilenameColumn) ||
      static_cast<std::size_t>(column) >= grid_.ColumnCount())
    return;
  const host::Control& grid = Item(kIdGrid);
  // A second click on the same header reverses the order.
  const bool ascending = !(grid.sortColumn == column && grid.sortAscending);
  // Keeps the combo box in step with the header: column n maps to item 2(n - kFilenameColumn),
  // plus 1 when descending.
  Select(kIdSortBy, 2 * (column - static_cast<int>(CRecordGrid::kFilenameColumn)) + (ascending ? 0 : 1));
  SortByColumn(static_cast<std::size_t>(column), ascending);
}

void CDlgSortAndFilter::OnCommand(int id) {
  switch (id) {
    case kIdGrid:
      ToggleClickedRows();
      break;
    case kIdSortBy:
      if (Selection(kIdSortBy) >= 0)
        SortByColumn(CRecordGrid::kFilenameColumn + Selection(kIdSortBy) / 2, Selection(kIdSortBy) % 2 == 0);
      break;
    case kIdSelectAll:
    case kIdMenuSelectAll:
      grid_.SelectAll(true);
      break;
    case kIdMenuUnselectAll:
      grid_.SelectAll(false);
      break;
    case kIdToggle:
    case kIdMenuToggle:
      grid_.ToggleAll();
      break;
    case kIdSearch:
    case kIdMenuSearch:
      SelectBySearch();
      break;
    case kIdMenuByDate:
      SelectByDate();
      break;
    case kIdMenuSelectRange:
      SetRangeSelected(true);
      break;
    case kIdMenuUnselectRange:
      SetRangeSelected(false);
      break;
    case kIdMenuSortingOptions:
      EditSortingOptions();
      break;
    case kIdMenuHelp:
      ShowHelpTopic("SortAndFilter.htm");
      break;
    default:
      // Unhandled ids skip ShowGrid, so the control's state, including a pending row selection, is
      // not reset.
      return;
  }
  ShowGrid();
}

void CDlgSortAndFilter::ToggleClickedRows() {
  // Indices outside the grid are ignored, since the selection comes from the control and not from
  // grid_.
  for (int row : Item(kIdGrid).selected)
    if (row >= 0 && static_cast<std::size_t>(row) < grid_.RowCount()) grid_.Toggle(static_cast<std::size_t>(row));
}

void CDlgSortAndFilter::SelectBySearch() {
  if (!Site()) return;
  std::vector<std::string> fields;
  for (std::size_t column = CRecordGrid::kFilenameColumn; column < grid_.ColumnCount(); ++column)
    fields.push_back(grid_.Column(column).header);
  CDlgRecordFilter dialog(std::move(fields), state_.search);
  if (Site()->RunChild(dialog) != host::kIdOK) return;
  // The search reads the criteria the child dialog has just stored. Field 0 spans every column
  // from the filename on.
  const std::size_t count = grid_.SelectBySearch(state_.search);
  Tell(RecordCount(count) + (state_.search.select ? " have been selected." : " have been unselected."));
}

void CDlgSortAndFilter::SelectByDate() {
  if (!Site()) return;
  // The column positions are kept so that the child's index, which counts date columns only, maps
  // back to a grid column.
  const std::vector<std::size_t> columns = grid_.DateColumns();
  if (columns.empty()) {
    Tell("There are no date fields in the current portfolio.");
    return;
  }
  std::vector<std::string> names;
  for (std::size_t column : columns) names.push_back(grid_.Column(column).header);
  CDlgSelectDateRange dialog(std::move(names), state_);
  if (Site()->RunChild(dialog) != host::kIdOK || dialog.FieldIndex() < 0) return;
  const std::size_t count = grid_.SelectByDateRange(columns[dialog.FieldIndex()], state_.rangeStart, state_.rangeEnd);
  Tell(RecordCount(count) + " have been selected.");
}

void CDlgSortAndFilter::SetRangeSelected(bool selected) {
  if (!Site()) return;
  CDlgSpecifyRecordRange dialog(grid_.RowCount());
  // First and Last are 1-based row numbers in the current display order, which is what
  // SetRangeSelected expects.
  if (Site()->RunChild(dialog) == host::kIdOK) grid_.SetRangeSelected(dialog.First(), dialog.Last(), selected);
}

void CDlgSortAndFilter::EditSortingOptions() {
  if (!Site()) return;
  CDlgSortingOptions dialog(state_.naturalOrder);
  // The result is ignored: an OK has already written state_.naturalOrder, which the next sort
  // reads.
  Site()->RunChild(dialog);
}

bool CDlgSortAndFilter::OnOK() {
  // Written before the check, so a refused OK still leaves the caller's vector reordered; written_
  // lets a later Cancel undo that.
  records_ = grid_.OrderedRecords(original_);
  written_ = true;
  if (grid_.SelectedCount() > 0) return true;
  Tell("Please select at least one record.");
  return false;
}

void CDlgSortAndFilter::OnCancel() {
  // Without an earlier OnOK the caller's vector has only prepare_'s changes, and original_ holds
  // those too.
  if (written_) records_ = original_;
}

void CDlgSortAndFilter::Tell(const std::string& text) {
  if (Site()) Site()->Message(text);
}

}  // namespace tessarin
