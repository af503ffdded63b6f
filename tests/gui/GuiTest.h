// Driving the real desktop window as a user does: the host with the plug-in
// loaded, its main window, and a script of what the user does in each modal
// window as it comes up (ticking, typing, pressing buttons).
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/GuiFrontEnd.h"
#include "app/gui/MainWindow.h"
#include "app/services/Host.h"

class QWidget;

namespace tessarin::testing {

bool GuiDisplayAvailable();

// Steps, each run on the modal window in front when it matches, in order.
// A step must not block: Press and Answer click from the event loop, so
// that the button may open the next modal window.
class UserScript {
 public:
  using Match = std::function<bool(QWidget*)>;
  using Act = std::function<void(QWidget*)>;

  UserScript& Then(std::string what, Match match, Act act);
  // A window that may come up at any point, or not at all.
  UserScript& Whenever(Match match, Act act);
  // A window whose title contains text.
  static Match Titled(const QString& text);
  // A message box whose text contains text.
  static Match Says(const QString& text);

  // Runs action (which returns once the user is done) while the steps are
  // played. False, with what was left undone, when a step's window did not
  // come within the time given; the windows still open are then closed.
  bool Play(const std::function<void()>& action, std::string& undone, int seconds = 120);
  // The texts of every message box seen.
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  struct Step {
    std::string what;
    Match match;
    Act act;
  };
  std::deque<Step> steps_;
  std::vector<Step> whenever_;
  std::vector<std::string> messages_;
};

// What a user does in windows.
void Tick(QWidget* window, const QString& caption, bool checked);
void Press(QWidget* window, const QString& caption);
void TypeInto(QWidget* window, int controlId, const QString& text);
// Picks files or a folder in an open file dialog and accepts it.
void PickInFileDialog(QWidget* window, const QStringList& paths);
// Presses the message box's button of that role (QMessageBox::Yes...).
void Answer(QWidget* messageBox, int button);
// Saves a picture of the window, and of a popup open over it, as name.png:
// in docs/screenshots when $TESSARIN_UPDATE_SCREENSHOTS is set, else in the
// build folder.
void Screenshot(QWidget* window, const QString& name, QWidget* popup = nullptr);

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<app::GuiFrontEnd> frontEnd_;
  std::unique_ptr<app::Host> host_;
  std::unique_ptr<app::MainWindow> window_;
};

}  // namespace tessarin::testing
