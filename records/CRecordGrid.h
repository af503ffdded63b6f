// The records of one portfolio as a sortable grid, independent of any
// window: one row per CEmbeddedFileInfo with a selection mark, the fixed
// columns and one column per metadata field. Rows keep the index of their
// record in the array the grid was filled from, so sorting never loses the
// link. Row numbers seen by users count from 1 in the order currently shown;
// every index below is 0-based. All operations are linear in the cells
// except sorting (n log n comparisons).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "records/RecordSelectionState.h"

namespace tessarin {

// Fixed columns always sort as text; metadata columns are classified once
// when the grid is filled.
enum class ColumnSortType { Text, Number, Date };

struct RecordGridColumn {
  std::string header;
  int width = 0;
  ColumnSortType sortType = ColumnSortType::Text;
  bool metadata = false;
};

class CRecordGrid {
 public:
  static constexpr std::size_t kMarkColumn = 0;
  static constexpr std::size_t kFilenameColumn = 1;
  static constexpr std::size_t kDescriptionColumn = 2;
  static constexpr std::size_t kDuplicateColumn = 3;

  // Ticked and empty box: the mark cell of selected and unselected rows.
  static constexpr const char* kSelectedMark = "\u2611";
  static constexpr const char* kUnselectedMark = "\u2610";

  // Colours as 0xRRGGBB.
  static constexpr std::uint32_t kHeaderBackColour = 0xC1E0FF;
  static constexpr std::uint32_t kHeaderTextColour = 0x000000;
  static constexpr std::uint32_t kSelectedTextColour = 0x0A1414;
  static constexpr std::uint32_t kSelectedBackColour = 0xE6FFC8;
  static constexpr std::uint32_t kUnselectedTextColour = 0x3C4632;
  static constexpr std::uint32_t kUnselectedBackColour = 0xFFFFFF;

  CRecordGrid() = default;
  explicit CRecordGrid(const std::vector<CEmbeddedFileInfo>& records) { Fill(records); }

  // Replaces everything: columns " ", "Filename", "Description", "Is
  // Duplicate", the first record's metadata fields, "Size", "MD5 Checksum",
  // then fields first met in later records; one row per record in array
  // order, selected when the record's include flag is set; then the sort
  // type of every metadata column. A measured size whose declaration is
  // missing or differs reads "10 (not declared)" or "10 (declared -1)".
  void Fill(const std::vector<CEmbeddedFileInfo>& records);

  std::size_t RowCount() const { return rows_.size(); }
  std::size_t ColumnCount() const { return columns_.size(); }
  const RecordGridColumn& Column(std::size_t column) const { return columns_.at(column); }
  // Cell text; the mark column shows kSelectedMark or kUnselectedMark.
  const std::string& Cell(std::size_t row, std::size_t column) const;
  // Index of the row's record in the array the grid was filled from.
  std::size_t RecordIndex(std::size_t row) const { return rows_.at(row).recordIndex; }
  std::int64_t ObjectNumber(std::size_t row) const { return rows_.at(row).objectNumber; }

  bool IsSelected(std::size_t row) const { return rows_.at(row).selected; }
  void SetSelected(std::size_t row, bool selected);
  void Toggle(std::size_t row) { SetSelected(row, !IsSelected(row)); }
  void SelectAll(bool selected);
  void ToggleAll();
  std::size_t SelectedCount() const;
  std::uint32_t RowTextColour(std::size_t row) const;
  std::uint32_t RowBackColour(std::size_t row) const;

  // Stable sort of the rows by one column with the column's compare.
  void Sort(std::size_t column, bool ascending, bool naturalOrder);
  // <0, 0 or >0 for ascending order: numbers without commas by value; dates
  // by time when both parse, else case-insensitively; text in natural order
  // or case-insensitively.
  static int CompareCells(ColumnSortType type, std::string_view a, std::string_view b, bool naturalOrder);
  // Number when every trimmed non-empty cell is digits with at most one
  // point, else Date when every one is "n/n/n h:m:s", else Text. A column
  // without text is a Number column.
  static ColumnSortType Classify(const std::vector<std::string_view>& cells);

  // Sets the rows whose subject matches the criteria to criteria.select and
  // answers how many matched; 0 when the pattern does not compile. The
  // subject is the cell of criteria.field, or for field 0 the cells of
  // columns 1 on joined by single spaces.
  std::size_t SelectBySearch(const SearchCriteria& criteria);
  // Selects the rows whose cell in the column reads as a slash date-time
  // within [start, end]; others keep their state. Answers how many.
  std::size_t SelectByDateRange(std::size_t column, std::time_t start, std::time_t end);
  // Sets rows first to last (numbers as shown, from 1, inclusive; either
  // order) to selected; numbers outside 1..RowCount() are ignored.
  void SetRangeSelected(std::size_t first, std::size_t last, bool selected);

  // Indices of the Date columns, left to right.
  std::vector<std::size_t> DateColumns() const;
  // The records of source (the array the grid was filled from) in row
  // order, each with include set from its row.
  std::vector<CEmbeddedFileInfo> OrderedRecords(const std::vector<CEmbeddedFileInfo>& source) const;
  // Object numbers of the selected rows in row order.
  std::vector<std::int64_t> SelectedObjectNumbers() const;

 private:
  struct Row {
    std::size_t recordIndex = 0;
    std::int64_t objectNumber = 0;
    bool selected = true;
    std::vector<std::string> cells;  // one per column; the mark cell is unused
  };

  void AddFixedColumns(const CEmbeddedFileInfo& first);
  std::size_t AddColumn(const std::string& header, int width, bool metadata);
  std::size_t MetadataColumn(const std::string& field);
  void AddRow(const CEmbeddedFileInfo& record, std::size_t index, std::unordered_set<std::string>& seenKeys);
  void ClassifyMetadataColumns();
  std::string SearchSubject(const Row& row, int field) const;

  std::vector<RecordGridColumn> columns_;
  std::vector<Row> rows_;
  std::size_t sizeColumn_ = 0;
  std::size_t checksumColumn_ = 0;
};

}  // namespace tessarin
