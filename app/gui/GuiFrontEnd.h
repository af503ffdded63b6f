// The desktop front end: alerts and questions as message boxes, every
// dialog through DialogRenderer, progress as modal windows whose Cancel
// works while the job runs on this same thread (the job's message pumps
// dispatch Qt events), "open" through the desktop.
//
// All calls on the Qt thread. Dialog windows are parented to the active
// modal window, else to the main window given.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "app/services/FrontEnd.h"

class QWidget;

namespace tessarin::app {

class DialogRenderer;
class ProgressWindow;

class GuiFrontEnd : public FrontEnd {
 public:
  GuiFrontEnd();
  ~GuiFrontEnd() override;

  void SetMainWindow(QWidget* window) { mainWindow_ = window; }
  // The viewer: who shows documents and files the host hands to it.
  void SetViewer(std::function<bool(host::PDDoc, const std::string&)> showDocument,
                 std::function<bool(const std::string&)> openFile, std::function<void(host::PDDoc, int)> showPage) {
    showDocument_ = std::move(showDocument);
    openFile_ = std::move(openFile);
    showPage_ = std::move(showPage);
  }
  // A command starts: its progress begins at the start of the bar.
  void CommandStarting();
  // Asks the running job to stop, as its progress window's Cancel does.
  void RequestCancel() { cancel_ = true; }

  void Alert(const std::string& message) override;
  bool Confirm(const std::string& question) override;
  int RunModal(host::Dialog& dialog) override;
  void ModelessChanged(host::Dialog& dialog, bool visible) override;
  void Progress(const std::string& text, int value, int duration) override;
  void ProgressEnd() override;
  void Reading(const std::string& file) override;
  bool CancelRequested() override { return cancel_; }
  void ClearCancel() override { cancel_ = false; }
  int PumpMessages(host::MessageKind kind, int max) override;
  std::optional<bool> Open(const std::string& target) override;
  void CannotOpen(const std::string& target, const std::string& reason) override;
  bool ShowDocument(host::PDDoc doc, const std::string& title) override;
  bool OpenInViewer(const std::string& path) override;
  void PageChosen(host::PDDoc doc, int page) override;
  void Busy(bool on) override;

 private:
  QWidget* Parent() const;

  QPointer<QWidget> mainWindow_;
  std::function<bool(host::PDDoc, const std::string&)> showDocument_;
  std::function<bool(const std::string&)> openFile_;
  std::function<void(host::PDDoc, int)> showPage_;
  std::map<host::Dialog*, QPointer<DialogRenderer>> modeless_;
  QPointer<ProgressWindow> progress_;
  bool cancel_ = false;
  bool busy_ = false;
};

}  // namespace tessarin::app
