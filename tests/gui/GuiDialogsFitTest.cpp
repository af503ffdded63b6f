// Every command's dialog on a small screen (the display is 1280x800): the
// window lies within the screen's free room and its OK and Cancel can be
// pressed without moving it.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "tests/gui/GuiTest.h"

namespace tessarin::testing {
namespace {

std::string Corpus(const std::string& file) { return std::string(TESSARIN_CORPUS) + "/" + file; }

// The commands of the Extensions menu, which each open a dialog first.
std::vector<QAction*> Commands(app::MainWindow& window) {
  // Gathers the actions of the submenus named "ZLQN:TessarinMenuRoot" under the Extensions menu,
  // leaving out separators and entries that open a further submenu.
  std::vector<QAction*> commands;
  for (QMenu* menu : window.ExtensionsMenu()->findChildren<QMenu*>()) {
    if (menu->objectName() != "ZLQN:TessarinMenuRoot") continue;
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && !action->menu()) commands.push_back(action);
  }
  return commands;
}

// Maps the widget's top-left corner to screen coordinates and checks that its whole rectangle lies
// inside area.
bool Within(const QRect& area, QWidget* widget) {
  return area.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

TEST_F(GuiTest, EveryCommandsDialogFitsTheScreenWithItsButtons) {
  // Pages enough for "Find and Delete Duplicate Pages...".
  ASSERT_TRUE(window_->OpenFile(Corpus("portfolio/enc-XI-attachments-base.pdf")));
  const std::vector<QAction*> commands = Commands(*window_);
  ASSERT_GE(commands.size(), 13u);
  // The command list must not change while looping, so it is read once before any dialog opens.
  for (QAction* command : commands) {
    const QString name = command->objectName();
    SCOPED_TRACE(name.toStdString());
    bool seen = false;
    UserScript user;
    // The first modal window that is not a message box counts as the command's dialog.
    user.Then(
            "the command's dialog", [](QWidget* window) { return !qobject_cast<QMessageBox*>(window); },
            [&](QWidget* dialog) {
              seen = true;
              // The available geometry leaves out the room taken by desktop panels.
              const QRect area = dialog->screen()->availableGeometry();
              EXPECT_LE(area.width(), 1280);
              EXPECT_TRUE(area.contains(dialog->frameGeometry()))
                  << dialog->windowTitle().toStdString() << " " << dialog->frameGeometry().width() << "x"
                  << dialog->frameGeometry().height();
              int buttons = 0;
              for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                // Strips the mnemonic marker, so "&OK" compares equal to "OK".
                const QString text = button->text().remove('&');
                if (!button->isVisible() || (text != "OK" && text != "Cancel" && text != "Close")) continue;
                ++buttons;
                EXPECT_TRUE(Within(area, button)) << text.toStdString();
              }
              // Each dialog needs at least one visible OK, Cancel or Close button.
              EXPECT_GE(buttons, 1) << dialog->windowTitle().toStdString();
              // Every field in sight, none behind a scroll bar.
              for (QScrollArea* body : dialog->findChildren<QScrollArea*>()) {
                EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << dialog->windowTitle().toStdString();
                EXPECT_FALSE(body->horizontalScrollBar()->isVisible()) << dialog->windowTitle().toStdString();
              }
              // Uses only the text after the first colon of the action's object name, lowercased,
              // so "a:Find" becomes "dialog-find".
              Screenshot(dialog, "dialog-" + name.section(':', 1).toLower());
              // The dialog is rejected from the event loop so that this step returns without
              // blocking.
              QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "reject"); });
            })
        .Whenever([](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; },
                  [](QWidget* box) { QTimer::singleShot(0, box, [box] { QMetaObject::invokeMethod(box, "reject"); }); });
    std::string undone;
    // Play stops after 60 seconds, and any message box that comes up is rejected.
    EXPECT_TRUE(user.Play([&] { command->trigger(); }, undone, 60)) << undone;
    EXPECT_TRUE(seen);
    // Once the dialog is cancelled, the command must have finished.
    EXPECT_FALSE(window_->CommandRunning());
  }
}

}  // namespace
}  // namespace tessarin::testing
