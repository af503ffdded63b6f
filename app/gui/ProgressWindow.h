// The window of the host's document progress monitor: the step's text, a
// bar and Cancel. Modal to the application, so that nothing else starts
// while a job runs; Cancel (or closing it) only records the request, which
// the job sees at its next cancel check.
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
  void reject() override;

 private:
  QLabel* text_;
  QProgressBar* bar_;
  std::function<void()> onCancel_;
};

}  // namespace tessarin::app
