/*
 * Shows a host PDF document as one vertical column of pages in a scroll area, with a thumbnail
 * list model, link following, text search and printing. Each page's media box in boxes_ and the
 * zoom in scale_ give tops_, the pixel top of every page, from which paintEvent, PageAt, PageRect
 * and the link and search code all work. Page images come from PageImage, through the caches
 * drawn_ and failed_, and reuse pixel buffers from the shared Buffers pool. Suspend and Resume
 * bracket times when the document may change: while suspended, only pages already drawn or asked
 * for by GoToPage are shown. Resume re-reads pages, caches and layout only when the host's change
 * count has moved.
 */
#include "app/gui/DocumentView.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDesktopServices>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/services/Host.h"
#include "host/HostTypes.h"

namespace tessarin::app {
namespace {

// Room around and between the pages, in pixels.
constexpr int kMargin = 8;
// The arrow keys move this many pixels.
constexpr int kLineStep = 40;
// Frame of one thumbnail in pixels; each row's size hint adds 12 by 28, giving 108 by 152.
constexpr QSize kThumbnail(96, 124);
// Thumbnails kept drawn: a few screens of the panel.
constexpr int kThumbnailsKept = 120;

// Both sizes are at least one point, so scales never divide by zero. Height is top minus bottom
// because PDF y grows upward.
double Width(const host::Rect& box) { return std::max(1.0, box.right - box.left); }
double Height(const host::Rect& box) { return std::max(1.0, box.top - box.bottom); }
// Truncates and gives at least one pixel: 612 points at scale 1.5 give 918 pixels.
int Pixels(double points, double scale) { return std::max(1, static_cast<int>(points * scale)); }

}  // namespace

// Pixel buffers of pages gone out of view, taken again for the next page:
// fresh memory of a page's size costs more to map than to draw into.
struct DocumentView::Buffers {
  // PageImage takes the first buffer large enough, and an image's cleanup returns its buffer here,
  // keeping only the two largest.
  std::vector<std::vector<std::uint32_t>> spare;
};

namespace {

// What a page's image keeps: its pixels, handed back when the image goes.
struct KeptPixels {
  std::vector<std::uint32_t> pixels;
  // Weak, so an image that outlives the view frees its pixels instead of handing them to a pool
  // that is gone.
  std::weak_ptr<DocumentView::Buffers> buffers;
};

}  // namespace

// The pages at thumbnail size, drawn when the list asks for them (the rows
// give their size, so a list asks for the pictures of the rows it shows).
class ThumbnailModel : public QAbstractListModel {
 public:
  // Each insert costs one, so at most 120 thumbnails stay; QCache deletes the least recently used
  // beyond that.
  explicit ThumbnailModel(DocumentView& view) : view_(view) { drawn_.setMaxCost(kThumbnailsKept); }

  // A flat list: no item has children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : view_.pageCount_; }

  QVariant data(const QModelIndex& index, int role) const override {
    // A row past the page count can be asked for when the document shrank before Reset.
    if (!index.isValid() || index.row() >= view_.pageCount_) return {};
    const int page = index.row();
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(view_.PageLabel(page));
      case Qt::DecorationRole:
        return Picture(page);
      case Qt::ToolTipRole:
        return DocumentView::tr("Page %1").arg(page + 1);
      case Qt::SizeHintRole:
        // Given, so that laying the list out draws no page.
        return kThumbnail + QSize(12, 28);
      default:
        return {};
    }
  }

  void Reset() {
    beginResetModel();
    drawn_.clear();
    endResetModel();
  }

 private:
  // The page in a frame of the thumbnail's size; blank while a command may
  // be changing the document.
  QPixmap Picture(int page) const {
    // A blank picture made while suspended is not cached, so the row is drawn for real when asked
    // again.
    if (const QPixmap* kept = drawn_.object(page)) return *kept;
    QPixmap picture(kThumbnail);
    picture.fill(Qt::transparent);
    if (!view_.unchanged_) return picture;
    QPainter painter(&picture);
    const host::Rect& box = view_.boxes_[static_cast<std::size_t>(page)];
    // Fits the page within the frame less two pixels for its outline: Letter, 612 by 792, gives
    // scale about 0.1536 and an area of roughly 94 by 121 pixels, centred.
    const double scale = std::min((kThumbnail.width() - 2) / Width(box), (kThumbnail.height() - 2) / Height(box));
    QRect area(0, 0, Pixels(Width(box), scale), Pixels(Height(box), scale));
    area.moveCenter(picture.rect().center());
    try {
      painter.drawImage(area.topLeft(), view_.PageImage(page, scale));
    } catch (const host::HostError&) {
      painter.fillRect(area, Qt::lightGray);
    }
    painter.setPen(Qt::gray);
    painter.drawRect(area.adjusted(-1, -1, 0, 0));
    painter.end();
    // The cache owns the new copy; the returned one is the caller's.
    drawn_.insert(page, new QPixmap(picture));
    return picture;
  }

  DocumentView& view_;
  mutable QCache<int, QPixmap> drawn_;
};

// buffers_ is shared so that images can find the pool through a weak pointer. The change count
// read here makes the document as opened count as unmodified.
DocumentView::DocumentView(Host& host, host::PDDoc doc, std::string title, std::string path)
    : host_(host), doc_(doc), title_(std::move(title)), path_(std::move(path)), buffers_(std::make_shared<Buffers>()) {
  setObjectName("document-view");
  viewport()->setObjectName("pages");
  // Moves without a pressed button reach mouseMoveEvent, which sets the hand cursor over links.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Always there, so that fitting the width does not bring it and change
  // the width again.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setBackgroundRole(QPalette::Dark);
  verticalScrollBar()->setSingleStep(kLineStep);
  horizontalScrollBar()->setSingleStep(kLineStep);
  savedChanges_ = host_.PDModel().DocChangeCount(doc_);
  Resume();
}

// Modified whenever the host's change count differs from the count at the last Saved call or at
// opening.
bool DocumentView::Modified() const { return host_.PDModel().DocChangeCount(doc_) != savedChanges_; }

// The title follows only a new path, as its file name: saving to /tmp/a/report.pdf gives the title
// report.pdf.
void DocumentView::Saved(const std::string& path) {
  savedChanges_ = host_.PDModel().DocChangeCount(doc_);
  if (path == path_) return;
  path_ = path;
  title_ = std::filesystem::path(path).filename().string();
}

// The finder is released and the unchanged state ended before the document closes; the thumbnail
// model refers to this view, so it goes first.
DocumentView::~DocumentView() {
  Suspend();
  thumbnails_.reset();
  // The host view is left naming no document rather than one about to close.
  if (host_.View().GetActiveDoc() == doc_) host_.View().SetActiveDoc(nullptr);
  try {
    host_.PDModel().DocClose(doc_);
  } catch (const host::HostError&) {
    // Closing releases memory only: nothing of the user's is lost.
  }
}

// Does nothing when already suspended. Afterwards paintEvent draws only pages already in drawn_,
// and thumbnails stay blank.
void DocumentView::Suspend() {
  if (!unchanged_) return;
  // The finder would go on seeing the document as it was.
  if (finder_) host_.View().WordFinderRelease(finder_);
  finder_ = nullptr;
  host_.View().EndUnchangedDoc(doc_);
  unchanged_ = false;
}

// Does nothing when not suspended. Caches are kept when a layout exists and the change count
// equals the one it was built from; otherwise pages, boxes and caches are read again.
void DocumentView::Resume() {
  if (unchanged_) return;
  host_.View().BeginUnchangedDoc(doc_);
  unchanged_ = true;
  // What was drawn and found stays good while the document is the same.
  std::uint64_t changes = 0;
  // The count stays 0 when it cannot be read.
  try {
    changes = host_.PDModel().DocChangeCount(doc_);
  } catch (const host::HostError&) {
  }
  // Same document as laid out: a repaint is enough.
  if (!tops_.empty() && changes == layoutChanges_) return viewport()->update();
  layoutChanges_ = changes;
  try {
    pageCount_ = host_.PDModel().DocGetNumPages(doc_);
  } catch (const host::HostError&) {
    pageCount_ = 0;
  }
  // Default box of 612 by 792 points, Letter at 72 points an inch, for pages whose box cannot be
  // read.
  boxes_.assign(static_cast<std::size_t>(pageCount_), host::Rect{0, 0, 612, 792});
  for (int page = 0; page < pageCount_; ++page) try {
      boxes_[static_cast<std::size_t>(page)] = host_.PDModel().PageMediaBox(doc_, page);
    } catch (const host::HostError&) {
      // Shown at Letter size, with the reason it cannot be drawn.
    }
  drawn_.clear();
  failed_.clear();
  links_.clear();
  ClearFind();
  // Keeps the current page in range: shrinking from 10 to 4 pages with page_ 7 gives 3; no pages
  // gives 0.
  page_ = std::clamp(page_, 0, std::max(0, pageCount_ - 1));
  // An empty tops_ makes Layout start at the top of page_ instead of keeping a position measured
  // on the old heights.
  tops_.clear();
  Layout();
  if (thumbnails_) thumbnails_->Reset();
}

std::string DocumentView::PageLabel(int page) const {
  try {
    // Falls back to the 1-based number when the document has no label for the page.
    return host_.PDModel().DocPageIndexToLabel(doc_, page);
  } catch (const host::HostError&) {
    return std::to_string(page + 1);
  }
}

// Fit::None keeps scale_. Fit::Width fits the widest page; any other fit also fits the tallest. A
// viewport of 800 by 600 with Letter pages gives 784/612 = 1.28 for width, and min(1.28, 584/792 =
// 0.74) = 0.74 for the whole page.
void DocumentView::ChooseScale() {
  if (fit_ == Fit::None || boxes_.empty()) return;
  double widest = 1;
  double tallest = 1;
  for (const host::Rect& box : boxes_) {
    widest = std::max(widest, Width(box));
    tallest = std::max(tallest, Height(box));
  }
  const double width = viewport()->width() - 2 * kMargin;
  const double height = viewport()->height() - 2 * kMargin;
  scale_ = fit_ == Fit::Width ? width / widest : std::min(width / widest, height / tallest);
}

void DocumentView::Layout() {
  // Where the window stands in the page in view, kept through the change.
  double within = 0;
  // Only when tops_ matches the current pages. Example: tops_[3] = 2000, tops_[4] = 2800, scroll
  // value 2192 gives (2192 + 8 - 2000) / 800 = 0.25.
  if (tops_.size() == boxes_.size() + 1 && page_ < pageCount_) {
    const int height = tops_[page_ + 1] - tops_[page_];
    within = std::clamp(double(verticalScrollBar()->value() + kMargin - tops_[page_]) / height, 0.0, 1.0);
  }
  const double before = scale_;
  ChooseScale();
  // Positions are pixels in an int: a long document limits the zoom.
  double points = 1;
  for (const host::Rect& box : boxes_) points += Height(box) + kMargin;
  // Total height stays under INT_MAX/4: 1,000,000 Letter pages give points about 800,000,001 and a
  // largest scale near 0.67; small documents keep 8. The lower bound never passes the upper one.
  const double most = std::min(8.0, INT_MAX / 4 / points);
  scale_ = std::clamp(scale_, std::min(0.05, most), most);
  // Images drawn at the old scale no longer fit their pages.
  if (scale_ != before) {
    drawn_.clear();
    failed_.clear();
  }
  // One entry more than pages: tops_[p] is the top of page p, tops_[p+1] minus kMargin its bottom,
  // the last entry the full height. Two Letter pages at scale 1 give 8, 808, 1608.
  tops_.assign(boxes_.size() + 1, kMargin);
  int widest = 1;
  for (std::size_t page = 0; page < boxes_.size(); ++page) {
    tops_[page + 1] = tops_[page] + Pixels(Height(boxes_[page]), scale_) + kMargin;
    widest = std::max(widest, Pixels(Width(boxes_[page]), scale_));
  }
  contentWidth_ = widest + 2 * kMargin;
  const QSize room = viewport()->size();
  // The range lets the bottom of the last page's margin reach the bottom of the window.
  verticalScrollBar()->setRange(0, std::max(0, tops_.back() - room.height()));
  verticalScrollBar()->setPageStep(room.height());
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - room.width()));
  horizontalScrollBar()->setPageStep(room.width());
  ScrollToPage(page_, within);
}

int DocumentView::PageAt(int y) const {
  if (pageCount_ == 0) return 0;
  // The first top above y, one back, is the page; a y in the gap below a page counts as that page.
  // With tops 8, 808, 1608, y = 900 gives page 1 and y = 0 is clamped to page 0.
  const auto next = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
  return std::clamp(static_cast<int>(next - tops_.begin()) - 1, 0, pageCount_ - 1);
}

QRect DocumentView::PageRect(int page) const {
  const int width = Pixels(Width(boxes_[static_cast<std::size_t>(page)]), scale_);
  // Centred in the viewport, or in the content when the widest page is wider; coordinates are
  // content pixels.
  const int left = (std::max(viewport()->width(), contentWidth_) - width) / 2;
  return QRect(left, tops_[page], width, tops_[page + 1] - tops_[page] - kMargin);
}

// A point in page points from the page's top-left, y downward, to viewport pixels.
QPoint DocumentView::WindowPoint(int page, QPointF point) const {
  const QRect area = PageRect(page);
  return area.topLeft() + (point * scale_).toPoint() -
         QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void DocumentView::ScrollToPage(int page, double within) {
  if (pageCount_ == 0) return;
  // Set while scrolling, so that scrollContentsBy does not recompute page_ from the new value;
  // page_ is then set directly and changed_ is not called.
  settingPage_ = true;
  // The margin above the page stays in view, plus the given share of the page's height.
  verticalScrollBar()->setValue(tops_[page] - kMargin +
                                static_cast<int>(within * (tops_[page + 1] - tops_[page])));
  settingPage_ = false;
  page_ = page;
  viewport()->update();
}

void DocumentView::UpdatePage() {
  if (settingPage_ || pageCount_ == 0) return;
  // The page under one third of the window's height is the current one; changed_ hears only of a
  // change.
  const int page = PageAt(verticalScrollBar()->value() + viewport()->height() / 3);
  if (page == page_) return;
  page_ = page;
  if (changed_) changed_();
}

void DocumentView::GoToPage(int page) {
  ScrollToPage(std::clamp(page, 0, std::max(0, pageCount_ - 1)), 0);
  // While a command runs, pages are only drawn when asked for: each drawing
  // then reads the whole document again.
  if (!unchanged_ && pageCount_ > 0) {
    const int top = verticalScrollBar()->value();
    for (int shown = PageAt(top); shown <= PageAt(top + viewport()->height()); ++shown) {
      drawn_.erase(shown);
      failed_.erase(shown);
      CachedPage(shown);
    }
  }
}

void DocumentView::SetZoom(double zoom) {
  // Leaves fit mode; Layout may bound the zoom further for long documents.
  scale_ = std::clamp(zoom, 0.1, 8.0);
  fit_ = Fit::None;
  Layout();
}

void DocumentView::SetFit(Fit fit) {
  fit_ = fit;
  Layout();
}

void DocumentView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  const int steps = event->angleDelta().y();
  // One step per event whatever its size: 1.0 gives 1.25, then 1.5625; 0.8 takes back one 1.25
  // step.
  if (steps != 0) SetZoom(scale_ * (steps > 0 ? 1.25 : 0.8));
  event->accept();
  if (changed_) changed_();
}

void DocumentView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Fit scales follow the window's new size.
  Layout();
}

// Nothing is moved: paintEvent draws everything from the scroll bar values.
void DocumentView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
  UpdatePage();
}

QImage DocumentView::PageImage(int page, double scale) const {
  const host::Rect& box = boxes_.at(static_cast<std::size_t>(page));
  host::Bitmap bitmap;
  bitmap.width = Pixels(Width(box), scale);
  bitmap.height = Pixels(Height(box), scale);
  const std::size_t size = static_cast<std::size_t>(bitmap.width) * bitmap.height;
  // A spare buffer with enough capacity avoids new memory; the pixel count is computed in size_t.
  auto& spare = buffers_->spare;
  const auto fits = std::find_if(spare.begin(), spare.end(), [size](const auto& b) { return b.capacity() >= size; });
  if (fits != spare.end()) {
    bitmap.pixels = std::move(*fits);
    spare.erase(fits);
  }
  // White under the page, so areas the host leaves untouched show as paper. Callers catch
  // host::HostError around this function.
  bitmap.pixels.assign(size, 0xFFFFFFFFu);
  host_.View().DrawPage(doc_, page, scale, bitmap);
  // The image keeps the drawn pixels, opaque over the white they were
  // drawn on, without a copy.
  auto* kept = new KeptPixels{std::move(bitmap.pixels), buffers_};
  return QImage(
      reinterpret_cast<uchar*>(kept->pixels.data()), bitmap.width, bitmap.height, bitmap.width * 4,
      QImage::Format_RGB32,
      [](void* info) {
        const std::unique_ptr<KeptPixels> gone(static_cast<KeptPixels*>(info));
        const auto buffers = gone->buffers.lock();
        if (!buffers) return;
        // The two largest are kept: a thumbnail's would not do for a page.
        auto& spare = buffers->spare;
        // With pool capacities 1M and 4M, a returned 2M buffer replaces the 1M one; a buffer
        // smaller than both is freed.
        if (spare.size() < 2) return spare.push_back(std::move(gone->pixels));
        const auto smallest = std::min_element(spare.begin(), spare.end(), [](const auto& a, const auto& b) {
          return a.capacity() < b.capacity();
        });
        if (smallest->capacity() < gone->pixels.capacity()) *smallest = std::move(gone->pixels);
      },
      kept);
}

const QImage* DocumentView::CachedPage(int page) {
  // A page that failed is remembered, so each repaint does not try to draw it again; its message
  // is shown instead.
  if (const auto found = drawn_.find(page); found != drawn_.end()) return &found->second;
  if (failed_.count(page)) return nullptr;
  try {
    return &(drawn_[page] = PageImage(page, scale_));
  } catch (const host::HostError& error) {
    failed_[page] = tr("Page %1 cannot be shown: %2").arg(page + 1).arg(QString::fromStdString(error.what()));
  }
  return nullptr;
}

void DocumentView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().dark());
  if (pageCount_ == 0) {
    painter.drawText(viewport()->rect(), Qt::AlignCenter, tr("This document has no pages."));
    return;
  }
  const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const int first = PageAt(scrolled.y());
  const int last = PageAt(scrolled.y() + viewport()->height());
  for (int page = first; page <= last; ++page) {
    const QRect area = PageRect(page).translated(-scrolled);
    if (!area.intersects(event->rect())) continue;
    // While suspended, pages not yet drawn get a white sheet with their number rather than a
    // drawing.
    const QImage* image = unchanged_ || drawn_.count(page) ? CachedPage(page) : nullptr;
    if (image) {
      painter.drawImage(area.topLeft(), *image);
    } else {
      painter.fillRect(area, Qt::white);
      const auto failure = failed_.find(page);
      painter.drawText(area.adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignCenter | Qt::TextWordWrap,
                       failure != failed_.end() ? failure->second : tr("Page %1").arg(page + 1));
    }
    // Hits are in page points, so they are scaled and moved onto the page; the current hit is
    // orange, the others yellow.
    if (page < static_cast<int>(hits_.size()) && hits_[page]) {
      // Multiplied, so that the text stays as dark as it is.
      painter.setCompositionMode(QPainter::CompositionMode_Multiply);
      const auto& hits = *hits_[page];
      for (std::size_t hit = 0; hit < hits.size(); ++hit) {
        const bool current = page == hitPage_ && static_cast<int>(hit) == hitIndex_;
        for (const QRectF& part : hits[hit]) {
          const QRectF shown(area.topLeft() + part.topLeft() * scale_, part.size() * scale_);
          painter.fillRect(shown.adjusted(-1, -1, 1, 1), current ? QColor(255, 150, 40) : QColor(255, 235, 60));
        }
      }
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  // Pages out of sight are drawn again when they come back.
  const auto far = [first, last](const auto& entry) { return entry.first < first - 1 || entry.first > last + 1; };
  std::erase_if(drawn_, far);
  std::erase_if(failed_, far);
  std::erase_if(links_, [first, last](const auto& entry) { return entry.first < first - 8 || entry.first > last + 8; });
  // Queued once through a zero timer, so the next page is drawn after this paint returns;
  // prefetching_ keeps a second one from being queued.
  if (unchanged_ && last + 1 < pageCount_ && !drawn_.count(last + 1) && !prefetching_) {
    prefetching_ = true;
    QTimer::singleShot(0, this, &DocumentView::Prefetch);
  }
}

// The page below the window, drawn while the user reads, so that scrolling
// on finds it ready.
void DocumentView::Prefetch() {
  // Cleared first, so the next paint may queue another.
  prefetching_ = false;
  if (!unchanged_ || pageCount_ == 0) return;
  // Measured again, as the window may have moved since the paint that queued it.
  const int next = PageAt(verticalScrollBar()->value() + viewport()->height()) + 1;
  if (next < pageCount_) CachedPage(next);
}

bool DocumentView::Print(QPrinter& printer, std::string& error) const {
  int first = printer.fromPage();
  int last = printer.toPage();
  // A fromPage of 0 or less means no range was chosen: every page is printed. The range is 1-based
  // and cut to the page count.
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
      // page is 0-based and first 1-based, so every page but the first starts a new sheet: with
      // first = 3, page 2 takes the first sheet and page 3 asks for another.
      if (page >= first && !printer.newPage()) {
        error = "The printer took no further page.";
        return false;
      }
      const QImage image = PageImage(page, scale);
      const QRect area = painter.viewport();
      // The image is fitted into the printable area keeping its proportions, at its top-left.
      const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
      painter.drawImage(QRect(area.topLeft(), size), image);
    }
  } catch (const host::HostError& failure) {
    error = failure.what();
    return false;
  }
  return painter.end();
}

QAbstractItemModel* DocumentView::Thumbnails() {
  // Made on first use and owned by the view.
  if (!thumbnails_) thumbnails_ = std::make_unique<ThumbnailModel>(*this);
  return thumbnails_.get();
}

// ---- Links ------------------------------------------------------------------

std::vector<DocumentView::Link> DocumentView::LinksOn(int page) {
  if (page < 0 || page >= pageCount_) return {};
  if (const auto found = links_.find(page); found != links_.end()) return found->second;
  std::vector<Link> links;
  try {
    auto& model = host_.PDModel();
    auto& cos = host_.Cos();
    const host::Rect& box = boxes_[static_cast<std::size_t>(page)];
    // At most 100000 annotations a page are looked at.
    const int count = std::min(model.PageAnnotCount(doc_, page), 100000);
    for (int index = 0; index < count; ++index) {
      const host::CosObj annot = model.PageAnnot(doc_, page, index);
      if (model.AnnotSubtype(annot) != "Link") continue;
      const host::CosObj action = model.LinkAnnotGetAction(doc_, annot);
      if (action.IsNull()) continue;
      const host::Rect rect = model.AnnotRect(annot);
      Link link;
      // Into page points from the top-left, y downward: with box 0, 0, 612, 792, a rect from 72,
      // 700 to 200, 720 gives an area from (72, 72) to (200, 92).
      link.area = QRectF(QPointF(rect.left - box.left, box.top - rect.top),
                         QPointF(rect.right - box.left, box.top - rect.bottom))
                      .normalized();
      const std::string kind = model.ActionGetType(action);
      if (kind == "GoTo") {
        host::PDModelTable::DestAttributes where;
        if (model.DestGetAttributes(doc_, model.ActionGetDest(action), where) && where.page >= 0 &&
            where.page < pageCount_)
          link.page = where.page;
      } else if (kind == "URI") {
        const host::CosObj uri = cos.DictGet(action, "URI");
        if (!uri.IsNull() && cos.Type(uri) == host::CosType::String)
          link.url = QUrl(QString::fromUtf8(cos.StringBytes(uri)).trimmed(), QUrl::StrictMode);
      }
      if (link.page >= 0 || (link.url.isValid() && !link.url.isEmpty())) links.push_back(link);
    }
  } catch (const host::HostError&) {
    // A damaged annotation list: the links read so far work.
  }
  // Kept also when reading stopped early, so the list is not read again for each mouse move.
  return links_[page] = links;
}

std::optional<DocumentView::Link> DocumentView::LinkAt(QPoint point) {
  if (pageCount_ == 0) return std::nullopt;
  const QPoint content = point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const int page = PageAt(content.y());
  const QRect area = PageRect(page);
  if (!area.contains(content)) return std::nullopt;
  // Viewport point to content pixels, then to page points with the page's top-left as origin.
  const QPointF onPage = QPointF(content - area.topLeft()) / scale_;
  for (const Link& link : LinksOn(page))
    if (link.area.contains(onPage)) return link;
  return std::nullopt;
}

bool DocumentView::Follow(const Link& link) {
  if (link.page >= 0) {
    GoToPage(link.page);
    // changed_ hears of the new page, which ScrollToPage does not report.
    if (changed_) changed_();
    return true;
  }
  // Web and mail addresses only: a link may name a local program or file.
  const QString scheme = link.url.scheme().toLower();
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
  // urlOpener_ is asked when set, else the desktop's handler; the result tells whether the link
  // was opened.
  return urlOpener_ ? urlOpener_(link.url) : QDesktopServices::openUrl(link.url);
}

void DocumentView::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<Link> link = LinkAt(event->position().toPoint());
  viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The tooltip names the link's page, 1-based, or its address.
  viewport()->setToolTip(!link                ? QString()
                         : link->page >= 0 ? tr("Go to page %1").arg(link->page + 1)
                                           : link->url.toDisplayString());
  QAbstractScrollArea::mouseMoveEvent(event);
}

void DocumentView::mousePressEvent(QMouseEvent* event) {
  // The press point is kept only for the left button.
  if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
  QAbstractScrollArea::mousePressEvent(event);
}

void DocumentView::mouseReleaseEvent(QMouseEvent* event) {
  // Any release forgets the press, so a later release does not match an old press.
  const std::optional<QPoint> pressed = std::exchange(pressedAt_, std::nullopt);
  // Only a click is followed: a release more than 5 pixels away, measured as a Manhattan length,
  // counts as a drag.
  if (event->button() == Qt::LeftButton && pressed &&
      (event->position().toPoint() - *pressed).manhattanLength() < 6)
    if (const std::optional<Link> link = LinkAt(event->position().toPoint())) {
      Follow(*link);
      return event->accept();
    }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// ---- Search -----------------------------------------------------------------

void DocumentView::FindOnPage(int page, const QString& text) {
  // An entry is empty until the page is searched; it is set before reading, so a page that cannot
  // be read counts as searched with no hits.
  auto& found = hits_[static_cast<std::size_t>(page)];
  if (found) return;
  found.emplace();
  std::vector<host::Word> words;
  try {
    if (!finder_) finder_ = host_.View().WordFinderNew(doc_);
    words = host_.View().WordFinderPageWords(finder_, page);
  } catch (const host::HostError&) {
    return;  // a page that cannot be read holds no hits
  }
  // The page's words as one text, a space where the words have one; each
  // character knows its word.
  QString pageText;
  std::vector<int> wordOf;
  std::vector<int> startOf;
  std::vector<int> lengthOf;
  for (std::size_t w = 0; w < words.size(); ++w) {
    // Inner whitespace is removed, so that each word is one run of characters.
    const QString word = QString::fromUtf8(words[w].text).simplified().remove(' ');
    startOf.push_back(static_cast<int>(pageText.size()));
    lengthOf.push_back(static_cast<int>(word.size()));
    pageText += word;
    wordOf.insert(wordOf.end(), word.size(), static_cast<int>(w));
    // A space after a word or at the end of a line lets a phrase match across words and lines;
    // that space belongs to the word before it.
    if (words[w].attributes & (host::kWordSpaceAfter | host::kWordLastOfLine)) {
      pageText += ' ';
      wordOf.push_back(static_cast<int>(w));
    }
  }
  const host::Rect& box = boxes_[static_cast<std::size_t>(page)];
  // Part of a word: its share of the word's width, when it has one quad.
  const auto area = [&](int w, int from, int to) {
    const host::Word& word = words[static_cast<std::size_t>(w)];
    QRectF united;
    for (const host::Quad& quad : word.quads) {
      const auto [left, right] = std::minmax({quad.x[0], quad.x[1], quad.x[2], quad.x[3]});
      const auto [bottom, top] = std::minmax({quad.y[0], quad.y[1], quad.y[2], quad.y[3]});
      united |= QRectF(QPointF(left - box.left, box.top - top), QPointF(right - box.left, box.top - bottom));
    }
    // The space after the word is no part of it.
    const int length = lengthOf[w];
    from = std::min(from - startOf[w], length);
    to = std::min(to - startOf[w], length);
    // A range made only of the space after the word starts at its length and comes out empty, so
    // it is skipped.
    if (from >= to) return QRectF();
    if (word.quads.size() == 1 && length > 0) {
      const double width = united.width();
      united.setLeft(united.left() + width * from / length);
      united.setWidth(width * (to - from) / length);
    }
    return united;
  };
  // Matches never overlap, as each search starts at the end of the last: "aa" in "aaa" matches
  // once. At most 100000 hits a page.
  for (qsizetype at = pageText.indexOf(text, 0, Qt::CaseInsensitive); at >= 0 && found->size() < 100000;
       at = pageText.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
    std::vector<QRectF> parts;
    const int end = static_cast<int>(at + text.size());
    // A match is split into runs of one word each: "tax form" gives a part for "tax", one for
    // "form", and an empty one for the space.
    for (int from = static_cast<int>(at); from < end;) {
      const int w = wordOf[static_cast<std::size_t>(from)];
      int to = from;
      while (to < end && wordOf[static_cast<std::size_t>(to)] == w) ++to;
      const QRectF part = area(w, from, to);
      if (!part.isEmpty()) parts.push_back(part);
      from = to;
    }
    if (!parts.empty()) found->push_back(std::move(parts));
  }
}

bool DocumentView::Find(const QString& text, bool backward) {
  const QString query = text.simplified();
  if (query.isEmpty() || pageCount_ == 0) {
    ClearFind();
    return false;
  }
  // A different query, ignoring case, or a changed page count starts the search over.
  if (query.compare(findText_, Qt::CaseInsensitive) != 0 || hits_.size() != static_cast<std::size_t>(pageCount_)) {
    findText_ = query;
    hits_.assign(static_cast<std::size_t>(pageCount_), std::nullopt);
    hitPage_ = -1;
    hitIndex_ = -1;
  }
  const int step = backward ? -1 : 1;
  bool found = false;
  if (hitPage_ >= 0) {
    const int next = hitIndex_ + step;
    // hitPage_ is set only after FindOnPage filled that page's hits, so the entry is there.
    if (next >= 0 && next < static_cast<int>(hits_[hitPage_]->size())) {
      hitIndex_ = next;
      found = true;
    }
  }
  // The current page is searched first when there is no hit yet, last when
  // its hits were all shown.
  const int start = hitPage_ >= 0 ? hitPage_ + step : page_;
  for (int i = 0; i < pageCount_ && !found; ++i) {
    // Wraps both ways: with 5 pages and the last hit on page 0, searching backward visits 4, 3, 2,
    // 1 and then page 0 again from its last hit.
    const int page = ((start + i * step) % pageCount_ + pageCount_) % pageCount_;
    FindOnPage(page, query);
    if (const int count = static_cast<int>(hits_[page]->size()); count > 0) {
      hitPage_ = page;
      hitIndex_ = backward ? count - 1 : 0;
      found = true;
    }
  }
  if (!found) {
    hitPage_ = -1;
    hitIndex_ = -1;
    viewport()->update();
    return false;
  }
  // The hit at the upper third of the window unless it is in view already.
  QRectF hit;
  for (const QRectF& part : (*hits_[hitPage_])[hitIndex_]) hit |= part;
  const QRect page = PageRect(hitPage_);
  const QRect shown = QRectF(page.topLeft() + hit.topLeft() * scale_, hit.size() * scale_).toAlignedRect();
  const QRect window(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
  // Scrolls only when the hit is not fully in view; across only when it lies outside the window
  // sideways, then centred.
  if (!window.contains(shown)) {
    verticalScrollBar()->setValue(shown.top() - viewport()->height() / 3);
    if (shown.left() < window.left() || shown.right() > window.right())
      horizontalScrollBar()->setValue(shown.center().x() - viewport()->width() / 2);
  }
  viewport()->update();
  return true;
}

void DocumentView::ClearFind() {
  // Also called when the query is empty or the document changed; hitPage_ -1 means no current hit.
  findText_.clear();
  hits_.clear();
  hitPage_ = -1;
  hitIndex_ = -1;
  viewport()->update();
}

std::vector<QRectF> DocumentView::HitsOn(int page) const {
  // One rectangle a hit, the union of its parts, in page points; empty for pages not searched.
  std::vector<QRectF> hits;
  if (page < 0 || page >= static_cast<int>(hits_.size()) || !hits_[page]) return hits;
  for (const auto& parts : *hits_[page]) {
    QRectF united;
    for (const QRectF& part : parts) united |= part;
    hits.push_back(united);
  }
  return hits;
}

}  // namespace tessarin::app
