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

  // A job's operations may end and begin again (the window hidden in
  // between): the bar goes on from where it stood until Restart, as a new
  // command starts.
  void Show(const std::string& text, int value, int duration);
  void Restart();
  // The file the job reads now; shown until the next one.
  void ShowFile(const std::string& path);
  void reject() override;

 private:
  QLabel* text_;
  QLabel* file_;
  QLabel* count_;
  QProgressBar* bar_;
  std::function<void()> onCancel_;
  static constexpr int kBarSteps = 1000;
  double done_ = 0;    // of the whole bar
  int itemCount_ = 0;  // the command's first count; 0: none yet
  int item_ = 0;       // the item at hand, counted from 1
};

}  // namespace tessarin::app
