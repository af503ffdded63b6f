// Record grids as a user meets them in the deduplication worksheet: the
// mark cell alone toggles a record, duplicates are coloured, the Bates cell
// is edited in place, Return never closes the worksheet, and header clicks
// sort numbers, dates and names each by their own order.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "tests/gui/GuiTest.h"
#include "tests/support/RunProgram.h"

namespace tessarin::testing {
namespace {

// The worksheet's columns.
constexpr int kMark = 0;
constexpr int kFilename = 1;
constexpr int kIsDuplicate = 3;
constexpr int kSize = 5;
constexpr int kModified = 6;
constexpr int kBates = 8;

const QString kSelected = QString::fromUtf8("\u2611");
const QString kUnselected = QString::fromUtf8("\u2610");

void ClickCell(QTableWidget* grid, int row, int column) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
}

void ClickHeader(QTableWidget* grid, int column) {
  QHeaderView* header = grid->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2));
}

int RowOf(QTableWidget* grid, const QString& name) {
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->item(row, kFilename)->text() == name) return row;
  return -1;
}

QStringList NamesShown(QTableWidget* grid) {
  QStringList names;
  for (int row = 0; row < grid->rowCount(); ++row) names << grid->item(row, kFilename)->text();
  return names;
}

struct SortCase {
  const char* what;
  int column;
  int clicks;
  QStringList order;
};

TEST_F(GuiTest, WorksheetGridTogglesOnlyByMarkColoursDuplicatesAndSortsByKind) {
  const std::string folder = MakeTempFolder();
  // Sizes and dates whose text order differs from their value order, and a
  // name order that differs from a plain text order. Equal cells keep the
  // order shown before (copy.pdf is file2.pdf's duplicate).
  struct Input {
    const char* name;
    std::size_t size;
    const char* modified;
    char fill;
  };
  const Input inputs[] = {{"file1.pdf", 300, "2021-01-15 10:00:00", 'a'},
                          {"file2.pdf", 1000, "2019-12-01 10:00:00", 'b'},
                          {"file10.pdf", 90, "2020-06-01 10:00:00", 'c'},
                          {"copy.pdf", 1000, "2018-03-01 10:00:00", 'b'}};
  QStringList paths;
  for (const Input& input : inputs) {
    const std::string path = folder + "/" + input.name;
    WriteFile(path, std::string(input.size, input.fill));
    CommandOutput("touch -d '" + std::string(input.modified) + "' '" + path + "'");
    paths << QString::fromStdString(path);
  }
  const std::vector<SortCase> sorts = {
      {"names in natural order", kFilename, 1, {"copy.pdf", "file1.pdf", "file2.pdf", "file10.pdf"}},
      {"sizes as numbers", kSize, 1, {"file10.pdf", "file1.pdf", "copy.pdf", "file2.pdf"}},
      {"sizes again, reversed", kSize, 1, {"copy.pdf", "file2.pdf", "file1.pdf", "file10.pdf"}},
      {"dates as dates", kModified, 1, {"copy.pdf", "file2.pdf", "file10.pdf", "file1.pdf"}},
  };

  bool stillOpen = false;
  UserScript user;
  user.Then("choose files", UserScript::Titled("Email File Deduplication"),
            [](QWidget* dialog) { Press(dialog, "Select Individual Files..."); })
      .Then("pick them", [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; },
            [&](QWidget* picker) { PickInFileDialog(picker, paths); })
      .Then("open the worksheet", UserScript::Titled("Email File Deduplication"),
            [](QWidget* dialog) { Press(dialog, "OK"); })
      .Then("work in the grid", UserScript::Titled("Find Duplicate and Near-Duplicate Documents"),
            [&](QWidget* dialog) {
              auto* grid = dialog->findChild<QTableWidget*>("control-2013");
              ASSERT_NE(grid, nullptr);
              ASSERT_EQ(grid->rowCount(), 4);
              // Opened on the whole screen's room, OK inside it.
              const QRect area = dialog->screen()->availableGeometry();
              EXPECT_TRUE(area.contains(dialog->frameGeometry().adjusted(1, 1, -1, -1)) ||
                          dialog->isMaximized());
              EXPECT_GE(dialog->width(), area.width() * 9 / 10);

              // Exactly one duplicate, in red; the others ticked, in the
              // selected rows' green.
              int duplicates = 0;
              for (int row = 0; row < grid->rowCount(); ++row) {
                const bool duplicate = grid->item(row, kIsDuplicate)->text() == "Yes";
                duplicates += duplicate;
                EXPECT_EQ(grid->item(row, kFilename)->background().color(),
                          duplicate ? QColor(255, 180, 180) : QColor(230, 255, 200))
                    << row;
                if (duplicate) {
                  EXPECT_EQ(grid->item(row, kFilename)->foreground().color(), QColor(176, 0, 0));
                }
              }
              EXPECT_EQ(duplicates, 1);
              Screenshot(dialog, "deduplication-worksheet");

              // A click beside the mark only moves the focus.
              const int first = RowOf(grid, "file1.pdf");
              ASSERT_EQ(grid->item(first, kMark)->text(), kSelected);
              ClickCell(grid, first, kFilename);
              EXPECT_EQ(grid->item(first, kMark)->text(), kSelected);
              ClickCell(grid, first, kMark);
              EXPECT_EQ(grid->item(first, kMark)->text(), kUnselected);
              EXPECT_EQ(grid->item(first, kFilename)->background().color(), QColor(Qt::white));
              for (int row = 0; row < grid->rowCount(); ++row) {
                if (row == first) continue;
                EXPECT_EQ(grid->item(row, kMark)->text() == kSelected, grid->item(row, kIsDuplicate)->text() == "No");
              }
              ClickCell(grid, first, kMark);
              EXPECT_EQ(grid->item(first, kMark)->text(), kSelected);

              // The Bates cell takes typing; Return then stays in the grid.
              grid->setCurrentCell(first, kBates);
              grid->editItem(grid->item(first, kBates));
              auto* editor = grid->viewport()->findChild<QLineEdit*>();
              ASSERT_NE(editor, nullptr);
              editor->selectAll();
              QTest::keyClicks(editor, "ABC0001");
              QTest::keyClick(editor, Qt::Key_Return);
              // The editor hands its text over from the event loop.
              EXPECT_TRUE(QTest::qWaitFor(
                  [&] { return grid->item(RowOf(grid, "file1.pdf"), kBates)->text() == "ABC0001"; }, 3000));
              QTest::keyClick(grid, Qt::Key_Return);
              QTest::keyClick(grid, Qt::Key_Enter);
              stillOpen = dialog->isVisible();

              // Headers sort only once sorting is allowed.
              const QStringList before = NamesShown(grid);
              ClickHeader(grid, kSize);
              EXPECT_EQ(NamesShown(grid), before);
              Tick(dialog, "Allow record sorting (click on column headers to sort records)", true);
              for (const SortCase& sort : sorts) {
                for (int i = 0; i < sort.clicks; ++i) ClickHeader(grid, sort.column);
                EXPECT_EQ(NamesShown(grid), sort.order) << sort.what;
                EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), sort.column) << sort.what;
              }
              // The edit and the marks went with their records.
              EXPECT_EQ(grid->item(RowOf(grid, "file1.pdf"), kBates)->text(), "ABC0001");
              Screenshot(dialog, "deduplication-worksheet-sorted");
              Press(dialog, "Close");
            });
  std::string undone;
  ASSERT_TRUE(user.Play([&] { window_->RunMenuItem("ZLQN:TessarinCreateLoadFile"); }, undone)) << undone;
  EXPECT_TRUE(stillOpen);
}

}  // namespace
}  // namespace tessarin::testing
