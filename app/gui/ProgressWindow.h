// The window of the host's document progress monitor: the step's text, the
// file being read, the bar with "n of m" and Cancel. Modal to the
// application, so that nothing else starts while a job runs; Cancel (or
// closing it) only records the request, which the job sees at its next
// cancel check.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;

namespace tessarin::app {

class ProgressWindow : public QDialog {
 public:
  ProgressWindow(QWidget* parent, std::function<void()> onCancel);

  void Show(const std::string& text, int value, int duration);
  // The file the job reads now; shown until the next one.
  void ShowFile(const std::string& path);
  void reject() override;

 private:
  QLabel* text_;
  QLabel* file_;
  QLabel* count_;
  QProgressBar* bar_;
  std::function<void()> onCancel_;
};

}  // namespace tessarin::app
