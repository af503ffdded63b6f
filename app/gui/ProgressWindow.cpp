#include "app/gui/ProgressWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarin::app {

ProgressWindow::ProgressWindow(QWidget* parent, std::function<void()> onCancel)
    : QDialog(parent), text_(new QLabel(tr("Processing..."))), bar_(new QProgressBar), onCancel_(std::move(onCancel)) {
  setObjectName("host-progress");
  setWindowTitle(tr("Processing"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  text_->setWordWrap(true);
  text_->setMinimumWidth(420);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::rejected, this, &ProgressWindow::reject);
  layout->addWidget(buttons);
}

void ProgressWindow::Show(const std::string& text, int value, int duration) {
  if (!text.empty()) text_->setText(QString::fromStdString(text));
  // An unknown duration shows a busy bar. While shown the bar only moves
  // forward: a step that counts its own part again does not pull it back.
  const bool shown = isVisible();
  if (!shown || bar_->maximum() != std::max(0, duration)) bar_->setRange(0, std::max(0, duration));
  if (duration > 0) {
    const int next = std::clamp(value, 0, duration);
    if (!shown || next > bar_->value()) bar_->setValue(next);
  }
  if (!shown) show();
}

void ProgressWindow::reject() {
  text_->setText(tr("Cancelling..."));
  onCancel_();
}

}  // namespace tessarin::app
