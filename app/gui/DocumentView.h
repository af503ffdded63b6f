// One open document in the viewer: the page shown, drawn on demand with the
// host's page drawing at the zoom or fit chosen; only the page in view is
// held as an image, so memory does not grow with the page count.
//
// Owns its host document and closes it when destroyed. Between commands the
// document is promised unchanged, so that drawing its pages reuses one
// reading of it; Suspend()/Resume() lift and renew that promise around a
// command that may change it.
#pragma once

#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <string>

#include "host/CosTable.h"

class QImage;
class QLabel;
class QPrinter;

namespace tessarin::app {

class Host;

class DocumentView : public QScrollArea {
 public:
  enum class Fit { None, Width, Page };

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
  int Page() const { return page_; }
  // The page's label as the document names it ("iii", "A-2"), else its number.
  std::string PageLabel(int page) const;
  double Zoom() const { return zoom_; }

  // page from 0; out-of-range pages are clamped.
  void GoToPage(int page);
  void SetZoom(double zoom);
  void SetFit(Fit fit);
  void Suspend();
  void Resume();
  // Prints the printer's page range (all pages when it has none); false
  // with error set when printing failed.
  bool Print(QPrinter& printer, std::string& error) const;
  // Called after the view changed its page or zoom by itself (the wheel).
  void SetChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Ctrl+wheel zooms; the wheel past a page's end goes on to the next page.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Render();
  // The page drawn at scale (pixels per point); raises host errors.
  QImage PageImage(int page, double scale) const;
  double ScaleFor(double pageWidth, double pageHeight) const;

  Host& host_;
  host::PDDoc doc_;
  std::string title_;
  std::string path_;
  QLabel* pageImage_;
  int pageCount_ = 0;
  int page_ = 0;
  double zoom_ = 1.0;
  Fit fit_ = Fit::Width;
  bool unchanged_ = false;
  std::uint64_t savedChanges_ = 0;
  std::function<void()> changed_;
};

}  // namespace tessarin::app
