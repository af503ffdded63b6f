// How the host meets its user: alerts, questions, dialogs and progress. The
// command line is one front end; a desktop one renders the same dialogs.
#pragma once

#include <string>

#include "host/Dialog.h"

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
  // The user asked to cancel (Ctrl-C on a terminal).
  virtual bool CancelRequested() = 0;
  virtual void ClearCancel() = 0;
};

}  // namespace tessarin::app
