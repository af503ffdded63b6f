/*
 * Advances the host's document progress monitor by one step of a long operation: it sets the
 * monitor's value, then asks the optional cancel check, then dispatches a bounded number of queued
 * paint and mouse messages. A cancel answer never returns; RaiseCanceledByUser throws a
 * host::HostError instead.
 */
#include "plugin/frame/StepHostProgress.h"

#include "host/Tables.h"

namespace tessarin {
namespace {

constexpr int kStepPumpLimit = 11;
const char* const kCanceledText = "Processing has been canceled by user.";

}  // namespace

// The cancel must unwind the operation even without a core table to raise it.
void RaiseCanceledByUser() {
  // Stays 0 when there is no core table, and the exception is still thrown with that code.
  int code = 0;
  if (host::CoreTable* core = host::Tables().core) {
    code = core->RegisterErrorString(1, kCanceledText);
    core->RaiseError(code);
  }
  throw host::HostError(code, kCanceledText);
}

void StepHostProgress(const host::ProgressMonitor* monitor, std::int32_t value, void* clientData,
                      const host::CancelCheck* cancelCheck, void* cancelClientData) {
  if (!monitor) return;
  if (monitor->setCurrValue) monitor->setCurrValue(value, clientData);
  if (cancelCheck && *cancelCheck && (*cancelCheck)(cancelClientData)) RaiseCanceledByUser();
  host::WinTable* win = host::Tables().win;
  if (!win) return;
  win->PumpMessages(host::MessageKind::Paint, kStepPumpLimit);
  win->PumpMessages(host::MessageKind::Mouse, kStepPumpLimit);
}

}  // namespace tessarin
