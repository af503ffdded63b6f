/*
 * Drives the modeless progress dialog through the host's Win table. Every public call first asks
 * LiveWindow, so once the host has destroyed the window each call does nothing and IsCanceled
 * answers false. Text and value updates refresh the window and then pump queued messages, so the
 * dialog repaints and Cancel is noticed during long work. Create must run before the other calls
 * have any effect.
 */
#include "plugin/frame/CCustomMonitor.h"

#include "host/Tables.h"

namespace tessarin {
namespace {

// Bounds the number of messages handled in one pump, so a busy queue cannot hold the caller
// indefinitely.
constexpr int kPumpLimit = 2000;

void Pump(host::WinTable& win) { win.PumpMessages(host::MessageKind::Any, kPumpLimit); }

}  // namespace

CCustomMonitor::~CCustomMonitor() { Destroy(); }

host::WinTable* CCustomMonitor::LiveWindow() const {
  host::WinTable* win = host::Tables().win;
  // The host's ModelessExists is asked each time because the window can be destroyed while dialog_
  // is still held.
  if (!dialog_ || !win || !win->ModelessExists(*dialog_)) return nullptr;
  return win;
}

void CCustomMonitor::Refresh() {
  if (host::WinTable* win = LiveWindow()) win->RefreshModeless(*dialog_);
}

void CCustomMonitor::Create() {
  // Destroying first means a second Create never leaves an earlier window behind.
  Destroy();
  host::WinTable* win = host::Tables().win;
  if (!win) return;
  dialog_ = std::make_unique<CDlgProgressMonitor>();
  win->CreateModeless(*dialog_);
  // When creation fails, dialog_ is dropped, so LiveWindow answers nullptr from then on.
  if (!win->ModelessExists(*dialog_)) {
    dialog_.reset();
    return;
  }
  dialog_->Reset();
  win->RefreshModeless(*dialog_);
  Pump(*win);
  // Pumping can let the host destroy the window, so it is checked again before being shown hidden.
  if (!LiveWindow()) return;
  win->ShowModeless(*dialog_, false);
}

void CCustomMonitor::Destroy() {
  if (host::WinTable* win = LiveWindow()) win->DestroyModeless(*dialog_);
  // dialog_ is dropped even when its window is already gone.
  dialog_.reset();
}

void CCustomMonitor::Show() {
  if (host::WinTable* win = LiveWindow()) win->ShowModeless(*dialog_, true);
}

void CCustomMonitor::Hide() {
  if (host::WinTable* win = LiveWindow()) win->ShowModeless(*dialog_, false);
}

void CCustomMonitor::SetText(const std::string& text) {
  host::WinTable* win = LiveWindow();
  if (!win) return;
  dialog_->SetItem(text);
  win->RefreshModeless(*dialog_);
  Pump(*win);
}

void CCustomMonitor::SetTitle(const std::string& text) {
  host::WinTable* win = LiveWindow();
  if (!win) return;
  dialog_->SetStatus(text);
  win->RefreshModeless(*dialog_);
  Pump(*win);
}

void CCustomMonitor::SetDuration(std::int32_t duration) {
  if (!LiveWindow()) return;
  dialog_->SetRangeMaximum(duration);
  Refresh();
}

void CCustomMonitor::SetValue(std::int32_t value) {
  host::WinTable* win = LiveWindow();
  if (!win) return;
  dialog_->SetProcessedCount(value);
  win->RefreshModeless(*dialog_);
  Pump(*win);
  // The bar runs one step ahead of the count: value 0 shows "processed: 0" with the bar at 1.
  dialog_->SetBarPosition(value + 1);
  Refresh();
}

bool CCustomMonitor::IsCanceled() {
  host::WinTable* win = LiveWindow();
  if (!win) return false;
  Pump(*win);
  // A pump can destroy the window. A destroyed window counts as not canceled, while a hidden one
  // counts as canceled.
  if (!LiveWindow()) return false;
  return !win->ModelessVisible(*dialog_);
}

}  // namespace tessarin
