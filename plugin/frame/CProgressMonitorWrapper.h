// The progress display of the batch tools: a window with a status line, an
// item line, a count line, a bar and a Cancel button. Every operation does
// nothing when there is no window.
#pragma once

#include <cstdint>
#include <string>

namespace tessarin {

class CProgressMonitorWrapper {
 public:
  virtual ~CProgressMonitorWrapper() = default;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The item line (usually the current file's name); lets the window repaint.
  virtual void SetText(const std::string& text) = 0;
  // The status line (the operation's name); lets the window repaint.
  virtual void SetTitle(const std::string& text) = 0;
  // The bar's range becomes 0..duration.
  virtual void SetDuration(std::int32_t duration) = 0;
  // Shows value as the number of documents processed and moves the bar to
  // value + 1; lets the window repaint.
  virtual void SetValue(std::int32_t value) = 0;
  // True once the user cancelled (the window is no longer visible); false
  // when there is no window. Dispatches pending messages first.
  virtual bool IsCanceled() = 0;
};

}  // namespace tessarin
