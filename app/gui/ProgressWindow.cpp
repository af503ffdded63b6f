#include "app/gui/ProgressWindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarin::app {

ProgressWindow::ProgressWindow(QWidget* parent, std::function<void()> onCancel)
    : QDialog(parent),
      text_(new QLabel(tr("Processing..."))),
      file_(new QLabel),
      count_(new QLabel),
      bar_(new QProgressBar),
      onCancel_(std::move(onCancel)) {
  setObjectName("host-progress");
  setWindowTitle(tr("Processing"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  text_->setWordWrap(true);
  text_->setMinimumWidth(420);
  layout->addWidget(text_);
  file_->setObjectName("progress-file");
  file_->setMinimumWidth(420);
  layout->addWidget(file_);
  auto* barLine = new QHBoxLayout;
  barLine->addWidget(bar_, 1);
  count_->setObjectName("progress-count");
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("000000 of 000000"));
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  barLine->addWidget(count_);
  layout->addLayout(barLine);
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
    count_->setText(tr("%1 of %2").arg(bar_->value()).arg(duration));
  } else {
    count_->clear();
  }
  if (!shown) show();
}

void ProgressWindow::ShowFile(const std::string& path) {
  const QString full = QString::fromStdString(path);
  file_->setToolTip(full);
  file_->setText(file_->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(file_->width(), 420)));
}

void ProgressWindow::reject() {
  text_->setText(tr("Cancelling..."));
  onCancel_();
}

}  // namespace tessarin::app
