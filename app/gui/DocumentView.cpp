#include "app/gui/DocumentView.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <filesystem>

#include "app/services/Host.h"
#include "host/HostTypes.h"

namespace tessarin::app {

DocumentView::DocumentView(Host& host, host::PDDoc doc, std::string title, std::string path)
    : host_(host), doc_(doc), title_(std::move(title)), path_(std::move(path)), pageImage_(new QLabel) {
  pageImage_->setAlignment(Qt::AlignCenter);
  pageImage_->setObjectName("page");
  setWidget(pageImage_);
  setWidgetResizable(true);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  savedChanges_ = host_.PDModel().DocChangeCount(doc_);
  Resume();
}

bool DocumentView::Modified() const { return host_.PDModel().DocChangeCount(doc_) != savedChanges_; }

void DocumentView::Saved(const std::string& path) {
  savedChanges_ = host_.PDModel().DocChangeCount(doc_);
  if (path == path_) return;
  path_ = path;
  title_ = std::filesystem::path(path).filename().string();
}

DocumentView::~DocumentView() {
  Suspend();
  if (host_.View().GetActiveDoc() == doc_) host_.View().SetActiveDoc(nullptr);
  try {
    host_.PDModel().DocClose(doc_);
  } catch (const host::HostError&) {
    // Closing releases memory only: nothing of the user's is lost.
  }
}

void DocumentView::Suspend() {
  if (!unchanged_) return;
  host_.View().EndUnchangedDoc(doc_);
  unchanged_ = false;
}

void DocumentView::Resume() {
  if (unchanged_) return;
  try {
    pageCount_ = host_.PDModel().DocGetNumPages(doc_);
  } catch (const host::HostError&) {
    pageCount_ = 0;
  }
  host_.View().BeginUnchangedDoc(doc_);
  unchanged_ = true;
  page_ = std::clamp(page_, 0, std::max(0, pageCount_ - 1));
  Render();
}

std::string DocumentView::PageLabel(int page) const {
  try {
    return host_.PDModel().DocPageIndexToLabel(doc_, page);
  } catch (const host::HostError&) {
    return std::to_string(page + 1);
  }
}

void DocumentView::GoToPage(int page) {
  page = std::clamp(page, 0, std::max(0, pageCount_ - 1));
  if (page == page_) return;
  page_ = page;
  Render();
  verticalScrollBar()->setValue(0);
}

void DocumentView::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.1, 8.0);
  fit_ = Fit::None;
  Render();
}

void DocumentView::SetFit(Fit fit) {
  fit_ = fit;
  Render();
}

void DocumentView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  if (event->modifiers() & Qt::ControlModifier) {
    if (steps != 0) SetZoom(zoom_ * (steps > 0 ? 1.25 : 0.8));
  } else {
    QScrollBar* bar = verticalScrollBar();
    if (steps < 0 && bar->value() == bar->maximum() && page_ + 1 < pageCount_) {
      GoToPage(page_ + 1);
    } else if (steps > 0 && bar->value() == bar->minimum() && page_ > 0) {
      GoToPage(page_ - 1);
      bar->setValue(bar->maximum());
    } else {
      return QScrollArea::wheelEvent(event);
    }
  }
  event->accept();
  if (changed_) changed_();
}

void DocumentView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (fit_ != Fit::None) Render();
}

double DocumentView::ScaleFor(double pageWidth, double pageHeight) const {
  // Room for the scroll bar, so that fitting the width does not need one.
  const double width = viewport()->width() - verticalScrollBar()->sizeHint().width() - 8;
  const double height = viewport()->height() - 8;
  switch (fit_) {
    case Fit::Width:
      return std::max(0.1, width / pageWidth);
    case Fit::Page:
      return std::max(0.1, std::min(width / pageWidth, height / pageHeight));
    case Fit::None:
      break;
  }
  return zoom_;
}

QImage DocumentView::PageImage(int page, double scale) const {
  const host::Rect box = host_.PDModel().PageMediaBox(doc_, page);
  host::Bitmap bitmap;
  bitmap.width = std::max(1, static_cast<int>(std::max(1.0, box.right - box.left) * scale));
  bitmap.height = std::max(1, static_cast<int>(std::max(1.0, box.top - box.bottom) * scale));
  bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, 0xFFFFFFFFu);
  host_.View().DrawPage(doc_, page, scale, bitmap);
  return QImage(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height, bitmap.width * 4,
                QImage::Format_ARGB32)
      .copy();
}

bool DocumentView::Print(QPrinter& printer, std::string& error) const {
  int first = printer.fromPage();
  int last = printer.toPage();
  if (first <= 0) {
    first = 1;
    last = pageCount_;
  }
  last = std::min(last, pageCount_);
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "The printer cannot be used.";
    return false;
  }
  // Pages drawn at the printer's resolution, 300 dpi at most: enough for
  // scans and text, and one page's image at a time.
  const double scale = std::min(printer.resolution(), 300) / 72.0;
  try {
    for (int page = first - 1; page < last; ++page) {
      if (page >= first && !printer.newPage()) {
        error = "The printer took no further page.";
        return false;
      }
      const QImage image = PageImage(page, scale);
      const QRect area = painter.viewport();
      const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
      painter.drawImage(QRect(area.topLeft(), size), image);
    }
  } catch (const host::HostError& failure) {
    error = failure.what();
    return false;
  }
  return painter.end();
}

void DocumentView::Render() {
  if (pageCount_ == 0) {
    pageImage_->setText(tr("This document has no pages."));
    return;
  }
  try {
    const host::Rect box = host_.PDModel().PageMediaBox(doc_, page_);
    zoom_ = ScaleFor(std::max(1.0, box.right - box.left), std::max(1.0, box.top - box.bottom));
    pageImage_->setPixmap(QPixmap::fromImage(PageImage(page_, zoom_)));
  } catch (const host::HostError& error) {
    pageImage_->setText(tr("Page %1 cannot be shown: %2").arg(page_ + 1).arg(QString::fromStdString(error.what())));
  }
}

}  // namespace tessarin::app
