// The desktop window driven as a user drives it: a portfolio opened in the
// viewer, commands chosen from the Extensions menu and their dialogs filled
// in with clicks and typing, outputs checked on disk.
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "app/gui/DocumentView.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/RunProgram.h"

namespace tessarin::testing {
namespace {

namespace fs = std::filesystem;

// Control ids of the conversion commands' input dialog.
constexpr int kOutputFolder = 1248;

// Joins the TESSARIN_CORPUS root and a relative name with "/", so `file` may contain its own
// subfolders, as in "portfolio/portfolio.pdf".
std::string Corpus(const std::string& file) { return std::string(TESSARIN_CORPUS) + "/" + file; }

// Matches any QFileDialog, whether it opens or saves, so scripts that meet several pickers tell
// them apart only by the order of their steps.
bool IsFilePicker(QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; }

// A progress window is recognised by either of two object names; any other window, progress bar or
// not, does not match.
bool IsProgressWindow(QWidget* window) {
  return window->objectName() == "host-progress" || window->objectName() == "dialog-2040";
}

// The menu item's action, found as the user finds it: in the Extensions menu.
QAction* MenuAction(app::MainWindow& window, const std::string& name) {
  // First pass: every QAction owned anywhere below the Extensions menu.
  for (QAction* action : window.ExtensionsMenu()->findChildren<QAction*>())
    if (action->objectName() == QString::fromStdString(name)) return action;
  // Second pass: actions listed in a submenu but owned elsewhere, which findChildren on the menu
  // does not reach.
  for (QMenu* menu : window.ExtensionsMenu()->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (action->objectName() == QString::fromStdString(name)) return action;
  return nullptr;
}

// Returns bare file names from every subfolder, sorted, so a name found in two folders appears
// twice; std::filesystem throws if `folder` does not exist.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Linear, exact match on the whole name.
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(GuiTest, ViewerShowsPortfolioAndPagesThrough) {
  ASSERT_TRUE(window_->OpenFile(Corpus("portfolio/enc-XI-attachments-base.pdf")));
  app::DocumentView* view = window_->CurrentView();
  ASSERT_NE(view, nullptr);
  // PageCount is one-based, but Page() is zero-based: two PageDowns from the first page give 2,
  // and Ctrl+End gives 29 of 30.
  EXPECT_EQ(view->PageCount(), 30);
  EXPECT_EQ(host_->View().GetActiveDoc(), view->Doc());
  EXPECT_TRUE(window_->windowTitle().startsWith("enc-XI-attachments-base.pdf"));
  QTest::keyClick(window_.get(), Qt::Key_PageDown);
  QTest::keyClick(window_.get(), Qt::Key_PageDown);
  EXPECT_EQ(view->Page(), 2);
  QTest::keyClick(window_.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view->Page(), 29);
  // PageDown on the last page stays put rather than wrapping.
  QTest::keyClick(window_.get(), Qt::Key_PageDown);
  EXPECT_EQ(view->Page(), 29);
  auto* pageBox = window_->findChild<QSpinBox*>("page-box");
  ASSERT_NE(pageBox, nullptr);
  // The page box shows the one-based number, so index 29 reads 30, and setting it to 5 moves the
  // view to index 4.
  EXPECT_EQ(pageBox->value(), 30);
  pageBox->setValue(5);
  EXPECT_EQ(view->Page(), 4);
  const double zoom = view->Zoom();
  QTest::keyClick(window_.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_GT(view->Zoom(), zoom);
  QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier);
  // Zooming in and then out must come back to the starting zoom within 1%.
  EXPECT_NEAR(view->Zoom(), zoom, zoom / 100);
  QTest::keyClick(window_.get(), Qt::Key_2, Qt::ControlModifier);
  Screenshot(window_.get(), "main-window");

  // Printing goes page by page through Qt's printer: pages 2 and 3 here.
  const std::string printed = MakeTempFolder() + "/printed.pdf";
  // setFromTo takes one-based page numbers, so 2 to 3 prints two pages, which qpdf then counts.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(printed));
  printer.setFromTo(2, 3);
  std::string failure;
  ASSERT_TRUE(view->Print(printer, failure)) << failure;
  // CommandOutput returns the command's standard output with its trailing newline, hence "2\n".
  EXPECT_EQ(CommandOutput("qpdf --show-npages '" + printed + "'"), "2\n");

  // A file dropped on the window opens in a tab of its own, becomes the
  // active document and heads the recent files.
  const std::string second = fs::canonical(Corpus("portfolio/portfolio.pdf")).string();
  QMimeData dragged;
  dragged.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});
  // The drag-enter must be accepted before the drop is sent; sendEvent delivers both
  // synchronously, so the checks that follow see the result at once.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  // Two tabs: the file opened at the start of the test and the dropped one.
  ASSERT_EQ(window_->Tabs()->count(), 2);
  EXPECT_EQ(window_->CurrentView()->Path(), second);
  EXPECT_EQ(host_->View().GetActiveDoc(), window_->CurrentView()->Doc());
  bool recent = false;
  // Every menu with this title is checked and the last one wins; its first action must name the
  // dropped file.
  for (QMenu* menu : window_->findChildren<QMenu*>())
    if (menu->title() == "Open &Recent" && !menu->actions().isEmpty())
      recent = menu->actions().front()->text() == QString::fromStdString(second);
  EXPECT_TRUE(recent);
}

TEST_F(GuiTest, BookmarksPanelShowsTheOutlineAndGoesToPages) {
  ASSERT_TRUE(window_->OpenFile(Corpus("outlines_links/outlines.pdf")));
  app::DocumentView* view = window_->CurrentView();
  QTreeWidget* outline = window_->Outline();
  ASSERT_TRUE(outline->isVisible());
  // Without MatchRecursive, findItems searches top-level items only, so "Three" is a top-level
  // entry, while "One-B-II" needs the recursive search.
  const QList<QTreeWidgetItem*> three = outline->findItems("Three", Qt::MatchExactly);
  ASSERT_EQ(three.size(), 1);
  EXPECT_EQ(outline->findItems("One-B-II", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
  ASSERT_EQ(view->Page(), 0);
  // The item is scrolled into view first so that the centre of its rectangle lies inside the
  // viewport when clicked.
  outline->scrollToItem(three.front());
  QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(three.front()).center());
  // Clicking "Three" moves the view to page index 1.
  EXPECT_EQ(view->Page(), 1);
  // A document without an outline has no panel.
  ASSERT_TRUE(window_->OpenFile(Corpus("outlines_links/link-annots.pdf")));
  // The panel follows the file just opened, so it hides for a document without an outline.
  EXPECT_FALSE(outline->isVisible());
}

TEST_F(GuiTest, DamagedFileIsToldAndWindowStaysUsable) {
  const std::string notPdf = MakeTempFolder() + "/notes.pdf";
  // Plain text under a .pdf name, so only the content can reveal that it is not a PDF.
  WriteFile(notPdf, "This is not a PDF.\n");
  UserScript user;
  // The step waits for a window whose text contains "cannot be opened" and answers it with OK.
  user.Then("the message about the file", UserScript::Says("cannot be opened"),
            [](QWidget* box) { Answer(box, QMessageBox::Ok); });
  std::string undone;
  bool opened = true;
  // Play runs the lambda while the script answers windows; when it fails, `undone` names the steps
  // that were not reached.
  ASSERT_TRUE(user.Play([&] { opened = window_->OpenFile(notPdf); }, undone, 30)) << undone;
  // A failed open returns false and leaves no tab behind.
  EXPECT_FALSE(opened);
  EXPECT_EQ(window_->Tabs()->count(), 0);
  EXPECT_TRUE(window_->OpenFile(Corpus("portfolio/portfolio.pdf")));
  EXPECT_EQ(window_->Tabs()->count(), 1);
}

TEST_F(GuiTest, ExtensionsMenuHoldsThePlugInsTree) {
  ASSERT_NE(window_->ExtensionsMenu(), nullptr);
  ASSERT_NE(MenuAction(*window_, "ZLQN:TessarinExtract"), nullptr);
  EXPECT_EQ(MenuAction(*window_, "ZLQN:TessarinExtract")->text(), "Extract Files From Portfolio(s)...");
  int commands = 0;
  int separators = 0;
  // Only submenus with this object name are counted, and actions in nested menus deeper down are
  // not.
  for (QMenu* menu : window_->ExtensionsMenu()->findChildren<QMenu*>()) {
    if (menu->objectName() != "ZLQN:TessarinMenuRoot") continue;
    // The conditional picks which counter to increment, by reference.
    for (QAction* action : menu->actions()) (action->isSeparator() ? separators : commands)++;
  }
  EXPECT_GT(separators, 0);
  EXPECT_GE(commands + separators, 18);
}

TEST_F(GuiTest, HelpMenuShowsTheAboutBox) {
  QAction* about = nullptr;
  for (QMenu* menu : window_->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (action->objectName() == "ZLQN:AboutTessarin" && menu->title() == "&Help") about = action;
  ASSERT_NE(about, nullptr);
  QString version;
  UserScript user;
  user.Then("read it", UserScript::Titled("Tessarin Plug-in"), [&](QWidget* dialog) {
    // Takes the text of any label beginning "Version "; the check below then requires a particular
    // version and a build date.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->text().startsWith("Version ")) version = label->text();
    Screenshot(dialog, "about-box");
    Press(dialog, "OK");
  });
  std::string undone;
  ASSERT_TRUE(user.Play([&] { about->trigger(); }, undone, 30)) << undone;
  EXPECT_TRUE(version.startsWith("Version 2.9, Build date: ")) << version.toStdString();
}

// The report's name and format in one save picker that opens in the
// inputs' folder; the format follows the filter chosen.
TEST_F(GuiTest, ReportIsNamedInOneSavePickerWithItsFormats) {
  const std::string folder = MakeTempFolder();
  const std::string input = folder + "/scan.pdf";
  // The input is copied into a fresh folder so that the save picker's starting folder can be
  // compared with that folder exactly.
  fs::copy_file(Corpus("portfolio/enc-XI-attachments-base.pdf"), input);
  QStringList filters;
  QString startFolder;
  UserScript user;
  // Both the input picker and the save picker match IsFilePicker, so the order of the steps
  // decides which step handles which picker.
  user.Then("add a file", UserScript::Titled("Select Input Files"),
            [](QWidget* dialog) { Press(dialog, "Add Files..."); })
      .Then("pick it", IsFilePicker,
            [&](QWidget* picker) { PickInFileDialog(picker, {QString::fromStdString(input)}); })
      .Then("go on", UserScript::Titled("Select Input Files"), [](QWidget* dialog) { Press(dialog, "OK"); })
      .Then("name the report as HTML", IsFilePicker,
            [&](QWidget* window) {
              auto* picker = qobject_cast<QFileDialog*>(window);
              // The filters and the folder are read before anything changes them; five filters are
              // expected.
              filters = picker->nameFilters();
              startFolder = picker->directory().absolutePath();
              Screenshot(picker, "save-report-picker");
              // Only the bare name "properties" is typed, so the ".htm" checked below must come
              // from the filter chosen here.
              picker->selectNameFilter("HTML Report (*.htm)");
              PickInFileDialog(picker, {"properties"});
            })
      .Then("the summary", UserScript::Says("RESULTS SUMMARY"), [](QWidget* box) { Answer(box, QMessageBox::No); });
  std::string undone;
  // Runs the command by its menu object name, with a limit of 60 passed to Play.
  ASSERT_TRUE(user.Play([&] { window_->RunMenuItem("ZLQN:TessarinExportFileMetadata"); }, undone, 60)) << undone;
  EXPECT_EQ(filters.size(), 5) << filters.join(", ").toStdString();
  EXPECT_EQ(startFolder.toStdString(), folder);
  EXPECT_NE(ReadFile(folder + "/properties.htm").find("PDF File Properties Report"), std::string::npos);
}

// Help that cannot be shown is told in a window; documentation that was not
// installed is not offered.
TEST_F(GuiTest, HelpMenuTellsWhatCannotBeOpened) {
  QStringList helpItems;
  for (QMenu* menu : window_->findChildren<QMenu*>())
    if (menu->title() == "&Help")
      for (QAction* action : menu->actions()) helpItems << action->text();
  // Building a set from the item texts drops duplicates, so equal sizes mean no Help item appears
  // twice.
  EXPECT_EQ(helpItems.size(), QSet<QString>(helpItems.begin(), helpItems.end()).size())
      << helpItems.join(", ").toStdString();

  auto* documentation = window_->ExtensionsMenu()->findChild<QMenu*>("ZLQN:TessarinMenuDocRoot");
  ASSERT_NE(documentation, nullptr);
  // Emits aboutToShow by name, so the menu's own handler updates its items without the menu
  // popping up.
  QMetaObject::invokeMethod(documentation, "aboutToShow");
  QAction* gettingStarted = MenuAction(*window_, "ZLQN:TessarinGettingStarted");
  ASSERT_NE(gettingStarted, nullptr);
  // Getting Started is checked only after that handler has run.
  EXPECT_FALSE(gettingStarted->isVisible());

  // With /bin/false as the opener, every attempt to open help fails and the error window appears.
  setenv("TESSARIN_OPENER", "/bin/false", 1);
  UserScript user;
  user.Then("read why", UserScript::Says("Cannot open "), [](QWidget* box) {
    Screenshot(box, "help-cannot-be-opened");
    Answer(box, QMessageBox::Ok);
  });
  std::string undone;
  // The result is held so that unsetenv runs before the expectation, even when Play fails;
  // otherwise the variable would reach later tests.
  const bool played = user.Play([&] { window_->RunMenuItem("ZLQN:TessarinHelp"); }, undone, 30);
  unsetenv("TESSARIN_OPENER");
  EXPECT_TRUE(played) << undone;
}

// Column 0 holds each record's check mark as a text character; this returns the marks in the rows'
// current order.
QStringList MarksShown(QTableWidget* grid) {
  QStringList marks;
  for (int row = 0; row < grid->rowCount(); ++row) marks << grid->item(row, 0)->text();
  return marks;
}

// The sort-order grid of portfolio.pdf's two files: its "Select Records"
// menu, row colours and header sorting; the records end selected.
void ReviewRecords(QWidget* dialog) {
  // The grid and the menu button are found by object name; portfolio.pdf gives exactly two
  // records.
  auto* grid = dialog->findChild<QTableWidget*>("control-2013");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), 2);
  auto* menuButton = dialog->findChild<QToolButton*>("menu-Select Records");
  ASSERT_NE(menuButton, nullptr);
  std::map<QString, QAction*> commands;
  // Keyed by text, so two commands with the same text would collapse into one entry; nine distinct
  // texts are expected.
  for (QAction* action : menuButton->menu()->actions()) commands[action->text()] = action;
  EXPECT_EQ(commands.size(), 9u);
  QMenu* menu = menuButton->menu();
  // The menu is popped up below its button, and the test waits for it to be exposed so that the
  // screenshot shows it, then hides it again.
  menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  Screenshot(dialog, "select-records-menu", menu);
  menu->hide();
  // The menu's commands are not drawn again as buttons.
  QStringList buttons;
  // Only visible push buttons count; sorting makes the comparison independent of layout order.
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->isVisible()) buttons << button->text();
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"Cancel", "OK", "Select All", "Select by Search...", "Toggle Selection"}));

  // U+2611 is a ticked ballot box and U+2610 an empty one.
  const QString ticked = QString::fromUtf8("\u2611");
  const QString empty = QString::fromUtf8("\u2610");
  ASSERT_EQ(commands.count("Unselect All Records"), 1u);
  commands["Unselect All Records"]->trigger();
  EXPECT_EQ(MarksShown(grid), QStringList({empty, empty}));
  // An unselected row has a white background, and a selected row the light green 230,255,200
  // checked below.
  EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(Qt::white));
  ASSERT_EQ(commands.count("Select All Records"), 1u);
  commands["Select All Records"]->trigger();
  EXPECT_EQ(MarksShown(grid), QStringList({ticked, ticked}));
  EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(230, 255, 200));

  // Filename ascending, then descending.
  QHeaderView* header = grid->horizontalHeader();
  // The centre of header section 1, the filename column; sectionViewportPosition allows for any
  // horizontal scroll of the header.
  const QPoint filename(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
  // The first click sorts ascending, so pdf-test.pdf comes first; the second reverses the order.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, filename);
  EXPECT_EQ(grid->item(0, 1)->text(), "pdf-test.pdf");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, filename);
  EXPECT_EQ(grid->item(0, 1)->text(), "pdf-test2.pdf");
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Sorting moves the rows' check marks with them: both are still ticked.
  EXPECT_EQ(MarksShown(grid), QStringList({ticked, ticked}));
  // Back to the portfolio's order for the job.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, filename);
  EXPECT_EQ(grid->item(0, 1)->text(), "pdf-test.pdf");
}

// The portfolio commands share their input dialog; each writes its own.
struct JobCase {
  // The action's object name, used to find it with MenuAction.
  const char* menuItem;
  // The title of the shared input dialog, matched both before the files are added and again after
  // the sorting step.
  const char* dialogTitle;
  // The name under which the filled-in input dialog is saved as a screenshot.
  const char* screenshot;
  std::vector<std::string> outputs;  // names of files somewhere under the output folder
  const char* shownInViewer;         // a tab the job opens; "" when none
};

// Built once, on first call, and shared by every use.
const std::vector<JobCase>& JobCases() {
  static const std::vector<JobCase> cases = {
      {"ZLQN:TessarinExtract",
       "Extract Files From PDF Portfolio",
       "extract-dialog",
       {"pdf-test.pdf", "pdf-test2.pdf", "PDF Portfolio Extraction Report.htm", "portfolio.pdf.report.csv",
        "LoadFile.txt"},
       ""},
      {"ZLQN:TessarinConvertToRegular",
       "Convert PDF Portfolios Into Regular PDF",
       "convert-dialog",
       {"Converted To PDF.pdf", "Converted To PDF.pdf.DocPageIndex.txt", "PDF Portfolio Extraction Report.htm"},
       "Converted To PDF.pdf"},
      {"ZLQN:TessarinTIFFandTEXT",
       "Convert Files For Concordance and Summation",
       "tiff-text-dialog",
       {"File_2_pdf-test2_Page_1.tif", "File_2_pdf-test2_Page_1.txt", "SummationLoadFile.dii", "OpticonLoadFile.log",
        "ConversionReport.txt"},
       ""},
  };
  return cases;
}

TEST_F(GuiTest, PortfolioCommandsRunThroughTheirDialogs) {
  const std::string portfolio = Corpus("portfolio/portfolio.pdf");
  // The portfolio is open in the viewer while each job runs.
  ASSERT_TRUE(window_->OpenFile(portfolio));
  for (const JobCase& job : JobCases()) {
    SCOPED_TRACE(job.menuItem);
    // Each job writes to its own new folder, so outputs of one job cannot satisfy the checks of
    // another.
    const std::string out = MakeTempFolder() + "/out";
    fs::create_directories(out);
    QAction* action = MenuAction(*window_, job.menuItem);
    ASSERT_NE(action, nullptr);
    const QString title = job.dialogTitle;
    UserScript user;
    // The input dialog matches Titled(title) twice: first to press "Add Files...", and again after
    // the sorting dialog to fill in the output folder.
    user.Then("add the portfolio", UserScript::Titled(title), [](QWidget* dialog) { Press(dialog, "Add Files..."); })
        .Then("pick it", IsFilePicker,
              [&](QWidget* picker) { PickInFileDialog(picker, {QString::fromStdString(portfolio)}); })
        .Then("use the record menu and headers", UserScript::Titled("Specify Sorting Order"),
              [](QWidget* dialog) {
                ReviewRecords(dialog);
                Screenshot(dialog, "sort-order-dialog");
                Press(dialog, "OK");
              })
        .Then("choose the output and start", UserScript::Titled(title),
              [&](QWidget* dialog) {
                // The output folder field is found by its control id rather than by its label.
                TypeInto(dialog, kOutputFolder, QString::fromStdString(out));
                Tick(dialog, "Extract and process attachments", true);
                Screenshot(dialog, job.screenshot);
                Press(dialog, "OK");
              })
        .Then("show the report", UserScript::Says("from 1 "), [](QWidget* box) { Answer(box, QMessageBox::Yes); })
        .Whenever(UserScript::Titled("Errors and Warnings"),
                  [](QWidget* dialog) {
                    Screenshot(dialog, "errors-dialog");
                    Press(dialog, "OK");
                  })
        // This display may have no program that shows a report.
        .Whenever(UserScript::Says("Cannot open "), [](QWidget* box) { Answer(box, QMessageBox::Ok); });
    std::string undone;
    // No limit is passed here, so Play's own default applies.
    ASSERT_TRUE(user.Play([&] { action->trigger(); }, undone)) << undone;

    const std::vector<std::string> files = FilesUnder(out);
    // Has compares bare names, so an expected file may sit in any subfolder of `out`.
    for (const std::string& expected : job.outputs) EXPECT_TRUE(Has(files, expected)) << expected;
    // The tab check runs only for jobs that name a tab to look for.
    if (*job.shownInViewer) {
      bool shown = false;
      // Accumulates across all tabs, so any tab with exactly this text passes.
      for (int i = 0; i < window_->Tabs()->count(); ++i) shown |= window_->Tabs()->tabText(i) == job.shownInViewer;
      EXPECT_TRUE(shown) << job.shownInViewer;
    }
    // Each job must have finished, leaving no command running, before the next one starts.
    EXPECT_FALSE(window_->CommandRunning());
  }
  // The jobs' cover pages were offered, not opened, until asked for.
  const auto coverTabs = [&] {
    int tabs = 0;
    // The bool from startsWith adds 0 or 1, counting the tabs whose text begins "CoverPage".
    for (int i = 0; i < window_->Tabs()->count(); ++i) tabs += window_->Tabs()->tabText(i).startsWith("CoverPage");
    return tabs;
  };
  EXPECT_EQ(coverTabs(), 0);
  // After the jobs the cover-page action must be enabled, and one trigger opens exactly one cover
  // tab.
  ASSERT_TRUE(window_->CoverPageAction()->isEnabled());
  window_->CoverPageAction()->trigger();
  EXPECT_EQ(coverTabs(), 1);
}

// Two ways a user stops a long extraction once its progress window shows:
// its Cancel, or closing the main window and agreeing to cancel.
struct StopCase {
  // The label shown by SCOPED_TRACE.
  const char* how;
  // Appends to the script the steps that stop the job.
  std::function<void(UserScript&, app::MainWindow&)> stop;
  // Whether the main window is expected to be visible once the job has stopped.
  bool windowStaysOpen;
};

TEST_F(GuiTest, RunningJobStopsBetweenInputsWhenTheUserCancels) {
  // What the progress window showed: the bar's values in turn, the file and
  // the count it showed once it named a file.
  std::vector<int> values;
  QString file;
  QString count;
  const std::vector<StopCase> cases = {
      {"Cancel in the progress window",
       [&](UserScript& user, app::MainWindow&) {
         // The step returns while the job goes on, so a 10 ms timer owned by the progress window
         // does the watching and is deleted along with that window.
         user.Then("watch, then cancel", IsProgressWindow, [&](QWidget* progress) {
           // The job goes on under this step: watch it from its own pumps.
           auto* watch = new QTimer(progress);
           QObject::connect(watch, &QTimer::timeout, progress, [&, progress, watch] {
             auto* bar = progress->findChild<QProgressBar*>();
             // A value is stored only when it differs from the last one stored, so the list is the
             // bar's successive values, which must never decrease.
             if (values.empty() || values.back() != bar->value()) values.push_back(bar->value());
             const QString shown = progress->findChild<QLabel*>("progress-file")->text();
             // Ticks before a file is shown only record bar values; the first tick that sees a
             // file name records it and the count, then cancels.
             if (shown.isEmpty() || !file.isEmpty()) return;
             file = shown;
             count = progress->findChild<QLabel*>("progress-count")->text();
             Screenshot(progress, "progress-window");
             // The timer is stopped before Cancel is pressed, so no further tick reads the closing
             // window.
             watch->stop();
             Press(progress, "Cancel");
           });
           watch->start(10);
         });
       },
       true},
      {"closing the main window",
       [](UserScript& user, app::MainWindow& window) {
         user.Then("close the window", IsProgressWindow,
                   [&window](QWidget*) { QTimer::singleShot(0, &window, [&window] { window.close(); }); })
             .Then("agree to cancel", UserScript::Says("still running"),
                   [](QWidget* box) { Answer(box, QMessageBox::Yes); });
       },
       false},
  };
  // The big portfolio last: the job stops between two inputs.
  const QStringList inputs = {QString::fromStdString(Corpus("portfolio/collection.pdf")),
                              QString::fromStdString(Corpus("portfolio/enc-XI-attachments-base.pdf")),
                              QString::fromStdString(Corpus("portfolio/testPDF_childAttachments.pdf")),
                              QString::fromStdString(Corpus("portfolio/testPDF_deeplyEmbeddedAttachments.pdf"))};
  for (const StopCase& stop : cases) {
    SCOPED_TRACE(stop.how);
    const std::string out = MakeTempFolder() + "/out";
    fs::create_directories(out);
    UserScript user;
    user.Then("add the inputs", UserScript::Titled("Extract Files From PDF Portfolio"),
              [](QWidget* dialog) { Press(dialog, "Add Files..."); })
        .Then("pick them", IsFilePicker, [&](QWidget* picker) { PickInFileDialog(picker, inputs); })
        .Then("start", UserScript::Titled("Extract Files From PDF Portfolio"), [&](QWidget* dialog) {
          TypeInto(dialog, kOutputFolder, QString::fromStdString(out));
          Press(dialog, "OK");
        });
    // The stop steps are appended after "start", and before the final step added below.
    stop.stop(user, *window_);
    // The final step matches any message box at all and answers No.
    user.Then(
        "the end of the job", [](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; },
        [](QWidget* box) { Answer(box, QMessageBox::No); });
    std::string undone;
    ASSERT_TRUE(user.Play([&] { window_->RunMenuItem("ZLQN:TessarinExtract"); }, undone)) << undone;
    ASSERT_FALSE(user.Messages().empty());
    // The last of the script's recorded messages must carry the cancellation text.
    EXPECT_NE(user.Messages().back().find("Processing has been canceled by user."), std::string::npos)
        << user.Messages().back();
    // The last input alone holds 20 PDFs.
    std::size_t pdfs = 0;
    // Counts names ending in ".pdf"; the length test keeps substr from being asked for more
    // characters than the name has.
    for (const std::string& name : FilesUnder(out)) pdfs += name.size() > 4 && name.substr(name.size() - 4) == ".pdf";
    // Fewer than 20 PDFs shows that the job stopped before finishing its last input.
    EXPECT_LT(pdfs, 20u);
    EXPECT_FALSE(window_->CommandRunning());
    // Cancel leaves the main window open, while agreeing to cancel on close lets it close.
    EXPECT_EQ(window_->isVisible(), stop.windowStaysOpen);
  }
  // The values recorded during the Cancel case must be non-decreasing.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
  EXPECT_TRUE(file.endsWith(".pdf")) << file.toStdString();
  // The count label must read like "3 of 4": two whole numbers and nothing else.
  EXPECT_TRUE(QRegularExpression("^[0-9]+ of [0-9]+$").match(count).hasMatch()) << count.toStdString();
}

TEST_F(GuiTest, DuplicatePagesAreReviewedBesideThePageAndDeleted) {
  const std::string folder = MakeTempFolder();
  const std::string scan = folder + "/scan.pdf";
  // Page 3 repeats page 1.
  CommandOutput("qpdf --empty --pages '" + Corpus("portfolio/enc-XI-attachments-base.pdf") +
                "' 1,2,1 -- --remove-page-labels '" + scan + "'");
  const std::string report = folder + "/duplicates.htm";
  ASSERT_TRUE(window_->OpenFile(scan));
  app::DocumentView* view = window_->CurrentView();
  ASSERT_EQ(view->PageCount(), 3);

  // Stays -1 unless the tree item is clicked.
  int pageShownForItem = -1;
  UserScript user;
  user.Then("search with the stored options", UserScript::Titled("Find Duplicate Pages"),
            [](QWidget* dialog) {
              Screenshot(dialog, "find-duplicate-pages-dialog");
              Press(dialog, "OK");
            })
      .Then("look at the duplicate and save a report", UserScript::Titled("Delete Duplicate Pages"),
            [&](QWidget* dialog) {
              auto* tree = dialog->findChild<QTreeWidget*>("control-2170");
              ASSERT_NE(tree, nullptr);
              // Exactly one duplicate is found, named after its one-based page numbers and checked
              // for deletion by default.
              ASSERT_EQ(tree->topLevelItemCount(), 1);
              QTreeWidgetItem* item = tree->topLevelItem(0);
              EXPECT_EQ(item->text(0), "Page 3 (Duplicate of page 1)");
              EXPECT_EQ(item->checkState(0), Qt::Checked);
              // Clicking the item moves the viewer to page index 2, page 3, the duplicate itself.
              QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
              pageShownForItem = view->Page();
              Screenshot(dialog, "delete-duplicate-pages-dialog");
              // Save Report opens the file picker that is handled by the next step.
              Press(dialog, "Save Report...");
            })
      .Then("name the report", IsFilePicker,
            [&](QWidget* picker) { PickInFileDialog(picker, {QString::fromStdString(report)}); })
      .Then("delete the checked page", UserScript::Titled("Delete Duplicate Pages"),
            [](QWidget* dialog) { Press(dialog, "Delete Checked Pages"); })
      .Then("confirm", UserScript::Says("delete 1 page(s)"), [](QWidget* box) { Answer(box, QMessageBox::Yes); })
      // The saved report is opened; this display may have no program for it.
      .Whenever(UserScript::Says("Cannot open "), [](QWidget* box) { Answer(box, QMessageBox::Ok); });
  std::string undone;
  ASSERT_TRUE(user.Play([&] { window_->RunMenuItem("ZLQN:TessarinDeduplicatePages"); }, undone)) << undone;

  EXPECT_EQ(pageShownForItem, 2);
  EXPECT_NE(ReadFile(report).find("Duplicate of page 1"), std::string::npos);
  // After the deletion the open document has two pages, is marked modified, and its tab text ends
  // in " *".
  EXPECT_EQ(view->PageCount(), 2);
  EXPECT_TRUE(view->Modified());
  EXPECT_EQ(window_->Tabs()->tabText(0), "scan.pdf *");
  Screenshot(window_.get(), "document-modified");

  // File > Close asks first: kept open on Cancel, saved in place on Save.
  QAction* close = nullptr;
  // Searches every action in the window by its text; if several match, the last one found is used.
  for (QAction* action : window_->findChildren<QAction*>())
    if (action->text() == "&Close") close = action;
  ASSERT_NE(close, nullptr);
  UserScript closing;
  // Both steps match "unsaved changes", so their order decides that the first Close is cancelled
  // and the second one saves.
  closing.Then("keep it open", UserScript::Says("unsaved changes"),
               [](QWidget* box) {
                 Screenshot(box, "unsaved-changes-question");
                 Answer(box, QMessageBox::Cancel);
               })
      .Then("save it", UserScript::Says("unsaved changes"), [](QWidget* box) { Answer(box, QMessageBox::Save); });
  int tabsAfterCancel = -1;
  ASSERT_TRUE(closing.Play(
      [&] {
        // Both triggers run in one Play; the tab count is taken between them, while the file is
        // still open after Cancel.
        close->trigger();
        tabsAfterCancel = window_->Tabs()->count();
        close->trigger();
      },
      undone, 60))
      << undone;
  EXPECT_EQ(tabsAfterCancel, 1);
  EXPECT_EQ(window_->Tabs()->count(), 0);
  // The && prints the page count only if qpdf --check passes, so "2\n" shows that the saved file
  // is sound and has two pages.
  EXPECT_EQ(CommandOutput("qpdf --check '" + scan + "' >/dev/null && qpdf --show-npages '" + scan + "'"), "2\n");
}

// The custom colour chooser opened and cancelled: the colour chosen before
// stays selected.
TEST_F(GuiTest, CancelledCustomColourKeepsTheWatermarkColour) {
  QString shownAfterCancel;
  // Looks up the colour list afresh each time it is called, by its object name.
  const auto colours = [](QWidget* dialog) { return dialog->findChild<QComboBox*>("control-1364"); };
  UserScript user;
  user.Then("choose red, then a custom colour", UserScript::Titled("Add Filenames and Metadata Properties"),
            [&](QWidget* dialog) {
              QComboBox* list = colours(dialog);
              ASSERT_NE(list, nullptr);
              const int red = list->findText("Red");
              // setCurrentIndex does not emit activated, which Qt emits only for user choices, so
              // activated is emitted by hand to act as the user would.
              list->setCurrentIndex(red);
              emit list->activated(red);
              const int custom = list->findText("Custom...");
              // Choosing Custom... is deferred so that this step returns before the colour chooser
              // opens and runs its own loop.
              QTimer::singleShot(0, list, [list, custom] {
                list->setCurrentIndex(custom);
                emit list->activated(custom);
              });
            })
      .Then("cancel the chooser", [](QWidget* window) { return qobject_cast<QColorDialog*>(window) != nullptr; },
            [](QWidget* chooser) {
              // Rejecting is also deferred, and invoked by name, so that the step returns before
              // the chooser closes.
              QTimer::singleShot(0, chooser, [chooser] { QMetaObject::invokeMethod(chooser, "reject"); });
            })
      // The dialog comes to the front while the chooser's own loop is still
      // unwinding, before the choice is put back: look once it has been.
      .Then("look and leave", UserScript::Titled("Add Filenames and Metadata Properties"), [&](QWidget* dialog) {
        // Polls every 20 ms while the list still shows Custom..., for at most 100 tries, then
        // records whatever the list shows.
        auto* poll = new QTimer(dialog);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog, poll, tries = 0]() mutable {
          if (colours(dialog)->currentText() == "Custom..." && ++tries < 100) return;
          poll->stop();
          shownAfterCancel = colours(dialog)->currentText();
          Screenshot(dialog, "watermark-colour-kept");
          Press(dialog, "Cancel");
        });
        poll->start();
      });
  std::string undone;
  ASSERT_TRUE(user.Play([&] { window_->RunMenuItem("ZLQN:TessarinAddFilenameWatermark"); }, undone, 60)) << undone;
  // Cancelling the chooser must put back the colour chosen before it, Red.
  EXPECT_EQ(shownAfterCancel, "Red");
}

}  // namespace
}  // namespace tessarin::testing
