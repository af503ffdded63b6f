/*
 * Tests the record-selection dialogs: text search, date range, record-number range, sorting
 * options, field picker, and the sort-and-filter grid that opens the others as child dialogs. Each
 * dialog is opened on a FakeDialogSite, which collects every message box in messages and lets
 * childScript fill in a child dialog before it is accepted. The records vector and the
 * RecordSelectionState are handed to the dialogs and written back by them, so the tests check
 * those after OK, a refused OK or Cancel. site_ lives for the whole test, so messages build up
 * across calls unless they are cleared.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "records/CDlgRecordFilter.h"
#include "records/CDlgSelectDateRange.h"
#include "records/CDlgSelectMetadataField.h"
#include "records/CDlgSortAndFilter.h"
#include "records/CDlgSortingOptions.h"
#include "records/CDlgSpecifyRecordRange.h"
#include "tests/support/FakeDialogSite.h"
#include "tests/support/Fixtures.h"

namespace tessarin {
namespace {

using testing::LocalTime;

using FakeSite = testing::FakeDialogSite;

// Opens a dialog on a fake site, as a renderer would.
class DialogTest : public ::testing::Test {
 protected:
  void Open(host::Dialog& dialog) { testing::OpenOn(dialog, site_); }
  FakeSite site_;
};

using RecordFilterDialogTest = DialogTest;

TEST_F(RecordFilterDialogTest, OpensWithTheRememberedSearch) {
  // Positionally this means: text "memo", match case on, whole words off, regular expression on,
  // field 2, and select off (so Unselect is checked). Field 2 lands on "Description" because "All
  // Fields" comes first in the list.
  SearchCriteria remembered{"memo", true, false, true, 2, false};
  CDlgRecordFilter dialog({"Filename", "Description"}, remembered);
  Open(dialog);
  EXPECT_EQ(dialog.Text(CDlgRecordFilter::kIdText), "memo");
  EXPECT_TRUE(dialog.IsChecked(CDlgRecordFilter::kIdMatchCase));
  EXPECT_TRUE(dialog.IsChecked(CDlgRecordFilter::kIdRegularExpression));
  EXPECT_TRUE(dialog.IsChecked(CDlgRecordFilter::kIdUnselect));
  EXPECT_FALSE(dialog.IsChecked(CDlgRecordFilter::kIdSelect));
  EXPECT_EQ(dialog.Item(CDlgRecordFilter::kIdField).items,
            (std::vector<std::string>{"All Fields", "Filename", "Description"}));
  EXPECT_EQ(dialog.Selection(CDlgRecordFilter::kIdField), 2);
}

TEST_F(RecordFilterDialogTest, RefusesAnEmptyTextAndStoresTheRest) {
  SearchCriteria remembered{"old", false, false, false, 9, true};
  CDlgRecordFilter dialog({"Filename"}, remembered);
  Open(dialog);
  // The remembered field 9 is past the end of the two-entry list, so the selection falls back to
  // 0.
  EXPECT_EQ(dialog.Selection(CDlgRecordFilter::kIdField), 0);  // a field the grid no longer has

  // An empty text is refused with a message, and nothing is written into the remembered criteria.
  dialog.SetText(CDlgRecordFilter::kIdText, "");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages, (std::vector<std::string>{"Please type a search text or expression."}));
  EXPECT_EQ(remembered.text, "old");

  dialog.SetText(CDlgRecordFilter::kIdText, "cat");
  dialog.Check(CDlgRecordFilter::kIdWholeWords, true);
  dialog.Select(CDlgRecordFilter::kIdField, 1);
  dialog.Check(CDlgRecordFilter::kIdUnselect, true);
  // Checking Unselect alone is not enough; its command handler is what clears Select, keeping the
  // two exclusive.
  dialog.OnCommand(CDlgRecordFilter::kIdUnselect);
  EXPECT_FALSE(dialog.IsChecked(CDlgRecordFilter::kIdSelect));
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(remembered.text, "cat");
  EXPECT_TRUE(remembered.wholeWords);
  EXPECT_EQ(remembered.field, 1);
  EXPECT_FALSE(remembered.select);
}

using SelectDateRangeTest = DialogTest;

TEST_F(SelectDateRangeTest, OffersTheLastDateFieldAndTheRememberedRange) {
  RecordSelectionState state;
  state.rangeStart = LocalTime(2020, 1, 2, 3, 4, 5);
  state.rangeEnd = LocalTime(2021, 6, 7, 8, 9, 10);
  CDlgSelectDateRange dialog({"Sent", "Received"}, state);
  Open(dialog);
  // With no field remembered, the last of the date fields is offered, which is index 1 of two.
  EXPECT_EQ(dialog.FieldIndex(), 1);
  EXPECT_EQ(dialog.Text(CDlgSelectDateRange::kIdStart), "2020-01-02 03:04:05");
  EXPECT_EQ(dialog.Text(CDlgSelectDateRange::kIdEnd), "2021-06-07 08:09:10");
}

TEST_F(SelectDateRangeTest, RefusesAStartAfterTheEndButRemembersBoth) {
  RecordSelectionState state;
  CDlgSelectDateRange dialog({"Sent"}, state);
  Open(dialog);
  dialog.SetText(CDlgSelectDateRange::kIdStart, "2021-01-02 00:00:01");
  dialog.SetText(CDlgSelectDateRange::kIdEnd, "2021-01-02");
  // The start is one second after the end, so the OK is refused, yet both parsed values are
  // already stored in the state. A date without a time reads as midnight.
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(site_.messages.size(), 1u);
  EXPECT_NE(site_.messages[0].find("starting date is later than the ending date"), std::string::npos);
  EXPECT_EQ(state.rangeStart, LocalTime(2021, 1, 2, 0, 0, 1));
  EXPECT_EQ(state.rangeEnd, LocalTime(2021, 1, 2, 0, 0, 0));

  // A time without seconds gets zero seconds, so both ends are equal, and the OK is accepted.
  dialog.SetText(CDlgSelectDateRange::kIdStart, "2021-01-02 00:00");
  EXPECT_TRUE(dialog.OnOK());  // equal ends are a range of one instant
}

TEST_F(SelectDateRangeTest, RefusesADateThatDoesNotRead) {
  RecordSelectionState state;
  state.rangeStart = 7;
  CDlgSelectDateRange dialog({"Sent"}, state);
  Open(dialog);
  dialog.SetText(CDlgSelectDateRange::kIdStart, "yesterday");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages.size(), 1u);
  // Text that does not parse is refused before anything is stored, so the earlier 7 stays.
  EXPECT_EQ(state.rangeStart, 7);
}

TEST(SelectDateRangeParseTest, ReadsOnlyWholeValidDateTimes) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Surrounding spaces are allowed and seconds may be left out, but an hour alone is not.
  // Impossible days, months and hours are rejected, including a leap day in a non-leap year, as
  // are trailing characters and other layouts.
  const Case cases[] = {
      {"2020-12-31 23:59:59", true},
      {" 2020-12-31 ", true},
      {"2020-12-31 10:00", true},
      {"2024-02-29 00:00:00", true},
      {"2023-02-29 00:00:00", false},
      {"2020-13-01", false},
      {"2020-12-31 24:00:00", false},
      {"2020-12-31 10", false},
      {"2020-12-31 10:00:00x", false},
      {"12/31/2020", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::time_t time = 0;
    EXPECT_EQ(CDlgSelectDateRange::ParseDateTime(c.text, time), c.valid) << c.text;
  }
  std::time_t time = 0;
  ASSERT_TRUE(CDlgSelectDateRange::ParseDateTime("2020-12-31 10:20:30", time));
  EXPECT_EQ(CDlgSelectDateRange::FormatDateTime(time), "2020-12-31 10:20:30");
}

using SpecifyRecordRangeTest = DialogTest;

TEST_F(SpecifyRecordRangeTest, AcceptsNumbersFromOneToTheRecordCount) {
  const std::string kBelow = "Record numbers should be greater or equal to 1. Please enter a valid record number.";
  const std::string kAbove = "Record number is greater that total number of records in the current portfolio (5).";
  struct Case {
    const char* start;
    const char* end;
    std::string message;  // empty: accepted
    std::size_t first;
    std::size_t last;
  };
  // Ends given in either order are swapped, so "5".."2" yields 2..5. Zero, negatives, non-digits,
  // trailing characters and a number too large to read all get the below message. A value over the
  // count of 5 gets the above message, which names that count.
  const Case cases[] = {
      {"1", "1", "", 1, 1},      {"5", "2", "", 2, 5},      {" 3 ", "5", "", 3, 5},
      {"0", "2", kBelow, 0, 0},  {"2", "-1", kBelow, 0, 0}, {"abc", "2", kBelow, 0, 0},
      {"2x", "2", kBelow, 0, 0}, {"6", "1", kAbove, 0, 0},  {"1", "99999999999999999999", kBelow, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.end);
    // Messages are cleared each round because the site lives across the loop.
    site_.messages.clear();
    CDlgSpecifyRecordRange dialog(5);
    Open(dialog);
    EXPECT_EQ(dialog.Text(CDlgSpecifyRecordRange::kIdStart), "1");
    dialog.SetText(CDlgSpecifyRecordRange::kIdStart, c.start);
    dialog.SetText(CDlgSpecifyRecordRange::kIdEnd, c.end);
    const bool accepted = dialog.OnOK();
    EXPECT_EQ(accepted, c.message.empty());
    if (accepted) {
      EXPECT_TRUE(site_.messages.empty());
      EXPECT_EQ(dialog.First(), c.first);
      EXPECT_EQ(dialog.Last(), c.last);
    } else {
      EXPECT_EQ(site_.messages, std::vector<std::string>{c.message});
    }
  }
}

// Runs without a site by calling OnInitDialog directly. Cancel leaves the bound flag alone, while
// OK writes the check box into it.
TEST(SortingOptionsTest, OkStoresTheCheckBoxCancelDoesNot) {
  bool natural = true;
  CDlgSortingOptions dialog(natural);
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.IsChecked(CDlgSortingOptions::kIdNaturalOrder));
  dialog.Check(CDlgSortingOptions::kIdNaturalOrder, false);
  dialog.OnCancel();
  EXPECT_TRUE(natural);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_FALSE(natural);
}

using SelectMetadataFieldTest = DialogTest;

// In placeholder mode each name is wrapped in angle brackets, Sequence ID is added, and the list
// is sorted ignoring case, since "<author>" comes first. The initial "<Subject>" is preselected at
// index 2 and returned on OK.
TEST_F(SelectMetadataFieldTest, PlaceholderModeAddsSequenceIdAndSortsTheList) {
  CDlgSelectMetadataField dialog({"Subject", "author", "To"}, true, "<Subject>");
  Open(dialog);
  EXPECT_EQ(dialog.Item(CDlgSelectMetadataField::kIdFields).items,
            (std::vector<std::string>{"<author>", "<Sequence ID>", "<Subject>", "<To>"}));
  EXPECT_EQ(dialog.Selection(CDlgSelectMetadataField::kIdFields), 2);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.Chosen(), "<Subject>");
}

// Names are shown as given and sorted. The initial "{Title}" is not among them, so nothing is
// selected and OK is refused until a row is picked. Index 2 is "{filename}" in the sorted list.
TEST_F(SelectMetadataFieldTest, PlainModeShowsNamesAsGivenAndRequiresAChoice) {
  CDlgSelectMetadataField dialog({"{filename}", "<<filecounter>>", "{Author}"}, false, "{Title}");
  Open(dialog);
  EXPECT_EQ(dialog.Item(CDlgSelectMetadataField::kIdFields).items,
            (std::vector<std::string>{"<<filecounter>>", "{Author}", "{filename}"}));
  EXPECT_EQ(dialog.Selection(CDlgSelectMetadataField::kIdFields), -1);
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages, std::vector<std::string>{"Please select a field to continue."});
  dialog.Select(CDlgSelectMetadataField::kIdFields, 2);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.Chosen(), "{filename}");
}

class SortAndFilterTest : public DialogTest {
 protected:
  SortAndFilterTest() {
    // The file names sort differently in natural and plain text order, and one record has an empty
    // Sent value.
    records_ = {Record("file10.pdf", 1, "cat", "12/31/2020 10:00:00"), Record("file2.pdf", 2, "dog", ""),
                Record("file1.pdf", 3, "cat and dog", "1/15/2021 09:00:00")};
  }

  static CEmbeddedFileInfo Record(const std::string& path, std::int64_t objectNumber, const std::string& description,
                                  const std::string& sent) {
    CEmbeddedFileInfo record;
    record.path = path;
    record.objectNumber = objectNumber;
    record.description = description;
    // Size is derived from the object number, so file2.pdf (object 2) shows 20 in its row.
    record.size = objectNumber * 10;
    record.SetMetadata("Sent", sent);
    return record;
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const CEmbeddedFileInfo& record : records_) paths.push_back(record.path);
    return paths;
  }

  std::vector<CEmbeddedFileInfo> records_;
  RecordSelectionState state_;
};

TEST_F(SortAndFilterTest, ShowsOneRowPerRecordAndCountsThemInTheTitle) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  // The title carries the record count.
  EXPECT_EQ(dialog.Title(), "Specify Sorting Order - 3 record(s)");
  const host::Control& grid = dialog.Item(CDlgSortAndFilter::kIdGrid);
  // The first grid column holds the selection mark. File2.pdf's row starts with the mark because
  // new records count as included, and its empty Sent and checksum leave empty cells.
  EXPECT_EQ(grid.text, " \tFilename\tDescription\tIs Duplicate\tSent\tSize\tMD5 Checksum");
  ASSERT_EQ(grid.items.size(), 3u);
  EXPECT_EQ(grid.items[1], std::string(CRecordGrid::kSelectedMark) + "\tfile2.pdf\tdog\tNo\t\t20\t");
}

TEST_F(SortAndFilterTest, OkWritesTheShownOrderWithTheSelectionFlags) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  // Sorting by filename uses natural order by default, giving file1, file2, file10. Row 1 is then
  // file2.pdf, and clicking its mark unselects it, so objects 3 and 1 remain selected in shown
  // order.
  dialog.Select(CDlgSortAndFilter::kIdSortBy, 0);  // Filename ascending
  dialog.OnCommand(CDlgSortAndFilter::kIdSortBy);
  dialog.Select(CDlgSortAndFilter::kIdGrid, 1);  // a click on file2.pdf's mark
  dialog.OnCommand(CDlgSortAndFilter::kIdGrid);
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), (std::vector<std::int64_t>{3, 1}));

  // OK rewrites the caller's vector in shown order with each record's include flag. Metadata
  // travels with its record.
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Paths(), (std::vector<std::string>{"file1.pdf", "file2.pdf", "file10.pdf"}));
  EXPECT_TRUE(records_[0].include);
  EXPECT_FALSE(records_[1].include);
  EXPECT_EQ(records_[2].Metadata("Sent"), "12/31/2020 10:00:00");
}

TEST_F(SortAndFilterTest, RefusedOkStillWritesBackAndALaterOkKeepsTheRecordsRight) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  dialog.Select(CDlgSortAndFilter::kIdSortBy, 0);  // Filename ascending
  dialog.OnCommand(CDlgSortAndFilter::kIdSortBy);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuUnselectAll);
  // With nothing selected the OK is refused, but the sorted order and the cleared flags are
  // already written into records_.
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(site_.messages, std::vector<std::string>{"Please select at least one record."});
  EXPECT_EQ(Paths(), (std::vector<std::string>{"file1.pdf", "file2.pdf", "file10.pdf"}));
  for (const CEmbeddedFileInfo& record : records_) EXPECT_FALSE(record.include);

  // The rows still point into the array as it was opened, not the one just written.
  dialog.Select(CDlgSortAndFilter::kIdGrid, 0);
  dialog.OnCommand(CDlgSortAndFilter::kIdGrid);
  // Row 0 is file1.pdf (object 3), so after this OK only the first record is included, and the
  // order written is unchanged.
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Paths(), (std::vector<std::string>{"file1.pdf", "file2.pdf", "file10.pdf"}));
  EXPECT_EQ(records_[0].objectNumber, 3);
  EXPECT_TRUE(records_[0].include);
  EXPECT_FALSE(records_[2].include);
}

TEST_F(SortAndFilterTest, CancelLeavesTheArrayAsOpenedEvenAfterARefusedOk) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  dialog.Select(CDlgSortAndFilter::kIdSortBy, 0);
  dialog.OnCommand(CDlgSortAndFilter::kIdSortBy);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuUnselectAll);
  EXPECT_FALSE(dialog.OnOK());
  // Cancel puts back the order and flags the dialog was opened with, undoing what the refused OK
  // wrote.
  dialog.OnCancel();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"file10.pdf", "file2.pdf", "file1.pdf"}));
  EXPECT_EQ(records_[0].objectNumber, 1);
  for (const CEmbeddedFileInfo& record : records_) EXPECT_TRUE(record.include);
}

TEST_F(SortAndFilterTest, SearchSelectsThroughItsDialogAndReportsTheCount) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuUnselectAll);
  site_.childScript = [](host::Dialog& child) {
    // Index 2 of the child's field list is Description, after "All Fields" and Filename.
    EXPECT_EQ(child.Item(CDlgRecordFilter::kIdField).items[2], "Description");
    child.SetText(CDlgRecordFilter::kIdText, "dog");
    child.Select(CDlgRecordFilter::kIdField, 2);
    return true;
  };
  dialog.OnCommand(CDlgSortAndFilter::kIdSearch);
  // "dog" matches file2.pdf and the "cat and dog" record, so objects 2 and 3 are selected. The
  // count is reported, and the search is remembered in the shared state.
  EXPECT_EQ(site_.messages, std::vector<std::string>{"2 record(s) have been selected."});
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(state_.search.text, "dog");

  site_.messages.clear();
  site_.childScript = [](host::Dialog& child) {
    // The child opens with the text remembered from the previous search.
    EXPECT_EQ(child.Text(CDlgRecordFilter::kIdText), "dog");  // remembered
    child.Check(CDlgRecordFilter::kIdUnselect, true);
    child.OnCommand(CDlgRecordFilter::kIdUnselect);
    child.SetText(CDlgRecordFilter::kIdText, "cat and");
    return true;
  };
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuSearch);
  // In unselect mode, "cat and" matches only object 3. Only that record is unselected, and the
  // message says unselected.
  EXPECT_EQ(site_.messages, std::vector<std::string>{"1 record(s) have been unselected."});
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), (std::vector<std::int64_t>{2}));
}

TEST_F(SortAndFilterTest, DateRangeOffersTheDateColumns) {
  state_.rangeStart = LocalTime(2021, 1, 1, 0, 0, 0);
  state_.rangeEnd = LocalTime(2021, 12, 31, 0, 0, 0);
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  // Sent is offered as a date column because its values parse as dates, so the menu item opens a
  // dialog.
  EXPECT_TRUE(dialog.Item(CDlgSortAndFilter::kIdMenuByDate).opensDialog);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuUnselectAll);
  site_.childScript = [](host::Dialog& child) {
    EXPECT_EQ(child.Item(CDlgSelectDateRange::kIdField).items, std::vector<std::string>{"Sent"});
    return true;
  };
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuByDate);
  // Only file1.pdf's Sent value lies inside the range. File10.pdf's lies outside and file2.pdf's
  // is empty, so only object 3 ends up selected.
  EXPECT_EQ(site_.messages, std::vector<std::string>{"1 record(s) have been selected."});
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), std::vector<std::int64_t>{3});
}

TEST_F(SortAndFilterTest, DateRangeWithoutDateColumnsOnlyTellsSo) {
  for (CEmbeddedFileInfo& record : records_) record.SetMetadata("Sent", "soon");
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  // No Sent value reads as a date, so the menu item only shows a message and opens no child
  // dialog.
  EXPECT_FALSE(dialog.Item(CDlgSortAndFilter::kIdMenuByDate).opensDialog);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuByDate);
  EXPECT_EQ(site_.messages, std::vector<std::string>{"There are no date fields in the current portfolio."});
  EXPECT_TRUE(site_.children.empty());
}

TEST_F(SortAndFilterTest, RecordNumbersSelectAndUnselectShownRows) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  site_.childScript = [](host::Dialog& child) {
    child.SetText(CDlgSpecifyRecordRange::kIdStart, "3");
    child.SetText(CDlgSpecifyRecordRange::kIdEnd, "2");
    return true;
  };
  // The range "3".."2" is read as 2..3 and unselects shown rows 2 and 3 (file2.pdf and file1.pdf,
  // in opened order), leaving object 1.
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuUnselectRange);
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), std::vector<std::int64_t>{1});

  site_.childScript = [](host::Dialog& child) {
    child.SetText(CDlgSpecifyRecordRange::kIdEnd, "4");
    return true;
  };
  // The new child starts at "1"; an end of 4 is over the 3 records, so the range is refused with
  // that count and the selection stays as it was.
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuSelectRange);
  EXPECT_EQ(site_.messages.back(),
            "Record number is greater that total number of records in the current portfolio (3).");
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), std::vector<std::int64_t>{1});
}

TEST_F(SortAndFilterTest, SortingOptionsDecideTheNextTextSort) {
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  site_.childScript = [](host::Dialog& child) {
    child.Check(CDlgSortingOptions::kIdNaturalOrder, false);
    return true;
  };
  // Turning off natural order is stored in the shared state and used by the next text sort, giving
  // plain order file1, file10, file2.
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuSortingOptions);
  EXPECT_FALSE(state_.naturalOrder);
  dialog.SortByColumn(CRecordGrid::kFilenameColumn, true);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Paths(), (std::vector<std::string>{"file1.pdf", "file10.pdf", "file2.pdf"}));
}

TEST_F(SortAndFilterTest, ToggleAndSelectAllActOnEveryRecord) {
  records_[0].include = false;
  CDlgSortAndFilter dialog(records_, state_);
  Open(dialog);
  // Toggle flips every record. Object 1 started unselected and becomes the only selected one, and
  // its row now starts with the mark.
  dialog.OnCommand(CDlgSortAndFilter::kIdToggle);
  EXPECT_EQ(dialog.Grid().SelectedObjectNumbers(), std::vector<std::int64_t>{1});
  EXPECT_EQ(dialog.Item(CDlgSortAndFilter::kIdGrid).items[0].rfind(CRecordGrid::kSelectedMark, 0), 0u);
  dialog.OnCommand(CDlgSortAndFilter::kIdMenuSelectAll);
  EXPECT_EQ(dialog.Grid().SelectedCount(), 3u);
}

}  // namespace
}  // namespace tessarin
