// One open document in the viewer: its pages one below the other, scrolled
// through continuously, drawn with the host's page drawing at the zoom or
// fit chosen. Only the pages in view (and the next one) are drawn and held
// as images, when they come into view, so opening and memory do not grow
// with the page count; the same goes for the thumbnails.
//
// Owns its host document and closes it when destroyed. Between commands the
// document is promised unchanged, so that drawing its pages reuses one
// reading of it; Suspend()/Resume() lift and renew that promise around a
// command that may change it.
#pragma once

#include <QAbstractScrollArea>
#include <QRectF>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/CosTable.h"
#include "host/PDModelTable.h"
#include "host/PageDrawing.h"

class QAbstractItemModel;
class QImage;
class QPrinter;

namespace tessarin::app {

class Host;
class ThumbnailModel;

class DocumentView : public QAbstractScrollArea {
 public:
  enum class Fit { None, Width, Page };
  // Pixel buffers of drawn pages, used again.
  struct Buffers;

  DocumentView(Host& host, host::PDDoc doc, std::string title, std::string path);
  ~DocumentView() override;

  host::PDDoc Doc() const { return doc_; }
  const std::string& Title() const { return title_; }
  const std::string& Path() const { return path_; }
  // Changed since opened or last saved.
  bool Modified() const;
  // The document now lives at path, as saved there.
  void Saved(const std::string& path);
  int PageCount() const { return pageCount_; }
  // The page in view: the one at the upper third of the window.
  int Page() const { return page_; }
  // The page's label as the document names it ("iii", "A-2"), else its number.
  std::string PageLabel(int page) const;
  double Zoom() const { return scale_; }

  // Shows page (from 0) at the top of the window; out-of-range pages are
  // clamped.
  void GoToPage(int page);
  void SetZoom(double zoom);
  void SetFit(Fit fit);
  void Suspend();
  void Resume();
  // Prints the printer's page range (all pages when it has none); false
  // with error set when printing failed.
  bool Print(QPrinter& printer, std::string& error) const;
  // Called after the view changed its page or zoom by itself (scrolling,
  // Ctrl+wheel, a link).
  void SetChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }

  // How many pages are held drawn now.
  std::size_t PagesHeld() const { return drawn_.size(); }

  // The pages as small pictures, drawn when a list shows them; one row a
  // page. Owned by the view.
  QAbstractItemModel* Thumbnails();

  // Search in the pages' words, ignoring case and runs of spaces. Goes to
  // the next hit after the current one (the previous one going backward),
  // page after page from the page in view and round past the end, marks it
  // and every hit on its page, and shows it. False when the document does
  // not hold text anywhere.
  bool Find(const QString& text, bool backward);
  void ClearFind();
  // The hits found on page so far, in points from the page's top-left
  // corner; and the page and index of the current hit (-1 when none).
  std::vector<QRectF> HitsOn(int page) const;
  int HitPage() const { return hitPage_; }
  int HitIndex() const { return hitIndex_; }

  // A link on the page: its area in points from the top-left corner, and
  // what it does.
  struct Link {
    QRectF area;
    int page = -1;  // within this document; -1 when none
    QUrl url;       // an external link; empty when none
  };
  std::vector<Link> LinksOn(int page);
  // Follows a link as a click on it does: a page of the document is shown,
  // a web or mail address is handed to the desktop; anything else is not
  // followed. False then.
  bool Follow(const Link& link);
  // Where external links are handed (the desktop's URL handler when unset).
  void SetUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
  // The point of the window where that point of page (in points from its
  // top-left corner) is shown now.
  QPoint WindowPoint(int page, QPointF point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // Ctrl+wheel zooms; the plain wheel scrolls on through the pages.
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class ThumbnailModel;
  // Page sizes times scale to page positions; the page in view stays.
  void Layout();
  void ChooseScale();
  // The page under y in content pixels (the one below when y is between
  // pages), clamped to the document.
  int PageAt(int y) const;
  QRect PageRect(int page) const;  // in content pixels
  void ScrollToPage(int page, double within);
  void UpdatePage();
  // The page drawn at scale (pixels per point); raises host errors.
  QImage PageImage(int page, double scale) const;
  const QImage* CachedPage(int page);
  void Prefetch();
  // The link under the window point, if any.
  std::optional<Link> LinkAt(QPoint point);
  void FindOnPage(int page, const QString& text);

  Host& host_;
  host::PDDoc doc_;
  std::string title_;
  std::string path_;
  int pageCount_ = 0;
  int page_ = 0;
  double scale_ = 1.0;
  Fit fit_ = Fit::Width;
  bool unchanged_ = false;
  std::uint64_t savedChanges_ = 0;
  std::function<void()> changed_;
  std::function<bool(const QUrl&)> urlOpener_;

  // Each page's media box, and its top in content pixels at scale_ (one
  // more: the end); the widest page's width in pixels.
  std::vector<host::Rect> boxes_;
  std::vector<int> tops_;
  int contentWidth_ = 0;
  bool settingPage_ = false;
  bool prefetching_ = false;
  // The document's change count when it was laid out.
  std::uint64_t layoutChanges_ = 0;
  // The pages drawn at scale_ that are in view or next to it; a page that
  // could not be drawn holds a null image and its reason.
  std::map<int, QImage> drawn_;
  std::map<int, QString> failed_;
  std::map<int, std::vector<Link>> links_;
  std::optional<QPoint> pressedAt_;

  host::WordFinder finder_ = nullptr;
  QString findText_;
  // By page, once searched: each hit's parts, one a word it touches.
  std::vector<std::optional<std::vector<std::vector<QRectF>>>> hits_;
  int hitPage_ = -1;
  int hitIndex_ = -1;

  std::unique_ptr<ThumbnailModel> thumbnails_;
  std::shared_ptr<Buffers> buffers_;
};

}  // namespace tessarin::app
