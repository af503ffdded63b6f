/*
 * Builds the record table for the sort-and-select dialog from CEmbeddedFileInfo records, keeping
 * for each row its source record index, object number and selection. Fill lays out the fixed
 * columns and one column per metadata field seen. It marks duplicates by checksum and size, and
 * classifies each metadata column as number, date or text for sorting. Sort then reorders the rows
 * and the Select methods change their selection. OrderedRecords maps the final row order back onto
 * copies of the source records, with include taken from each row's selection.
 */
#include "records/CRecordGrid.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "util/CRegularExpression.h"
#include "util/SlashDates.h"
#include "util/TextEncoders.h"

namespace tessarin {
namespace {

constexpr int kMarkWidth = 30;
constexpr int kTextWidth = 260;
constexpr int kDuplicateWidth = 80;
constexpr int kSizeWidth = 100;
constexpr int kChecksumWidth = 240;
constexpr int kMetadataWidth = 120;

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Anchored at the ends of the whole cell: in multi-line mode ^ and $ would
// let one line of a multi-line cell decide the column's type.
const CRegularExpression& NumberPattern() {
  static const CRegularExpression pattern = [] {
    CRegularExpression compiled;
    compiled.Compile("\\A\\d+(\\.)?\\d*\\z", true);
    return compiled;
  }();
  return pattern;
}

const CRegularExpression& DatePattern() {
  static const CRegularExpression pattern = [] {
    CRegularExpression compiled;
    compiled.Compile("\\A(\\d{1,4})/(\\d{1,4})/(\\d{1,4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\z", true);
    return compiled;
  }();
  return pattern;
}

double NumberValue(std::string_view text) {
  std::string digits(text);
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  return std::strtod(digits.c_str(), nullptr);
}

// A measured size says when the file's own declaration is missing or
// wrong, so that a reader of the grid knows which figure to trust.
std::string SizeText(const CEmbeddedFileInfo& record) {
  std::string text = std::to_string(record.size);
  if (!record.sizeMeasured) return text;
  if (!record.declaredSize) return text + " (not declared)";
  if (*record.declaredSize != record.size) text += " (declared " + std::to_string(*record.declaredSize) + ")";
  return text;
}

int CompareCaseless(std::string_view a, std::string_view b) { return ToLowerUtf8(a).compare(ToLowerUtf8(b)); }

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

void CRecordGrid::Fill(const std::vector<CEmbeddedFileInfo>& records) {
  columns_.clear();
  rows_.clear();
  // The first record's metadata columns come before Size and Checksum. Fields that appear only in
  // later records are appended after them by AddRow.
  AddFixedColumns(records.empty() ? CEmbeddedFileInfo{} : records.front());
  // Shared across rows, so the first record with a given checksum and size counts as the original
  // and later ones as duplicates.
  std::unordered_set<std::string> seenKeys;
  for (std::size_t index = 0; index < records.size(); ++index) AddRow(records[index], index, seenKeys);
  ClassifyMetadataColumns();
}

void CRecordGrid::AddFixedColumns(const CEmbeddedFileInfo& first) {
  AddColumn(" ", kMarkWidth, false);
  AddColumn("Filename", kTextWidth, false);
  AddColumn("Description", kTextWidth, false);
  AddColumn("Is Duplicate", kDuplicateWidth, false);
  for (const auto& entry : first.metadata) MetadataColumn(entry.first);
  sizeColumn_ = AddColumn("Size", kSizeWidth, false);
  checksumColumn_ = AddColumn("MD5 Checksum", kChecksumWidth, false);
}

std::size_t CRecordGrid::AddColumn(const std::string& header, int width, bool metadata) {
  columns_.push_back(RecordGridColumn{header, width, ColumnSortType::Text, metadata});
  // Rows stored before a new column get an empty cell, so every row stays as wide as columns_.
  for (Row& row : rows_) row.cells.emplace_back();
  return columns_.size() - 1;
}

std::size_t CRecordGrid::MetadataColumn(const std::string& field) {
  // Only metadata columns are matched, so a field named "Filename" gets its own column instead of
  // reusing a fixed one.
  for (std::size_t column = 0; column < columns_.size(); ++column)
    if (columns_[column].metadata && columns_[column].header == field) return column;
  return AddColumn(field, kMetadataWidth, true);
}

void CRecordGrid::AddRow(const CEmbeddedFileInfo& record, std::size_t index,
                         std::unordered_set<std::string>& seenKeys) {
  // A missing checksum says nothing about the content: such records are
  // never duplicates of each other.
  bool duplicate = false;
  if (!record.checksum.empty())
    duplicate = !seenKeys.insert(record.checksum + " " + std::to_string(record.size)).second;

  Row row;
  row.recordIndex = index;
  row.objectNumber = record.objectNumber;
  row.selected = record.include;
  row.cells.resize(columns_.size());
  row.cells[kFilenameColumn] = record.path;
  row.cells[kDescriptionColumn] = record.description;
  row.cells[kDuplicateColumn] = duplicate ? "Yes" : "No";
  row.cells[sizeColumn_] = SizeText(record);
  row.cells[checksumColumn_] = record.checksum;
  rows_.push_back(std::move(row));
  // The row is stored before its metadata is written. AddColumn widens every stored row, so a new
  // field's column reaches this row too; writing into a local row would index past its end.
  for (const auto& [field, value] : record.metadata) rows_.back().cells[MetadataColumn(field)] = value;
}

void CRecordGrid::ClassifyMetadataColumns() {
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (!columns_[column].metadata) continue;
    std::vector<std::string_view> cells;
    cells.reserve(rows_.size());
    for (const Row& row : rows_) cells.emplace_back(row.cells[column]);
    columns_[column].sortType = Classify(cells);
  }
}

ColumnSortType CRecordGrid::Classify(const std::vector<std::string_view>& cells) {
  auto all = [&cells](const CRegularExpression& pattern) {
    return std::all_of(cells.begin(), cells.end(), [&pattern](std::string_view cell) {
      std::string_view trimmed = Trim(cell);
      // Blank cells do not decide the type. A column of "12", "" and "3.5" is Number, and so is a
      // column of blanks only.
      return trimmed.empty() || pattern.Match(trimmed);
    });
  };
  if (all(NumberPattern())) return ColumnSortType::Number;
  if (all(DatePattern())) return ColumnSortType::Date;
  return ColumnSortType::Text;
}

const std::string& CRecordGrid::Cell(std::size_t row, std::size_t column) const {
  const Row& shown = rows_.at(row);
  if (column >= columns_.size()) throw std::out_of_range("no grid column " + std::to_string(column));
  if (column == kMarkColumn) {
    static const std::string kSelected = kSelectedMark;
    static const std::string kUnselected = kUnselectedMark;
    // The mark column has no stored text. It is derived from the selection each time, so selecting
    // needs no cell update.
    return shown.selected ? kSelected : kUnselected;
  }
  return shown.cells[column];
}

void CRecordGrid::SetSelected(std::size_t row, bool selected) { rows_.at(row).selected = selected; }

void CRecordGrid::SelectAll(bool selected) {
  for (Row& row : rows_) row.selected = selected;
}

void CRecordGrid::ToggleAll() {
  for (Row& row : rows_) row.selected = !row.selected;
}

std::size_t CRecordGrid::SelectedCount() const {
  return static_cast<std::size_t>(
      std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.selected; }));
}

std::uint32_t CRecordGrid::RowTextColour(std::size_t row) const {
  return IsSelected(row) ? kSelectedTextColour : kUnselectedTextColour;
}

std::uint32_t CRecordGrid::RowBackColour(std::size_t row) const {
  return IsSelected(row) ? kSelectedBackColour : kUnselectedBackColour;
}

void CRecordGrid::Sort(std::size_t column, bool ascending, bool naturalOrder) {
  if (column >= columns_.size()) return;
  if (column == kMarkColumn) {
    // The empty box sorts before the ticked one.
    std::stable_sort(rows_.begin(), rows_.end(), [ascending](const Row& a, const Row& b) {
      // stable_sort keeps the earlier order within each group, so rows sorted by another column
      // stay in that order inside the selected and unselected groups.
      return ascending ? (!a.selected && b.selected) : (a.selected && !b.selected);
    });
    return;
  }
  const ColumnSortType type = columns_[column].sortType;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    const int order = CompareCells(type, a.cells[column], b.cells[column], naturalOrder);
    // Equal cells give false both ways, which lets stable_sort keep tied rows in their current
    // order.
    return ascending ? order < 0 : order > 0;
  });
}

int CRecordGrid::CompareCells(ColumnSortType type, std::string_view a, std::string_view b, bool naturalOrder) {
  switch (type) {
    case ColumnSortType::Number:
      // Blank cells, which Classify allows, read as 0 and sort with zeros.
      return Sign(NumberValue(a), NumberValue(b));
    case ColumnSortType::Date: {
      std::time_t left = 0;
      std::time_t right = 0;
      // If either cell fails SlashDateToTime, the pair falls back to case-insensitive text order.
      if (SlashDateToTime(a, left) && SlashDateToTime(b, right)) return Sign(left, right);
      return CompareCaseless(a, b);
    }
    case ColumnSortType::Text:
      break;
  }
  // naturalOrder selects CompareLogical. Otherwise text compares by its lower-cased UTF-8 form.
  return naturalOrder ? CompareLogical(a, b) : CompareCaseless(a, b);
}

std::string CRecordGrid::SearchSubject(const Row& row, int field) const {
  // A positive field indexes the row's cells directly, and a field past the row's end gives an
  // empty subject.
  if (field > 0) return static_cast<std::size_t>(field) < row.cells.size() ? row.cells[field] : std::string();
  std::string subject;
  for (std::size_t column = kFilenameColumn; column < row.cells.size(); ++column) {
    // Cells from the filename column on are joined with single spaces, so the mark column is never
    // searched and adjacent cells stay separated.
    if (column > kFilenameColumn) subject += ' ';
    subject += row.cells[column];
  }
  return subject;
}

std::size_t CRecordGrid::SelectBySearch(const SearchCriteria& criteria) {
  CRegularExpression pattern;
  // A pattern that fails to build selects nothing and reports 0.
  if (!pattern.BuildSearchPattern(criteria.text, criteria.regularExpression, criteria.matchCase, criteria.wholeWords))
    return 0;
  std::size_t count = 0;
  for (Row& row : rows_) {
    if (!pattern.Match(SearchSubject(row, criteria.field))) continue;
    // Matching rows are set, not toggled: unselect mode clears them and leaves the other rows as
    // they were.
    row.selected = criteria.select;
    ++count;
  }
  return count;
}

std::size_t CRecordGrid::SelectByDateRange(std::size_t column, std::time_t start, std::time_t end) {
  if (column >= columns_.size()) return 0;
  std::size_t count = 0;
  for (Row& row : rows_) {
    std::time_t value = 0;
    // The range is inclusive at both ends. Cells that do not read as dates are skipped, never
    // unselected.
    if (!SlashDateToTime(row.cells[column], value) || value < start || value > end) continue;
    row.selected = true;
    ++count;
  }
  return count;
}

void CRecordGrid::SetRangeSelected(std::size_t first, std::size_t last, bool selected) {
  if (first > last) std::swap(first, last);
  // Clamped to 1..row count: first 0 and last 99 on 10 rows cover rows 1 to 10. First 15 and last
  // 20 leave first above last, so no row changes.
  first = std::max<std::size_t>(first, 1);
  last = std::min(last, rows_.size());
  for (std::size_t number = first; number <= last; ++number) rows_[number - 1].selected = selected;
}

std::vector<std::size_t> CRecordGrid::DateColumns() const {
  std::vector<std::size_t> found;
  for (std::size_t column = 0; column < columns_.size(); ++column)
    if (columns_[column].sortType == ColumnSortType::Date) found.push_back(column);
  return found;
}

std::vector<CEmbeddedFileInfo> CRecordGrid::OrderedRecords(const std::vector<CEmbeddedFileInfo>& source) const {
  std::vector<CEmbeddedFileInfo> ordered;
  ordered.reserve(rows_.size());
  for (const Row& row : rows_) {
    // Rows whose index falls outside source are dropped, so the result is shorter when source is
    // not the vector the grid was filled from.
    if (row.recordIndex >= source.size()) continue;
    ordered.push_back(source[row.recordIndex]);
    ordered.back().include = row.selected;
  }
  return ordered;
}

// Object numbers of the selected rows only, in display order.
std::vector<std::int64_t> CRecordGrid::SelectedObjectNumbers() const {
  std::vector<std::int64_t> numbers;
  for (const Row& row : rows_)
    if (row.selected) numbers.push_back(row.objectNumber);
  return numbers;
}

}  // namespace tessarin
