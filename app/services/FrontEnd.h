// How the host meets its user: alerts, questions, dialogs and progress. The
// command line is one front end; a desktop one renders the same dialogs.
#pragma once

#include <optional>
#include <string>

#include "host/CosTable.h"
#include "host/Dialog.h"
#include "host/WinTable.h"

namespace tessarin::app {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void Alert(const std::string& message) = 0;
  virtual bool Confirm(const std::string& question) = 0;
  // Runs a modal dialog to its end; answers host::kIdOK or host::kIdCancel.
  virtual int RunModal(host::Dialog& dialog) = 0;
  // A modeless dialog was shown, hidden or changed.
  virtual void ModelessChanged(host::Dialog& dialog, bool visible) = 0;
  // Progress of a long document operation: text, value out of duration.
  virtual void Progress(const std::string& text, int value, int duration) = 0;
  virtual void ProgressEnd() = 0;
  // A document is being read from file (a job's current input).
  virtual void Reading(const std::string& /*file*/) {}
  // The user asked to cancel (Ctrl-C on a terminal).
  virtual bool CancelRequested() = 0;
  virtual void ClearCancel() = 0;

  // Dispatches at most max queued window events of that kind while a command
  // works; answers how many it dispatched. A terminal has none.
  virtual int PumpMessages(host::MessageKind /*kind*/, int /*max*/) { return 0; }
  // The desktop's "open" of an existing file or folder; nullopt leaves it to
  // the host's opener program.
  virtual std::optional<bool> Open(const std::string& /*target*/) { return std::nullopt; }
  // The "open" of target failed, for reason: a window tells its user, who
  // may see no console.
  virtual void CannotOpen(const std::string& /*target*/, const std::string& /*reason*/) {}
  // A document the host hands to its viewer: true when the front end now
  // owns it and shows it, false when there is no viewer to show it in.
  virtual bool ShowDocument(host::PDDoc /*doc*/, const std::string& /*title*/) { return false; }
  // A file the host shows in its viewer: false when the front end has no
  // viewer (the desktop's "open" shows it then).
  virtual bool OpenInViewer(const std::string& /*path*/) { return false; }
  // The host's viewer was asked to show page (from 0) of doc.
  virtual void PageChosen(host::PDDoc /*doc*/, int /*page*/) {}
  // The busy cursor, on or off.
  virtual void Busy(bool /*on*/) {}
};

}  // namespace tessarin::app
