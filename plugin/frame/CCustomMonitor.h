// The progress display of the batch tools on the host's modeless dialogs
// (host::Tables().win). Pumps dispatch at most 2000 queued messages.
#pragma once

#include <memory>

#include "plugin/frame/CDlgProgressMonitor.h"
#include "plugin/frame/CProgressMonitorWrapper.h"

namespace host {
class WinTable;
}

namespace tessarin {

class CCustomMonitor : public CProgressMonitorWrapper {
 public:
  CCustomMonitor() = default;
  // Destroys the window if it still exists.
  ~CCustomMonitor() override;
  CCustomMonitor(const CCustomMonitor&) = delete;
  CCustomMonitor& operator=(const CCustomMonitor&) = delete;

  // Destroys any previous window and creates a new one, hidden: the caller
  // calls Show. Without the "Win" table, or when the host cannot create the
  // window, the monitor stays without one.
  void Create();
  void Destroy();
  // The dialog while the monitor has one (its window may be gone).
  CDlgProgressMonitor* Dialog() const { return dialog_.get(); }

  void Show() override;
  void Hide() override;
  void SetText(const std::string& text) override;
  void SetTitle(const std::string& text) override;
  void SetDuration(std::int32_t duration) override;
  void SetValue(std::int32_t value) override;
  bool IsCanceled() override;

 private:
  // The "Win" table while the window exists, otherwise nullptr.
  host::WinTable* LiveWindow() const;
  void Refresh();

  std::unique_ptr<CDlgProgressMonitor> dialog_;
};

}  // namespace tessarin
