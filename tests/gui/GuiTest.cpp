#include "tests/gui/GuiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

namespace tessarin::testing {

UserScript& UserScript::Then(std::string what, Match match, Act act) {
  steps_.push_back({std::move(what), std::move(match), std::move(act)});
  return *this;
}

UserScript& UserScript::Whenever(Match match, Act act) {
  whenever_.push_back({"", std::move(match), std::move(act)});
  return *this;
}

UserScript::Match UserScript::Titled(const QString& text) {
  return [text](QWidget* window) { return window->windowTitle().contains(text); };
}

UserScript::Match UserScript::Says(const QString& text) {
  return [text](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    return box && box->text().contains(text);
  };
}

bool UserScript::Play(const std::function<void()>& action, std::string& undone, int seconds) {
  QElapsedTimer clock;
  clock.start();
  // A step acts once on each time a window comes to the front: the dialog
  // seen again after its file picker closed is a new turn, and so is a new
  // window that happens to reuse a closed one's address.
  QPointer<QWidget> front;
  bool acted = false;
  bool timedOut = false;
  QTimer timer;
  timer.setInterval(30);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible()) modal = nullptr;
    if (modal != front) {
      front = modal;
      acted = false;
    }
    if (clock.elapsed() > seconds * 1000) {
      if (!timedOut && modal) undone = "stuck at \"" + modal->windowTitle().toStdString() + "\": ";
      timedOut = true;
      if (modal) QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
      return;
    }
    if (!modal || acted) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) messages_.push_back(box->text().toStdString());
    acted = true;
    if (steps_.empty() || !steps_.front().match(modal)) {
      for (const Step& step : whenever_)
        if (step.match(modal)) return step.act(modal);
      return;
    }
    Act act = std::move(steps_.front().act);
    steps_.pop_front();
    act(modal);
  });
  timer.start();
  action();
  timer.stop();
  for (const Step& step : steps_) undone += step.what + "; ";
  for (const std::string& message : messages_) undone += "[message: " + message + "] ";
  return !timedOut && steps_.empty();
}

namespace {

template <typename Widget>
Widget* FindByText(QWidget* window, const QString& caption) {
  for (Widget* widget : window->findChildren<Widget*>())
    if (widget->text().remove('&').trimmed() == caption && widget->isVisible()) return widget;
  return nullptr;
}

}  // namespace

void Tick(QWidget* window, const QString& caption, bool checked) {
  QCheckBox* box = FindByText<QCheckBox>(window, caption);
  ASSERT_NE(box, nullptr) << caption.toStdString();
  if (box->isChecked() != checked) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_EQ(box->isChecked(), checked) << caption.toStdString();
}

void Press(QWidget* window, const QString& caption) {
  QAbstractButton* button = FindByText<QAbstractButton>(window, caption);
  ASSERT_NE(button, nullptr) << caption.toStdString();
  // The dialog may still be taking in what the last window gave it.
  ASSERT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 10000)) << caption.toStdString();
  // From the event loop: the button may open a modal window of its own.
  QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

void TypeInto(QWidget* window, int controlId, const QString& text) {
  auto* edit = window->findChild<QLineEdit*>(QString("control-%1").arg(controlId));
  ASSERT_NE(edit, nullptr) << controlId;
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void PickInFileDialog(QWidget* window, const QStringList& paths) {
  auto* picker = qobject_cast<QFileDialog*>(window);
  ASSERT_NE(picker, nullptr);
  auto* name = picker->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  // Whole paths typed, as a user may, and accepted at once: the folder's
  // listing, still loading, would otherwise replace the text with its own
  // selection.
  QStringList quoted;
  for (const QString& path : paths) quoted << "\"" + path + "\"";
  name->setText(paths.size() == 1 ? paths.front() : quoted.join(' '));
  QMetaObject::invokeMethod(picker, "accept", Qt::DirectConnection);
}

void Answer(QWidget* messageBox, int button) {
  auto* box = qobject_cast<QMessageBox*>(messageBox);
  ASSERT_NE(box, nullptr);
  QAbstractButton* pressed = box->button(static_cast<QMessageBox::StandardButton>(button));
  ASSERT_NE(pressed, nullptr);
  QTimer::singleShot(0, pressed, [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
}

void Screenshot(QWidget* window, const QString& name, QWidget* popup) {
  // The pictures show this run's temporary folders and date: the README's
  // copies change only when asked for.
  const char* update = std::getenv("TESSARIN_UPDATE_SCREENSHOTS");
  const QString folder = update && *update ? TESSARIN_SCREENSHOTS : TESSARIN_BUILD_SCREENSHOTS;
  QDir().mkpath(folder);
  QPixmap shot = window->grab();
  if (popup) {
    // A popup is a window of its own: drawn where it stands over this one.
    QPainter painter(&shot);
    painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  EXPECT_TRUE(shot.save(folder + "/" + name + ".png")) << name.toStdString();
}

void GuiTest::SetUp() {
  if (!GuiDisplayAvailable()) GTEST_SKIP() << "no display server could be started";
  frontEnd_ = std::make_unique<app::GuiFrontEnd>();
  host_ = std::make_unique<app::Host>(*frontEnd_);
  std::string error;
  ASSERT_TRUE(host_->LoadPlugIn(TESSARIN_MODULE, error)) << error;
  window_ = std::make_unique<app::MainWindow>(*host_, *frontEnd_);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

void GuiTest::TearDown() {
  window_.reset();
  if (host_) host_->UnloadPlugIn();
  host_.reset();
  frontEnd_.reset();
}

}  // namespace tessarin::testing
