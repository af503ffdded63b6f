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
  // An unknown duration shows a busy bar. The first count of a command is
  // its items (the inputs); a count to another total is the parts of the
  // item at hand and fills that item's share of the bar. The bar only moves
  // forward; "n of m" is the step's own count.
  const bool shown = isVisible();
  if (duration <= 0) {
    bar_->setRange(0, 0);
    count_->clear();
  } else {
    const int at = std::clamp(value, 0, duration);
    // A step without text is a document operation's own, never the items.
    if (itemCount_ <= 0 && !text.empty()) itemCount_ = duration;
    double whole = 0;
    if (duration == itemCount_) {
      item_ = at;
      whole = static_cast<double>(std::max(0, at - 1)) / itemCount_;
    } else if (itemCount_ > 0) {
      whole = (std::max(0, item_ - 1) + static_cast<double>(at) / duration) / itemCount_;
    }
    done_ = std::max(done_, std::min(1.0, whole));
    bar_->setRange(0, kBarSteps);
    bar_->setValue(static_cast<int>(done_ * kBarSteps));
    count_->setText(tr("%1 of %2").arg(std::clamp(value, 0, duration)).arg(duration));
  }
  if (!shown) show();
}

void ProgressWindow::Restart() {
  done_ = 0;
  itemCount_ = item_ = 0;
  bar_->setRange(0, kBarSteps);
  bar_->setValue(0);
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
