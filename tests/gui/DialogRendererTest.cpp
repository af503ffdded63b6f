// The desktop renderer of any dialog: one widget a control kind, changes
// reported back to the dialog, and the dialog's own enabling and refusal.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/gui/DialogRenderer.h"
#include "tests/gui/GuiTest.h"

namespace tessarin::testing {
namespace {

// Control ids start at 10, so kName through kCount are 11 to 16.
enum : int { kHeading = 10, kName, kUseName, kChoice, kTree, kFrom, kGrid, kCount };

// Dialog made only of declared controls. Its handlers hold the enabling and refusal rules the
// renderer must leave to it.
class SampleDialog : public host::Dialog {
 public:
  // Two labels share id 0, so the renderer can tell them apart only by order; the test reads both
  // back by object name.
  SampleDialog() : host::Dialog(9001, "Sample", 300, 200) {
    AddControl(0, host::ControlKind::Label, "First note");
    AddControl(kHeading, host::ControlKind::Label, "Heading");
    AddControl(0, host::ControlKind::Label, "Second note");
    AddControl(kName, host::ControlKind::Edit).label = "Name";
    AddControl(kCount, host::ControlKind::Edit, "100").label = "Count";
    // A three-digit number width, checked against the rendered field's width further down.
    Item(kCount).numberWidth = 3;
    AddControl(kUseName, host::ControlKind::CheckBox, "Use a name");
    AddControl(kChoice, host::ControlKind::ComboBox).items = {"one", "two"};
    host::Control& tree = AddControl(kTree, host::ControlKind::TreeView);
    tree.items = {"parent", "child"};
    // Depths put "child" under "parent", so the tree shows one top-level item with one child.
    tree.itemDepth = {0, 1};
    tree.itemChecked = {true, false};
    AddControl(kFrom, host::ControlKind::DateTime).label = "From";
    host::Control& grid = AddControl(kGrid, host::ControlKind::List);
    // Tabs split columns: the control text gives the headers and each item gives one row.
    grid.text = "Column A\tColumn B";
    grid.items = {"1\t2", "3\t4"};
    AddControl(host::kIdOK, host::ControlKind::Button, "OK");
    AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
  }
  // Runs before the user sees anything: the box is ticked, the second choice is picked, the date
  // is set and OK stays disabled until a name is typed.
  void OnInitDialog() override {
    Check(kUseName, true);
    Select(kChoice, 1);
    SetText(kFrom, "2024-02-29 10:30:00");
    Enable(host::kIdOK, false);
  }
  // Records the id of each reported change, then works out enabling again. The name field is
  // enabled only while the box is ticked, and OK only while the name is not empty.
  void OnCommand(int id) override {
    commands.push_back(id);
    Enable(kName, IsChecked(kUseName));
    Enable(host::kIdOK, !Text(kName).empty());
  }
  // Returning false for "bad" keeps the dialog open and shows a message through its site.
  bool OnOK() override {
    if (Text(kName) != "bad") return true;
    Site()->Message("Not that name.");
    return false;
  }
  std::vector<int> commands;
};

// Finds a rendered widget by the object name the renderer gives it, "control-" followed by the id.
template <typename Widget>
Widget* Control(QWidget* dialog, int id) {
  return dialog->findChild<Widget*>(QString("control-%1").arg(id));
}

TEST_F(GuiTest, RendererShowsEveryKindAndLeavesBehaviourToTheDialog) {
  SampleDialog dialog;
  int result = -1;
  UserScript user;
  user.Then("look, type a refused name", UserScript::Titled("Sample"),
            [&](QWidget* window) {
              EXPECT_EQ(Control<QLabel>(window, kHeading)->text(), "Heading");
              QStringList notes;
              for (QLabel* label : window->findChildren<QLabel*>("control-0")) notes << label->text();
              EXPECT_EQ(notes, QStringList({"First note", "Second note"}));
              EXPECT_TRUE(Control<QCheckBox>(window, kUseName)->isChecked());
              EXPECT_EQ(Control<QComboBox>(window, kChoice)->currentText(), "two");
              auto* tree = Control<QTreeWidget>(window, kTree);
              ASSERT_EQ(tree->topLevelItemCount(), 1);
              ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
              EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
              EXPECT_EQ(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
              // The text set in OnInitDialog must arrive as 29 February 2024, 10:30.
              EXPECT_EQ(Control<QDateTimeEdit>(window, kFrom)->dateTime(),
                        QDateTime(QDate(2024, 2, 29), QTime(10, 30)));
              auto* grid = Control<QTableWidget>(window, kGrid);
              ASSERT_EQ(grid->columnCount(), 2);
              EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Column B");
              // Row 1, column 0 comes from "3\t4".
              EXPECT_EQ(grid->item(1, 0)->text(), "3");
              auto* ok = Control<QPushButton>(window, host::kIdOK);
              EXPECT_FALSE(ok->isEnabled());
              // A number field as wide as its range, no wider.
              auto* count = Control<QLineEdit>(window, kCount);
              // The count field fits "100" yet stays under half the name field's width.
              EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance("100"));
              EXPECT_LT(count->width(), Control<QLineEdit>(window, kName)->width() / 2);

              // The dialog's rules follow every change the user makes.
              Tick(window, "Use a name", false);
              EXPECT_FALSE(Control<QLineEdit>(window, kName)->isEnabled());
              Tick(window, "Use a name", true);
              EXPECT_TRUE(Control<QLineEdit>(window, kName)->isEnabled());
              TypeInto(window, kName, "bad");
              EXPECT_TRUE(ok->isEnabled());
              tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
              // A check made in the widget must be written back into the dialog's itemChecked.
              EXPECT_TRUE(dialog.Item(kTree).itemChecked[1]);
              Press(window, "OK");
            })
      .Then("hear why", UserScript::Says("Not that name."), [](QWidget* box) { Answer(box, QMessageBox::Ok); })
      .Then("type another and confirm", UserScript::Titled("Sample"), [](QWidget* window) {
        TypeInto(window, kName, "good");
        Press(window, "OK");
      });
  std::string undone;
  ASSERT_TRUE(user.Play(
      [&] {
        app::DialogRenderer renderer(dialog, window_.get());
        result = renderer.RunModal();
      },
      undone, 30))
      << undone;
  EXPECT_EQ(result, host::kIdOK);
  EXPECT_EQ(dialog.Text(kName), "good");
  // Ticking the box twice reports kUseName twice; the one tree check reports kTree once.
  EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), kUseName), 2);
  EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), kTree), 1);
  // Once the renderer is gone, the dialog has no site left.
  EXPECT_EQ(dialog.Site(), nullptr);
}

// A modeless progress dialog as a batch tool drives it: shown, refreshed
// and pumped between items until the user cancels.
TEST_F(GuiTest, ModelessProgressWindowCancelsTheLoopThatPumpsIt) {
  host::Dialog progress(2040, "Processing Files", 335, 104);
  progress.AddControl(1110, host::ControlKind::Label);
  progress.AddControl(4016, host::ControlKind::ProgressBar).rangeMax = 1000;
  progress.AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
  int shownValue = -1;
  UserScript user;
  user.Then("cancel", UserScript::Titled("Processing Files"), [&](QWidget* window) {
    shownValue = Control<QProgressBar>(window, 4016)->value();
    Press(window, "Cancel");
  });
  int item = 0;
  std::string undone;
  ASSERT_TRUE(user.Play(
      [&] {
        // The loop ends as soon as the front end reports a cancel. Pumping messages each pass is
        // what lets the Cancel click be handled.
        for (; item < 1000 && !frontEnd_->CancelRequested(); ++item) {
          progress.SetText(1110, "item " + std::to_string(item));
          progress.Item(4016).position = item;
          // Shown once there is progress to show.
          if (item > 0) frontEnd_->ModelessChanged(progress, true);
          frontEnd_->PumpMessages(host::MessageKind::Any, 2000);
          QTest::qSleep(5);
        }
        // The window is taken down when the loop ends, whether it was cancelled or finished.
        frontEnd_->ModelessChanged(progress, false);
      },
      undone, 30))
      << undone;
  EXPECT_LT(item, 1000);
  EXPECT_GT(shownValue, 0);
  EXPECT_LE(shownValue, item);
  // The cancel request stays set until it is cleared.
  frontEnd_->ClearCancel();
  EXPECT_FALSE(frontEnd_->CancelRequested());
}

}  // namespace
}  // namespace tessarin::testing
