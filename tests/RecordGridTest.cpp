/*
 * Tests CRecordGrid, which turns a list of CEmbeddedFileInfo records into display rows. Its
 * columns are a mark, filename, description and duplicate flag, then the first record's metadata
 * fields, then size and checksum, with fields first seen in later records appended at the right
 * end. The helpers below build records and read back a column's cells, the selected rows or a
 * column index by header, so each test checks the grid only through its cells, column descriptions
 * and selection. Sorting reorders rows but keeps each row tied to its record. Selection comes from
 * include flags, toggles, text search, date ranges or shown row numbers.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/CRecordGrid.h"
#include "tests/support/Fixtures.h"

namespace tessarin {
namespace {

using testing::LocalTime;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a record with only the fields the tests vary. By default it has size 1, an empty checksum
// (which the duplicate column treats as no duplicate), no metadata and object number 0.
CEmbeddedFileInfo Record(const std::string& path, std::int64_t size = 1, const std::string& checksum = "",
                         Fields metadata = {}, std::int64_t objectNumber = 0) {
  CEmbeddedFileInfo record;
  record.path = path;
  record.size = size;
  record.checksum = checksum;
  record.metadata = std::move(metadata);
  record.objectNumber = objectNumber;
  return record;
}

// Reads one column's displayed text in current row order, so after a Sort it reflects the new
// order rather than the order the records were given.
std::vector<std::string> ColumnTexts(const CRecordGrid& grid, std::size_t column) {
  std::vector<std::string> texts;
  for (std::size_t row = 0; row < grid.RowCount(); ++row) texts.push_back(grid.Cell(row, column));
  return texts;
}

// Returns row positions, not record indexes, whose selection flag is set; once the grid is sorted
// the two differ.
std::vector<std::size_t> SelectedRows(const CRecordGrid& grid) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < grid.RowCount(); ++row)
    if (grid.IsSelected(row)) rows.push_back(row);
  return rows;
}

// Looks columns up by header because metadata columns shift with the first record's fields. A
// missing header fails the test but still returns column 0, so the later expectations run against
// the mark column instead of indexing out of range.
std::size_t ColumnNamed(const CRecordGrid& grid, const std::string& header) {
  for (std::size_t column = 0; column < grid.ColumnCount(); ++column)
    if (grid.Column(column).header == header) return column;
  ADD_FAILURE() << "no column " << header;
  return 0;
}

// Author and Pages come from the first record and sit before Size and the checksum. Custodian
// first appears in the second record, so it lands after the checksum at index 8. A field a record
// lacks reads as an empty cell, as with Author for b.pdf.
TEST(RecordGridTest, ColumnsFollowTheFirstRecordAndLaterFieldsGoToTheRightEnd) {
  CRecordGrid grid({Record("a.pdf", 5, "aa", {{"Author", "Ann"}, {"Pages", "3"}}),
                    Record("b.pdf", 6, "bb", {{"Pages", "4"}, {"Custodian", "Bob"}})});

  std::vector<std::string> headers;
  for (std::size_t column = 0; column < grid.ColumnCount(); ++column) headers.push_back(grid.Column(column).header);
  EXPECT_EQ(headers, (std::vector<std::string>{" ", "Filename", "Description", "Is Duplicate", "Author", "Pages",
                                               "Size", "MD5 Checksum", "Custodian"}));
  EXPECT_EQ(grid.Column(1).width, 260);
  EXPECT_EQ(grid.Column(3).width, 80);
  EXPECT_EQ(grid.Column(6).width, 100);
  EXPECT_EQ(ColumnTexts(grid, 5), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(ColumnTexts(grid, 4), (std::vector<std::string>{"Ann", ""}));
  EXPECT_EQ(ColumnTexts(grid, 8), (std::vector<std::string>{"", "Bob"}));
  EXPECT_EQ(ColumnTexts(grid, 6), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(ColumnTexts(grid, 7), (std::vector<std::string>{"aa", "bb"}));
}

// 5'000'000'000 is beyond the 32-bit signed range, so this catches any narrowing between the
// 64-bit size and the cell text.
TEST(RecordGridTest, SizeCellHoldsSizesAboveTwoGigabytes) {
  CRecordGrid grid({Record("big.iso", 5'000'000'000LL)});
  EXPECT_EQ(grid.Cell(0, ColumnNamed(grid, "Size")), "5000000000");
}

// Producers declare -1 or wild numbers in "Params" "Size": the grid shows
// the measured size and says what was declared.
TEST(RecordGridTest, SizeCellSaysWhenTheDeclaredSizeIsWrongOrMissing) {
  // Each case sets the stored size, whether it was measured and the optional declared size.
  // Records are pushed in case order, so row i of the unsorted grid is case i in the loop below.
  struct Case {
    std::int64_t size;
    bool measured;
    std::optional<std::int64_t> declared;
    const char* cell;
  };
  const Case cases[] = {
      {10, true, 1'000'000'000'000LL, "10 (declared 1000000000000)"},
      {10, true, -1, "10 (declared -1)"},
      {10, true, std::nullopt, "10 (not declared)"},
      {10, true, 10, "10"},
      // Not read yet (or not from a PDF stream): no measurement to compare.
      {7, false, 1'000'000'000'000LL, "7"},
      {7, false, std::nullopt, "7"},
  };
  std::vector<CEmbeddedFileInfo> records;
  for (const Case& c : cases) {
    // Names f0, f1, ... come from the growing vector size, which keeps every path distinct.
    records.push_back(Record("f" + std::to_string(records.size()), c.size));
    records.back().sizeMeasured = c.measured;
    records.back().declaredSize = c.declared;
  }
  CRecordGrid grid(records);
  for (std::size_t row = 0; row < std::size(cases); ++row)
    EXPECT_EQ(grid.Cell(row, ColumnNamed(grid, "Size")), cases[row].cell) << row;

  // The note does not disturb the order of sizes.
  CRecordGrid sizes({Record("a", 100), records[0], Record("c", 9)});
  // Sort takes the column, the ascending flag and the natural flag, in that order, as the
  // fixture's SortedBy also passes them.
  sizes.Sort(ColumnNamed(sizes, "Size"), true, true);
  EXPECT_EQ(ColumnTexts(sizes, ColumnNamed(sizes, "Size")),
            (std::vector<std::string>{"9", "10 (declared 1000000000000)", "100"}));
}

// Traced: b repeats a's checksum and size, so it is Yes. c shares the checksum, but its size 11
// differs from 10, so it is No. d again matches a, so it is Yes, while a itself, the first of its
// kind, stays No. e and f share size 7, but their checksums are empty, so neither is marked.
TEST(RecordGridTest, DuplicateMarksLaterRecordsWithTheSameChecksumAndSize) {
  CRecordGrid grid({Record("a", 10, "d41d"), Record("b", 10, "d41d"), Record("c", 11, "d41d"), Record("d", 10, "d41d"),
                    Record("e", 7, ""), Record("f", 7, "")});
  // A record without a checksum tells nothing about its content.
  EXPECT_EQ(ColumnTexts(grid, CRecordGrid::kDuplicateColumn),
            (std::vector<std::string>{"No", "Yes", "No", "Yes", "No", "No"}));
}

// A column is Number only if every non-empty cell is an unsigned decimal; surrounding spaces, a
// trailing dot and leading zeros are allowed, a sign or a thousands comma is not. A column is Date
// only if every non-empty cell has both a date and a time, with single-digit parts, extra spaces
// and year-first order all accepted. A column of empty cells counts as Number, and any mix of
// kinds, or a date without a time, falls back to Text.
TEST(RecordGridTest, ClassifiesMetadataColumnsByEveryNonEmptyCell) {
  struct Case {
    std::vector<std::string_view> cells;
    ColumnSortType expected;
  };
  const Case cases[] = {
      {{"10", "9", "100"}, ColumnSortType::Number},
      {{" 1.5 ", "2.", "", "007"}, ColumnSortType::Number},
      {{"", ""}, ColumnSortType::Number},
      {{"10", "9a"}, ColumnSortType::Text},
      {{"1,000"}, ColumnSortType::Text},
      {{"-5"}, ColumnSortType::Text},
      {{"12/31/2020 10:00:00", ""}, ColumnSortType::Date},
      {{"1/2/2021   9:5:7", "2021/12/31 23:59:59"}, ColumnSortType::Date},
      {{"12/31/2020"}, ColumnSortType::Text},
      {{"12/31/2020 10:00:00", "5"}, ColumnSortType::Text},
      // One line of a multi-line cell must not decide the column's type.
      {{"note\n123"}, ColumnSortType::Text},
      {{"memo\n12/31/2020 10:00:00"}, ColumnSortType::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.cells.begin(), c.cells.end())));
    EXPECT_EQ(CRecordGrid::Classify(c.cells), c.expected);
  }
}

// The single metadata cell "1" makes that column Number. Every fixed column reports Text,
// including Size, whose cells are also digits.
TEST(RecordGridTest, FixedColumnsAlwaysSortAsText) {
  CRecordGrid grid({Record("1", 1, "", {{"N", "1"}})});
  for (std::size_t column = 0; column < grid.ColumnCount(); ++column)
    EXPECT_EQ(grid.Column(column).sortType,
              grid.Column(column).metadata ? ColumnSortType::Number : ColumnSortType::Text)
        << grid.Column(column).header;
}

// CompareCells returns a value whose sign alone matters; the loop folds it to -1, 0 or 1. In
// Number columns "1,000" reads as 1000 and beats 999, "2.50" equals "2.5", and empty equals "0".
// In Date columns an empty cell sorts before any date, and two non-dates such as junk and JUNK
// compare equal. In Text columns natural mode compares digit runs as numbers (2 < 10, 9a < 10),
// plain mode goes character by character, and both ignore case.
TEST(RecordGridTest, ComparesCellsByColumnType) {
  struct Case {
    ColumnSortType type;
    std::string a;
    std::string b;
    bool natural;
    int expected;  // sign
  };
  const Case cases[] = {
      {ColumnSortType::Number, "9", "10", true, -1},
      {ColumnSortType::Number, "1,000", "999", true, 1},
      {ColumnSortType::Number, "2.50", "2.5", true, 0},
      {ColumnSortType::Number, "", "0", true, 0},
      {ColumnSortType::Date, "12/31/2020 10:00:00", "1/15/2021 09:00:00", true, -1},
      {ColumnSortType::Date, "12/31/2020 10:00:01", "12/31/2020 10:00:00", true, 1},
      {ColumnSortType::Date, "", "1/15/2021 09:00:00", true, -1},
      {ColumnSortType::Date, "junk", "JUNK", true, 0},
      {ColumnSortType::Text, "file2", "file10", true, -1},
      {ColumnSortType::Text, "file2", "file10", false, 1},
      {ColumnSortType::Text, "9a", "10", true, -1},
      {ColumnSortType::Text, "apple", "Banana", true, -1},
      {ColumnSortType::Text, "apple", "Banana", false, -1},
      {ColumnSortType::Text, "ABC", "abc", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const int order = CRecordGrid::CompareCells(c.type, c.a, c.b, c.natural);
    EXPECT_EQ((order > 0) - (order < 0), c.expected);
  }
}

// The three records give one column of each sort type: Count is all digits (Number), Code contains
// 9a (Text), and Sent holds dates plus one empty cell (Date). Object numbers 1 to 3 follow record
// order and are read back after sorting.
class RecordGridSortTest : public ::testing::Test {
 protected:
  RecordGridSortTest()
      : grid_({Record("file10.pdf", 100, "", {{"Count", "10"}, {"Code", "10"}, {"Sent", "1/15/2021 09:00:00"}}, 1),
               Record("file2.pdf", 9, "", {{"Count", "9"}, {"Code", "9a"}, {"Sent", ""}}, 2),
               Record("File1.pdf", 20, "", {{"Count", "100"}, {"Code", "10"}, {"Sent", "12/31/2020 10:00:00"}}, 3)}) {}

  // Sorts the shared grid in place and returns the sorted column's texts. Successive calls start
  // from the previous order, which the stability test relies on.
  std::vector<std::string> SortedBy(const std::string& header, bool ascending, bool natural = true) {
    const std::size_t column = ColumnNamed(grid_, header);
    grid_.Sort(column, ascending, natural);
    return ColumnTexts(grid_, column);
  }

  CRecordGrid grid_;
};

TEST_F(RecordGridSortTest, SortsEachColumnByItsType) {
  EXPECT_EQ(grid_.Column(ColumnNamed(grid_, "Count")).sortType, ColumnSortType::Number);
  EXPECT_EQ(grid_.Column(ColumnNamed(grid_, "Code")).sortType, ColumnSortType::Text);
  EXPECT_EQ(grid_.Column(ColumnNamed(grid_, "Sent")).sortType, ColumnSortType::Date);

  EXPECT_EQ(SortedBy("Count", true), (std::vector<std::string>{"9", "10", "100"}));
  EXPECT_EQ(SortedBy("Count", false), (std::vector<std::string>{"100", "10", "9"}));
  // Natural order puts 9a before 10 by comparing 9 with 10 as numbers. The plain order on the next
  // line compares '1' with '9' and so puts both 10 cells first.
  EXPECT_EQ(SortedBy("Code", true), (std::vector<std::string>{"9a", "10", "10"}));
  EXPECT_EQ(SortedBy("Code", true, false), (std::vector<std::string>{"10", "10", "9a"}));
  EXPECT_EQ(SortedBy("Sent", true), (std::vector<std::string>{"", "12/31/2020 10:00:00", "1/15/2021 09:00:00"}));
  // Case is ignored, so File1 sorts among the lowercase names; only the natural flag decides
  // whether file2 comes before file10.
  EXPECT_EQ(SortedBy("Filename", true), (std::vector<std::string>{"File1.pdf", "file2.pdf", "file10.pdf"}));
  EXPECT_EQ(SortedBy("Filename", true, false), (std::vector<std::string>{"File1.pdf", "file10.pdf", "file2.pdf"}));
  // Size compares as text like the other fixed columns, so with natural off 100 comes before 20
  // and 9.
  EXPECT_EQ(SortedBy("Size", true), (std::vector<std::string>{"9", "20", "100"}));
  EXPECT_EQ(SortedBy("Size", true, false), (std::vector<std::string>{"100", "20", "9"}));
}

// After the descending Filename sort the rows are file10, file2, File1. The descending Code sort
// then moves 9a (file2) last, and the two equal 10 cells keep file10 before File1 instead of being
// reversed.
TEST_F(RecordGridSortTest, EqualCellsKeepTheirOrderInBothDirections) {
  SortedBy("Filename", false);  // file10, file2, File1
  EXPECT_EQ(SortedBy("Code", false), (std::vector<std::string>{"10", "10", "9a"}));
  EXPECT_EQ(ColumnTexts(grid_, CRecordGrid::kFilenameColumn),
            (std::vector<std::string>{"file10.pdf", "File1.pdf", "file2.pdf"}));
}

// SetSelected takes a row position; row 0 is file10.pdf because nothing has been sorted yet. A
// descending Count sort (100, 10, 9) moves File1 to row 0, whose record index is 2.
// SelectedObjectNumbers follows row order and skips the deselected file10, which gives 3 and then
// 2.
TEST_F(RecordGridSortTest, RowsKeepTheirRecordsThroughSorting) {
  grid_.SetSelected(0, false);  // file10.pdf
  SortedBy("Count", false);     // File1, file10, file2
  EXPECT_EQ(grid_.RecordIndex(0), 2u);
  EXPECT_EQ(grid_.SelectedObjectNumbers(), (std::vector<std::int64_t>{3, 2}));

  // The list passed in is separate from the grid's records. The result comes back in grid row
  // order, and its include flags match the grid's selection, so file10, now at row 1, is false.
  std::vector<CEmbeddedFileInfo> source = {Record("file10.pdf"), Record("file2.pdf"), Record("File1.pdf")};
  std::vector<CEmbeddedFileInfo> ordered = grid_.OrderedRecords(source);
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].path, "File1.pdf");
  EXPECT_EQ(ordered[1].path, "file10.pdf");
  EXPECT_FALSE(ordered[1].include);
  EXPECT_TRUE(ordered[2].include);
}

// Row 0 is file10. After deselecting it, the ascending sort on the mark column puts its unselected
// mark ahead of the two selected ones.
TEST_F(RecordGridSortTest, MarkColumnSortsUnselectedFirst) {
  grid_.SetSelected(0, false);
  grid_.Sort(CRecordGrid::kMarkColumn, true, true);
  EXPECT_EQ(
      ColumnTexts(grid_, CRecordGrid::kMarkColumn),
      (std::vector<std::string>{CRecordGrid::kUnselectedMark, CRecordGrid::kSelectedMark, CRecordGrid::kSelectedMark}));
}

// Initial selection copies each record's include flag, so row 1 shows the unselected mark and the
// other colour pair. ToggleAll flips every row and leaves only row 1 selected. Toggle(1) flips
// that row back off, and SelectAll(true) then sets all three.
TEST(RecordGridTest, SelectionStartsFromIncludeFlagsAndShowsInMarksAndColours) {
  std::vector<CEmbeddedFileInfo> records = {Record("a"), Record("b"), Record("c")};
  records[1].include = false;
  CRecordGrid grid(records);
  EXPECT_EQ(SelectedRows(grid), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(grid.Cell(1, CRecordGrid::kMarkColumn), CRecordGrid::kUnselectedMark);
  EXPECT_EQ(grid.RowBackColour(0), 0xE6FFC8u);
  EXPECT_EQ(grid.RowTextColour(0), 0x0A1414u);
  EXPECT_EQ(grid.RowBackColour(1), 0xFFFFFFu);
  EXPECT_EQ(grid.RowTextColour(1), 0x3C4632u);

  grid.ToggleAll();
  EXPECT_EQ(SelectedRows(grid), (std::vector<std::size_t>{1}));
  grid.Toggle(1);
  EXPECT_EQ(grid.SelectedCount(), 0u);
  grid.SelectAll(true);
  EXPECT_EQ(grid.SelectedCount(), 3u);
}

// The records give the search distinct targets: a literal dot versus any character in the paths;
// cat as a whole word, inside a longer word and capitalised; and parentheses in a description. All
// start unselected and are loaded into the default-constructed grid by Fill.
class RecordGridSearchTest : public ::testing::Test {
 protected:
  RecordGridSearchTest() {
    std::vector<CEmbeddedFileInfo> records = {Record("a.b.pdf"), Record("axb.pdf"), Record("Report.PDF")};
    records[0].description = "the cat sat";
    records[1].description = "concatenate";
    records[2].description = "Cat food (draft)";
    for (CEmbeddedFileInfo& record : records) record.include = false;
    grid_.Fill(records);
  }

  CRecordGrid grid_;
};

// Field 0 searches filename and description together, so "pdf the" matches across the two but
// "pdfthe" does not. Field 1 does not see text across both, field 2 matches a description but not
// a path, and field 3 matches the duplicate column's No. An unknown field, or a pattern that fails
// to compile such as "(", selects nothing. The last SearchCriteria value true selects matches, and
// the return value is their count.
TEST_F(RecordGridSearchTest, SelectsRowsWhoseTextMatches) {
  struct Case {
    std::string text;
    bool matchCase;
    bool wholeWords;
    bool regularExpression;
    int field;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {"a.b", false, false, false, 0, {0}},       {"a.b", false, false, true, 0, {0, 1}},
      {"cat", false, true, false, 0, {0, 2}},     {"cat", true, true, false, 0, {0}},
      {"cat", false, false, false, 0, {0, 1, 2}}, {"(draft)", false, false, false, 0, {2}},
      {"pdf the", false, false, false, 0, {0}},   {"pdfthe", false, false, false, 0, {}},
      {"pdf the", false, false, false, 1, {}},    {"a.b", false, false, false, 2, {}},
      {"^concat", false, false, true, 2, {1}},    {"No", true, true, false, 3, {0, 1, 2}},
      {"cat", false, false, false, 99, {}},       {"(", false, false, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " field " + std::to_string(c.field));
    // Clearing the selection first makes the selected rows exactly the matches of this case.
    grid_.SelectAll(false);
    SearchCriteria criteria{c.text, c.matchCase, c.wholeWords, c.regularExpression, c.field, true};
    EXPECT_EQ(grid_.SelectBySearch(criteria), c.expected.size());
    EXPECT_EQ(SelectedRows(grid_), c.expected);
  }
}

// With the last criterion false, matching rows are deselected instead. Whole-word cat hits rows 0
// and 2, the return value counts those two, and row 1 (concatenate) stays selected.
TEST_F(RecordGridSearchTest, UnselectClearsOnlyTheMatchingRows) {
  grid_.SelectAll(true);
  EXPECT_EQ(grid_.SelectBySearch({"cat", false, true, false, 0, false}), 2u);
  EXPECT_EQ(SelectedRows(grid_), (std::vector<std::size_t>{1}));
}

// The first range's bounds equal the dates of rows 0 and 1 exactly, and both are selected, so both
// ends are inclusive. Row 3 stays selected from its include flag, because rows outside the range
// are left alone. Moving each bound in by one second excludes both rows. DateColumns lists only
// columns classified as Date, here just Sent.
TEST(RecordGridTest, DateRangeSelectsInclusivelyAndLeavesOtherRowsAlone) {
  std::vector<CEmbeddedFileInfo> records = {
      Record("a", 1, "", {{"Sent", "12/31/2020 10:00:00"}}), Record("b", 1, "", {{"Sent", "1/15/2021 09:00:00"}}),
      Record("c", 1, "", {{"Sent", ""}}), Record("d", 1, "", {{"Sent", "6/1/2021 12:00:00"}})};
  for (CEmbeddedFileInfo& record : records) record.include = false;
  records[3].include = true;
  CRecordGrid grid(records);
  const std::size_t sent = ColumnNamed(grid, "Sent");
  ASSERT_EQ(grid.DateColumns(), (std::vector<std::size_t>{sent}));

  EXPECT_EQ(grid.SelectByDateRange(sent, LocalTime(2020, 12, 31, 10, 0, 0), LocalTime(2021, 1, 15, 9, 0, 0)), 2u);
  EXPECT_EQ(SelectedRows(grid), (std::vector<std::size_t>{0, 1, 3}));

  grid.SelectAll(false);
  EXPECT_EQ(grid.SelectByDateRange(sent, LocalTime(2020, 12, 31, 10, 0, 1), LocalTime(2021, 1, 15, 8, 59, 59)), 0u);
  // An empty cell is no date, whatever the range.
  EXPECT_EQ(grid.SelectByDateRange(sent, 0, LocalTime(2100, 1, 1, 0, 0, 0)), 3u);
  EXPECT_FALSE(grid.IsSelected(2));
}

// Range ends are the shown 1-based row numbers and may come in either order. 5 and 2 select rows 1
// to 4 (0-based), 4 and 4 clear only row 3, and 0 to 99 covers every row of the six.
TEST(RecordGridTest, RecordRangeUsesShownNumbersInEitherOrder) {
  CRecordGrid grid({Record("a"), Record("b"), Record("c"), Record("d"), Record("e"), Record("f")});
  grid.SelectAll(false);
  grid.SetRangeSelected(5, 2, true);
  EXPECT_EQ(SelectedRows(grid), (std::vector<std::size_t>{1, 2, 3, 4}));
  grid.SetRangeSelected(4, 4, false);
  EXPECT_EQ(SelectedRows(grid), (std::vector<std::size_t>{1, 2, 4}));
  grid.SetRangeSelected(0, 99, true);
  EXPECT_EQ(grid.SelectedCount(), 6u);
}

}  // namespace
}  // namespace tessarin
