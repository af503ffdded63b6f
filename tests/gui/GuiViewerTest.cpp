// The viewer as a reader uses it: scrolling on through the pages with the
// wheel and the arrow keys, zoom keys, thumbnails, search with Ctrl+F, and
// links to pages and to web addresses.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "app/gui/DocumentView.h"
#include "tests/gui/GuiTest.h"

namespace tessarin::testing {
namespace {

std::string Corpus(const std::string& file) { return std::string(TESSARIN_CORPUS) + "/" + file; }

void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
}

TEST_F(GuiTest, PagesScrollOnContinuouslyAndOnlyThoseInViewAreHeld) {
  // 30 pages, "Potato 0" to "Potato 29".
  ASSERT_TRUE(window_->OpenFile(Corpus("portfolio/enc-XI-attachments-base.pdf")));
  app::DocumentView* view = window_->CurrentView();
  auto* pageBox = window_->findChild<QSpinBox*>("page-box");
  ASSERT_EQ(view->Page(), 0);
  EXPECT_TRUE(view->hasFocus());

  // The arrow key goes on past the page's end into the next page.
  for (int press = 0; press < 200 && view->Page() == 0; ++press) QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->Page(), 1);
  EXPECT_EQ(pageBox->value(), 2);
  // So does the wheel, and back.
  for (int turn = 0; turn < 200 && view->Page() < 3; ++turn) Wheel(view->viewport(), -120);
  EXPECT_EQ(view->Page(), 3);
  for (int turn = 0; turn < 200 && view->Page() > 2; ++turn) Wheel(view->viewport(), 120);
  EXPECT_EQ(view->Page(), 2);
  EXPECT_EQ(pageBox->value(), 3);

  // Scrolled through to the end: only the pages near the window are held.
  QScrollBar* bar = view->verticalScrollBar();
  for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
    bar->setValue(value);
    QTest::qWait(1);
  }
  bar->setValue(bar->maximum());
  QTest::qWait(1);
  EXPECT_EQ(view->Page(), 29);
  EXPECT_LE(view->PagesHeld(), 4u);

  // Zoom keys and Ctrl+wheel; the page in view stays.
  view->GoToPage(10);
  QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);
  Wheel(view->viewport(), 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view->Zoom(), 1.25);
  QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);
  EXPECT_EQ(view->Page(), 10);
  // At a small zoom several pages share the window: all are drawn.
  view->SetZoom(0.25);
  QTest::qWait(1);
  EXPECT_GE(view->PagesHeld(), 3u);

  // The thumbnails panel: a picture a page, a click goes there.
  QTest::keyClick(window_.get(), Qt::Key_F4);
  ASSERT_TRUE(window_->ThumbnailsDock()->isVisible());
  QListView* thumbnails = window_->Thumbnails();
  // In front of the bookmarks that share its place.
  EXPECT_TRUE(QTest::qWaitFor([thumbnails] { return !thumbnails->visibleRegion().isEmpty(); }, 2000));
  ASSERT_NE(thumbnails->model(), nullptr);
  EXPECT_EQ(thumbnails->model()->rowCount(), 30);
  EXPECT_EQ(thumbnails->currentIndex().row(), view->Page());
  const QModelIndex fifth = thumbnails->model()->index(4, 0);
  thumbnails->scrollTo(fifth);
  QTest::mouseClick(thumbnails->viewport(), Qt::LeftButton, {}, thumbnails->visualRect(fifth).center());
  EXPECT_EQ(view->Page(), 4);
  EXPECT_EQ(pageBox->value(), 5);
  Screenshot(window_.get(), "viewer-thumbnails");
}

TEST_F(GuiTest, CtrlFFindsTextPageAfterPageAndMarksTheHits) {
  // "Chapter 1" is on the contents page and on page 2.
  ASSERT_TRUE(window_->OpenFile(Corpus("outlines_links/basicapi.pdf")));
  app::DocumentView* view = window_->CurrentView();
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  QLineEdit* box = window_->FindBox();
  ASSERT_TRUE(box->isVisible());
  ASSERT_TRUE(box->hasFocus());
  QTest::keyClicks(box, "chapter  1");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(view->HitPage(), 0);
  EXPECT_EQ(window_->FindStatus(), "Page 1: hit 1 of 1");
  const std::vector<QRectF> hits = view->HitsOn(0);
  ASSERT_EQ(hits.size(), 1u);
  // The hit covers the words, not the page: about nine characters of text.
  EXPECT_GT(hits.front().width(), 20);
  EXPECT_LT(hits.front().width(), 200);
  EXPECT_LT(hits.front().height(), 30);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(view->HitPage(), 1);
  EXPECT_EQ(view->Page(), 1);
  Screenshot(window_.get(), "viewer-search");
  // On past the end to the first hit again, and back.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(view->HitPage(), 0);
  QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(view->HitPage(), 1);
  // Several hits on a page are gone through one by one.
  box->clear();
  QTest::keyClicks(box, "page");
  view->GoToPage(2);
  QTest::keyClick(window_.get(), Qt::Key_F3);
  EXPECT_EQ(view->HitPage(), 2);
  EXPECT_EQ(view->HitIndex(), 0);

  box->clear();
  QTest::keyClicks(box, "no such words");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(view->HitPage(), -1);
  EXPECT_EQ(window_->FindStatus(), "Not found");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(box->isVisible());
}

TEST_F(GuiTest, LinksGoToTheirPageOrHandWebAddressesToTheDesktop) {
  ASSERT_TRUE(window_->OpenFile(Corpus("outlines_links/basicapi.pdf")));
  app::DocumentView* view = window_->CurrentView();
  std::vector<QUrl> opened;
  view->SetUrlOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  // The contents page links to the chapters.
  const std::vector<app::DocumentView::Link> contents = view->LinksOn(0);
  const auto chapter = std::find_if(contents.begin(), contents.end(), [](const auto& l) { return l.page == 2; });
  ASSERT_NE(chapter, contents.end());
  QTest::mouseMove(view->viewport(), view->WindowPoint(0, chapter->area.center()));
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->WindowPoint(0, chapter->area.center()));
  EXPECT_EQ(view->Page(), 2);
  EXPECT_EQ(window_->findChild<QSpinBox*>("page-box")->value(), 3);

  // The last page's web address goes to the desktop, not to a shell.
  const std::vector<app::DocumentView::Link> last = view->LinksOn(2);
  const auto web = std::find_if(last.begin(), last.end(), [](const auto& l) { return !l.url.isEmpty(); });
  ASSERT_NE(web, last.end());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->WindowPoint(2, web->area.center()));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().toString(), "http://www.tcpdf.org");
  // Addresses that name local files or programs are not followed.
  for (const char* address : {"file:///bin/sh", "javascript:alert(1)", "smb://server/share"}) {
    app::DocumentView::Link link;
    link.url = QUrl(address);
    EXPECT_FALSE(view->Follow(link)) << address;
  }
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace tessarin::testing
