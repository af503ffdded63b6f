#include "app/gui/GuiFrontEnd.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <cstdlib>

#include "app/gui/DialogRenderer.h"
#include "app/gui/ProgressWindow.h"

namespace tessarin::app {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

GuiFrontEnd::GuiFrontEnd() = default;

GuiFrontEnd::~GuiFrontEnd() {
  for (auto& [dialog, renderer] : modeless_) delete renderer.data();
  delete progress_.data();
}

QWidget* GuiFrontEnd::Parent() const {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  return mainWindow_;
}

void GuiFrontEnd::Alert(const std::string& message) {
  QMessageBox::information(Parent(), QApplication::applicationDisplayName(), Q(message));
}

bool GuiFrontEnd::Confirm(const std::string& question) {
  return QMessageBox::question(Parent(), QApplication::applicationDisplayName(), Q(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int GuiFrontEnd::RunModal(host::Dialog& dialog) {
  DialogRenderer renderer(dialog, Parent());
  return renderer.RunModal();
}

// The plug-in's progress monitor: shown while visible, its Cancel asks the
// job to stop (the host then reports the window hidden).
void GuiFrontEnd::ModelessChanged(host::Dialog& dialog, bool visible) {
  auto it = modeless_.find(&dialog);
  if (!visible) {
    if (it == modeless_.end()) return;
    if (DialogRenderer* renderer = it->second) {
      renderer->Detach();
      renderer->hide();
      renderer->deleteLater();
    }
    modeless_.erase(it);
    return;
  }
  if (it == modeless_.end() || !it->second) {
    auto* renderer = new DialogRenderer(dialog, Parent());
    renderer->setWindowModality(Qt::ApplicationModal);
    renderer->SetCancelHandler([this] { cancel_ = true; });
    it = modeless_.insert_or_assign(&dialog, renderer).first;
  }
  it->second->Refresh();
  if (!it->second->isVisible() && !cancel_) it->second->show();
}

void GuiFrontEnd::Progress(const std::string& text, int value, int duration) {
  if (!progress_) progress_ = new ProgressWindow(Parent(), [this] { cancel_ = true; });
  progress_->Show(text, value, duration);
  PumpMessages(host::MessageKind::Any, 0);
}

void GuiFrontEnd::CommandStarting() {
  if (progress_) progress_->Restart();
}

void GuiFrontEnd::ProgressEnd() {
  if (!progress_) return;
  progress_->ShowFile("");
  progress_->hide();
}

// Reading a large file is a long step without progress calls: the window is
// redrawn as it starts, so that it names the file and does not look hung.
void GuiFrontEnd::Reading(const std::string& file) {
  if (!progress_ || !progress_->isVisible()) return;
  progress_->ShowFile(file);
  PumpMessages(host::MessageKind::Paint, 0);
}

// Qt dispatches what is queued and does not count it: the bound is Qt's.
int GuiFrontEnd::PumpMessages(host::MessageKind kind, int) {
  QApplication::processEvents(kind == host::MessageKind::Paint ? QEventLoop::ExcludeUserInputEvents
                                                               : QEventLoop::AllEvents);
  return 0;
}

std::optional<bool> GuiFrontEnd::Open(const std::string& target) {
  // An opener program named for this session (tests) is the host's to run.
  if (const char* opener = std::getenv("TESSARIN_OPENER"); opener && *opener) return std::nullopt;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(target)));
}

void GuiFrontEnd::CannotOpen(const std::string& target, const std::string& reason) {
  QMessageBox::warning(Parent(), QApplication::applicationDisplayName(),
                       Q("Cannot open " + target + ": " + reason + "."));
}

bool GuiFrontEnd::ShowDocument(host::PDDoc doc, const std::string& title) {
  return showDocument_ && showDocument_(doc, title);
}

bool GuiFrontEnd::OpenInViewer(const std::string& path) { return openFile_ && openFile_(path); }

// Commands turn it on and off in any count: one override at most.
void GuiFrontEnd::Busy(bool on) {
  if (on == busy_) return;
  busy_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void GuiFrontEnd::PageChosen(host::PDDoc doc, int page) {
  if (showPage_) showPage_(doc, page);
}

}  // namespace tessarin::app
