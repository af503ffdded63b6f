/*
 * Runs the viewer's main window: one tab per open document (each a DocumentView), docks for
 * portfolio files, bookmarks and thumbnails, a page and zoom bar, a find bar, and menus that
 * include the host's bar menus. User actions mostly go through OnView, which changes the current
 * view and then calls CurrentChanged; CurrentChanged is the one place that brings the docks,
 * boxes, window title and status bar in line with the current tab. running_ is set while a host
 * command runs, and it blocks saving, closing, finding and starting another command. showingState_
 * marks CurrentChanged's own updates so that box signals do not feed back into the view. The front
 * end is pointed at AdoptDocument, OpenFile and ShowPage on construction and unhooked first on
 * destruction.
 */
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStackedWidget>
#include <QComboBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTimer>

#include "app/gui/DocumentView.h"
#include "app/gui/GuiFrontEnd.h"
#include "app/gui/PortfolioView.h"
#include "app/services/Host.h"
#include "host/HostTypes.h"

namespace tessarin::app {
namespace {

// Most paths the recent list keeps; AddRecent drops the oldest beyond this.
constexpr int kRecentCount = 8;
// Settings key holding the recent paths as a string list, newest first.
constexpr char kRecentKey[] = "viewer/recent";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MainWindow::MainWindow(Host& host, GuiFrontEnd& frontEnd) : host_(host), frontEnd_(frontEnd), tabs_(new QTabWidget) {
  setObjectName("main-window");
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  tabs_->setMovable(true);
  setCentralWidget(tabs_);
  setAcceptDrops(true);
  // Index 0 is an empty placeholder; each portfolio's PortfolioView is added after it.
  portfolios_ = new QStackedWidget;
  // Shown for documents without files, so that coming back to a portfolio
  // shows its files again.
  portfolios_->addWidget(new QWidget);
  portfolioDock_ = new QDockWidget(tr("Portfolio Files"), this);
  portfolioDock_->setObjectName("portfolio-dock");
  portfolioDock_->setWidget(portfolios_);
  portfolioDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::TopDockWidgetArea, portfolioDock_);
  // Hidden until CurrentChanged finds that the current tab is a portfolio.
  portfolioDock_->hide();
  outline_ = new QTreeWidget;
  outline_->setObjectName("outline");
  outline_->setHeaderHidden(true);
  outlineDock_ = new QDockWidget(tr("Bookmarks"), this);
  outlineDock_->setObjectName("outline-dock");
  outlineDock_->setWidget(outline_);
  addDockWidget(Qt::LeftDockWidgetArea, outlineDock_);
  connect(outline_, &QTreeWidget::itemClicked, this, &MainWindow::BookmarkChosen);
  // The pages' thumbnails, beside the bookmarks; drawn as they scroll into
  // the panel.
  thumbnails_ = new QListView;
  thumbnails_->setObjectName("thumbnails");
  thumbnails_->setViewMode(QListView::IconMode);
  thumbnails_->setFlow(QListView::TopToBottom);
  thumbnails_->setWrapping(false);
  thumbnails_->setMovement(QListView::Static);
  thumbnails_->setResizeMode(QListView::Adjust);
  thumbnails_->setUniformItemSizes(true);
  thumbnails_->setSpacing(6);
  thumbnails_->setIconSize(QSize(96, 124));
  thumbnails_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  thumbnails_->setMinimumWidth(140);
  thumbnailsDock_ = new QDockWidget(tr("Thumbnails"), this);
  thumbnailsDock_->setObjectName("thumbnails-dock");
  thumbnailsDock_->setWidget(thumbnails_);
  addDockWidget(Qt::LeftDockWidgetArea, thumbnailsDock_);
  // Both panels share the left area as tabs; the thumbnails start hidden, so no page is drawn
  // small until the user opens them.
  tabifyDockWidget(thumbnailsDock_, outlineDock_);
  thumbnailsDock_->hide();
  connect(thumbnails_, &QListView::clicked, this, [this](const QModelIndex& index) {
    // A row of the view's thumbnail model is a page index from 0.
    if (!showingState_) OnView([&index](DocumentView& v) { v.GoToPage(index.row()); });
  });
  // Filled when shown, so that a hidden panel draws nothing.
  connect(thumbnailsDock_->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
    if (!shown) return;
    // In front of the bookmarks once it is in its place.
    QTimer::singleShot(0, thumbnailsDock_, &QDockWidget::raise);
    // CurrentChanged gives the list its model only while this toggle is checked, so opening the
    // panel is what fills it.
    CurrentChanged();
  });
  connect(outline_, &QTreeWidget::itemActivated, this, &MainWindow::BookmarkChosen);
  connect(tabs_, &QTabWidget::tabCloseRequested, this, &MainWindow::CloseTab);
  connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::CurrentChanged);
  // The host's requests to show a document, open a file or show a page reach this window through
  // these callbacks.
  frontEnd_.SetMainWindow(this);
  frontEnd_.SetViewer([this](host::PDDoc doc, const std::string& title) { return AdoptDocument(doc, title); },
                      [this](const std::string& path) { return OpenFile(path); },
                      [this](host::PDDoc doc, int page) { ShowPage(doc, page); });
  // Order matters: the find bar, menus and toolbar use the docks built above, and the toolbar adds
  // coverPage_, which BuildMenus creates.
  BuildFindBar();
  BuildMenus();
  BuildToolBar();
  resize(1000, 760);
  // Puts the window in its no-document state: plain title, page box disabled, empty status.
  CurrentChanged();
}

// The front end is unhooked first, so host calls made during teardown do not reach this
// half-destroyed window. The active document is cleared and the bookmark objects dropped before
// the views, which own and close their documents, are deleted.
MainWindow::~MainWindow() {
  frontEnd_.SetViewer(nullptr, nullptr, nullptr);
  host_.View().SetActiveDoc(nullptr);
  for (auto& [view, portfolio] : portfolioOf_) delete portfolio;
  portfolioOf_.clear();
  outline_->clear();
  bookmarks_.clear();
  while (tabs_->count() > 0) {
    QWidget* view = tabs_->widget(0);
    tabs_->removeTab(0);
    delete view;
  }
}

// The page box ("n" of the count) and the zoom box above the pages.
void MainWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(tr("Navigation"));
  bar->setObjectName("navigation");
  bar->setMovable(false);
  pageBox_ = new QSpinBox;
  pageBox_->setObjectName("page-box");
  // With tracking off, valueChanged fires on Enter or loss of focus, not per digit, so typing "12"
  // does not jump to page 1 first.
  pageBox_->setKeyboardTracking(false);
  pageCount_ = new QLabel;
  // Wide enough for counts up to six digits, so the bar does not shift between documents.
  pageCount_->setMinimumWidth(pageCount_->fontMetrics().horizontalAdvance(" of 000000 "));
  zoomBox_ = new QComboBox;
  zoomBox_->setObjectName("zoom-box");
  zoomBox_->setEditable(true);
  // Typed percentages are applied but not added to the list.
  zoomBox_->setInsertPolicy(QComboBox::NoInsert);
  zoomBox_->addItems({tr("Fit Width"), tr("Fit Page"), "50%", "75%", "100%", "125%", "150%", "200%", "400%"});
  zoomBox_->setMinimumContentsLength(9);
  // The keys stay the pages' until the user clicks into a box.
  pageBox_->setFocusPolicy(Qt::ClickFocus);
  zoomBox_->setFocusPolicy(Qt::ClickFocus);
  bar->addWidget(new QLabel(tr(" Page ")));
  bar->addWidget(pageBox_);
  bar->addWidget(pageCount_);
  bar->addSeparator();
  bar->addWidget(zoomBox_);
  bar->addSeparator();
  bar->addAction(thumbnailsDock_->toggleViewAction());
  bar->addSeparator();
  bar->addAction(coverPage_);
  // The box counts pages from 1 and the view from 0. showingState_ keeps CurrentChanged's own
  // setValue from calling GoToPage again.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) {
    if (!showingState_) OnView([page](DocumentView& v) { v.GoToPage(page - 1); });
  });
  connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString& text) {
    if (showingState_) return;
    if (text == tr("Fit Width")) return OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Width); });
    if (text == tr("Fit Page")) return OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Page); });
    bool number = false;
    // E.g. "125 %" loses its sign and spaces, giving 125 and a zoom of 1.25; text that is not a
    // number, or zero, is ignored.
    const double percent = QString(text).remove('%').trimmed().toDouble(&number);
    if (number && percent > 0) OnView([percent](DocumentView& v) { v.SetZoom(percent / 100); });
  });
}

// Below the pages: the text sought, the way to go and what was found.
void MainWindow::BuildFindBar() {
  findBar_ = new QToolBar(tr("Find"), this);
  findBar_->setObjectName("find-bar");
  findBar_->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, findBar_);
  findBox_ = new QLineEdit;
  findBox_->setObjectName("find-box");
  findBox_->setPlaceholderText(tr("Find in document"));
  findBox_->setClearButtonEnabled(true);
  findBox_->setMaximumWidth(320);
  findStatus_ = new QLabel;
  findStatus_->setObjectName("find-status");
  findStatus_->setMinimumWidth(findStatus_->fontMetrics().horizontalAdvance(" Page 00000: hit 000 of 000 "));
  findBar_->addWidget(new QLabel(tr(" Find: ")));
  findBar_->addWidget(findBox_);
  findBar_->addAction(tr("Previous"), this, [this] { FindAsked(true); });
  findBar_->addAction(tr("Next"), this, [this] { FindAsked(false); });
  findBar_->addWidget(findStatus_);
  auto* hide = new QAction(tr("Close"), findBar_);
  hide->setShortcut(Qt::Key_Escape);
  // Escape closes the bar only while the focus is inside it.
  hide->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  findBar_->addAction(hide);
  connect(hide, &QAction::triggered, this, [this] {
    findBar_->hide();
    findStatus_->clear();
    if (DocumentView* view = CurrentView()) {
      // Removes the hit marks and hands the keys back to the pages.
      view->ClearFind();
      view->setFocus();
    }
  });
  // Return goes on to the next hit, Shift+Return back.
  connect(findBox_, &QLineEdit::returnPressed, this,
          [this] { FindAsked(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
  // An edit clears the old "hit n of m", which no longer describes the text in the box.
  connect(findBox_, &QLineEdit::textEdited, findStatus_, &QLabel::clear);
  findBar_->hide();
}

// Blank text only opens the bar and focuses it. The wait cursor covers Find, which may search page
// after page on this thread. HitPage and HitIndex count from 0; e.g. page 4, index 1 with three
// hits there shows " Page 5: hit 2 of 3 ". CurrentChanged follows because Find may have moved to
// another page.
void MainWindow::FindAsked(bool backward) {
  DocumentView* view = CurrentView();
  if (!view || running_) return;
  if (findBox_->text().trimmed().isEmpty()) {
    findBar_->show();
    findBox_->setFocus();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool found = view->Find(findBox_->text(), backward);
  QApplication::restoreOverrideCursor();
  if (found)
    findStatus_->setText(tr(" Page %1: hit %2 of %3 ")
                             .arg(view->HitPage() + 1)
                             .arg(view->HitIndex() + 1)
                             .arg(view->HitsOn(view->HitPage()).size()));
  else
    findStatus_->setText(tr(" Not found "));
  CurrentChanged();
}

// Without the padding spaces the label carries for its width.
QString MainWindow::FindStatus() const { return findStatus_->text().trimmed(); }

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, &MainWindow::ChooseFiles);
  recent_ = file->addMenu(tr("Open &Recent"));
  FillRecent();
  file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { Save(); });
  file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, &MainWindow::SaveAsAsked);
  file->addAction(tr("&Print..."), QKeySequence::Print, this, &MainWindow::PrintAsked);
  // Enabled only once AdoptDocument has stored a path in coverPagePath_.
  coverPage_ = file->addAction(tr("Show &Cover Page"), this, [this] {
    if (!coverPagePath_.empty()) OpenFile(coverPagePath_);
  });
  coverPage_->setObjectName("show-cover-page");
  coverPage_->setEnabled(false);
  file->addAction(tr("&Close"), QKeySequence::Close, this, [this] { CloseTab(tabs_->currentIndex()); });
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  // Each step multiplies by 1.25, and Zoom Out divides by it, so in then out returns to the same
  // zoom: 1.0 to 1.25 and back to 1.0.
  QAction* zoomIn = view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this,
                                    [this] { OnView([](DocumentView& v) { v.SetZoom(v.Zoom() * 1.25); }); });
  // Ctrl+= as well: the plus sign needs Shift on most keyboards.
  zoomIn->setShortcuts(QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Equal));
  view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this,
                  [this] { OnView([](DocumentView& v) { v.SetZoom(v.Zoom() / 1.25); }); });
  view->addAction(tr("Actual &Size"), QKeySequence(Qt::CTRL | Qt::Key_0), this,
                  [this] { OnView([](DocumentView& v) { v.SetZoom(1.0); }); });
  view->addAction(tr("Fit &Width"), QKeySequence(Qt::CTRL | Qt::Key_2), this,
                  [this] { OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Width); }); });
  view->addAction(tr("Fit &Page"), QKeySequence(Qt::CTRL | Qt::Key_1), this,
                  [this] { OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Page); }); });
  view->addSeparator();
  // GoToPage clamps, so Next on the last page and Previous on the first stay where they are.
  view->addAction(tr("&Next Page"), QKeySequence(Qt::Key_PageDown), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.Page() + 1); }); });
  view->addAction(tr("&Previous Page"), QKeySequence(Qt::Key_PageUp), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.Page() - 1); }); });
  view->addAction(tr("&First Page"), QKeySequence(Qt::CTRL | Qt::Key_Home), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(0); }); });
  view->addAction(tr("&Last Page"), QKeySequence(Qt::CTRL | Qt::Key_End), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.PageCount() - 1); }); });
  view->addAction(tr("&Go to Page..."), QKeySequence(Qt::CTRL | Qt::Key_G), this, &MainWindow::GoToPageAsked);
  view->addSeparator();
  view->addAction(tr("&Find..."), QKeySequence::Find, this, [this] {
    findBar_->show();
    findBox_->setFocus();
    findBox_->selectAll();
  });
  view->addAction(tr("Find Ne&xt"), QKeySequence(Qt::Key_F3), this, [this] { FindAsked(false); });
  view->addAction(tr("Find Pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3), this, [this] { FindAsked(true); });
  view->addSeparator();
  // The toolbar shows this same toggle action, so the button, the menu item and F4 share one
  // checked state.
  QAction* thumbnails = thumbnailsDock_->toggleViewAction();
  thumbnails->setText(tr("&Thumbnails"));
  thumbnails->setShortcut(QKeySequence(Qt::Key_F4));
  view->addAction(thumbnails);
  QAction* bookmarks = outlineDock_->toggleViewAction();
  bookmarks->setText(tr("&Bookmarks"));
  view->addAction(bookmarks);
  QAction* files = portfolioDock_->toggleViewAction();
  files->setText(tr("Portfolio &Files"));
  view->addAction(files);

  // The host's bar menus as the plug-in filled them.
  QMenu* help = nullptr;
  // A bar menu named "Extensions" gets its own menu; every other non-empty one is merged into one
  // Help menu. Help is created on first need and added after the loop, so it ends up last on the
  // bar.
  for (const MenuNode* node : host_.Menus().Bar()) {
    if (node->name == "Extensions") {
      extensions_ = menuBar()->addMenu(tr("E&xtensions"));
      extensions_->setObjectName("Extensions");
      AddMenuItems(extensions_, *node);
    } else if (!node->items.empty()) {
      if (!help) help = new QMenu(tr("&Help"), this);
      // The actions already there, so the renaming below touches only the items this node just
      // added.
      const QList<QAction*> before = help->actions();
      AddMenuItems(help, *node);
      // The plug-in names its help and its About item alike ("Tessarin..."):
      // the bar menu each came from tells them apart.
      const char* format = node->name == "UsingExtensions"   ? "%1 Help"
                           : node->name == "AboutExtensions" ? "About %1"
                                                             : nullptr;
      // E.g. an item "Name..." from UsingExtensions becomes "Name Help", and from AboutExtensions
      // "About Name"; separators, submenus and items of other menus keep their text.
      for (QAction* action : help->actions())
        if (format && !before.contains(action) && !action->isSeparator() && !action->menu())
          action->setText(tr(format).arg(action->text().remove("...").trimmed()));
    }
  }
  if (help) menuBar()->addMenu(help);
}

// Builds the Qt menu from the host's node, recursing into submenus. Separators are items titled
// "-". Items run by name through RunMenuItem. Submenus, and items whose visible flag is set, are
// re-checked through Shown each time the menu is about to open.
void MainWindow::AddMenuItems(QMenu* menu, const MenuNode& node) {
  std::vector<std::pair<QAction*, const MenuItemNode*>> asked;
  for (const MenuItemNode* item : node.items) {
    if (item->title == "-") {
      menu->addSeparator();
    } else if (item->submenu) {
      QMenu* submenu = menu->addMenu(Q(item->title));
      submenu->setObjectName(Q(item->name));
      AddMenuItems(submenu, *item->submenu);
      asked.emplace_back(submenu->menuAction(), item);
    } else {
      const std::string name = item->name;
      QAction* action = menu->addAction(Q(item->title), this, [this, name] { RunMenuItem(name); });
      action->setObjectName(Q(name));
      if (item->visible) asked.emplace_back(action, item);
    }
  }
  // The plug-in may hide an item at times (a document not installed).
  if (!asked.empty())
    connect(menu, &QMenu::aboutToShow, this, [this, asked] {
      for (const auto& [action, item] : asked) action->setVisible(Shown(*item));
    });
}

// A submenu is shown only when the host allows it and at least one non-separator item in it, at
// any depth, would be shown; a submenu left with nothing visible is hidden.
bool MainWindow::Shown(const MenuItemNode& item) {
  if (!host_.ItemVisible(item)) return false;
  if (!item.submenu) return true;
  for (const MenuItemNode* child : item.submenu->items)
    if (child->title != "-" && Shown(*child)) return true;
  return false;
}

// Returns false without running while another command runs: progress pumps Qt events, so menus can
// be used mid-command. The command acts on the current tab's document, and every view is suspended
// because the command may change any open document. Busy(false) undoes a wait cursor the command
// left on. The error alert comes after the views resume and running_ clears. closeAfterCommand_
// comes from closeEvent; close() then passes through closeEvent again, now asking about unsaved
// changes.
bool MainWindow::RunMenuItem(const std::string& name) {
  if (running_) return false;
  running_ = true;
  DocumentView* current = CurrentView();
  host_.View().SetActiveDoc(current ? current->Doc() : nullptr);
  // The command may change any open document.
  for (int i = 0; i < tabs_->count(); ++i) static_cast<DocumentView*>(tabs_->widget(i))->Suspend();
  std::string error;
  frontEnd_.CommandStarting();
  const bool ran = host_.RunCommand(name, error);
  host_.TakeCommandStatus();
  frontEnd_.ProgressEnd();
  frontEnd_.Busy(false);
  for (int i = 0; i < tabs_->count(); ++i) static_cast<DocumentView*>(tabs_->widget(i))->Resume();
  running_ = false;
  for (int i = 0; i < tabs_->count(); ++i) ShowTitle(i);
  if (!ran) frontEnd_.Alert(error);
  CurrentChanged();
  if (closeAfterCommand_) close();
  return ran;
}

bool MainWindow::OpenFile(const std::string& path) {
  // Relative paths are made absolute, so the tab tooltip and recent list hold full paths.
  const std::string absolute = QFileInfo(Q(path)).absoluteFilePath().toStdString();
  host::HostPath hostPath = host_.Support().PathFromText("Cstring", absolute);
  host::PDDoc doc = nullptr;
  std::string failure;
  try {
    doc = host_.PDModel().DocOpen(hostPath, true);
  } catch (const host::HostError& error) {
    failure = error.what();
  }
  // Released whether or not the open succeeded.
  host_.Support().ReleasePath(hostPath);
  if (!doc) {
    frontEnd_.Alert("The file " + absolute + " cannot be opened: " + failure);
    return false;
  }
  // The view takes over the document and is titled with the file name alone.
  AddTab(new DocumentView(host_, doc, QFileInfo(Q(absolute)).fileName().toStdString(), absolute));
  AddRecent(absolute);
  return true;
}

// Writes a full save of the current document to path. On success the view records the new path,
// and the tab and window titles drop their " *".
bool MainWindow::SaveAs(const std::string& path) {
  DocumentView* view = CurrentView();
  if (!view) return false;
  host::HostPath hostPath = host_.Support().PathFromText("Cstring", path);
  std::string failure;
  try {
    host_.PDModel().DocSave(view->Doc(), host::kSaveFull | host::kSaveCollectGarbage, hostPath, nullptr, nullptr, 0, 0);
  } catch (const host::HostError& error) {
    failure = error.what();
  }
  host_.Support().ReleasePath(hostPath);
  if (!failure.empty()) {
    frontEnd_.Alert("The document cannot be saved as " + path + ": " + failure);
    return false;
  }
  view->Saved(path);
  ShowTitle(tabs_->currentIndex());
  CurrentChanged();
  return true;
}

bool MainWindow::Save() {
  DocumentView* view = CurrentView();
  if (!view || running_) return false;
  // Documents handed over by the host have no path, so saving them asks where.
  return view->Path().empty() ? SaveAsAsked() : SaveAs(view->Path());
}

bool MainWindow::SaveAsAsked() {
  DocumentView* view = CurrentView();
  if (!view || running_) return false;
  QFileDialog picker(this, tr("Save As"), Q(view->Path().empty() ? view->Title() : view->Path()),
                     tr("PDF Files (*.pdf)"));
  picker.setOption(QFileDialog::DontUseNativeDialog, true);
  picker.setAcceptMode(QFileDialog::AcceptSave);
  // E.g. "report" is saved as "report.pdf".
  picker.setDefaultSuffix("pdf");
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return false;
  return SaveAs(picker.selectedFiles().front().toStdString());
}

void MainWindow::PrintAsked() {
  DocumentView* view = CurrentView();
  if (!view || running_ || view->PageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Q(view->Title()));
  QPrintDialog dialog(&printer, this);
  // Limits the dialog's range to the document's pages; Print then uses the range chosen, or all
  // pages.
  dialog.setMinMax(1, view->PageCount());
  if (dialog.exec() != QDialog::Accepted) return;
  std::string error;
  if (!view->Print(printer, error)) frontEnd_.Alert("The document cannot be printed: " + error);
}

void MainWindow::ShowTitle(int index) {
  auto* view = static_cast<DocumentView*>(tabs_->widget(index));
  if (!view) return;
  // A trailing " *" marks unsaved changes; the tooltip is the path (empty for documents the host
  // handed over).
  tabs_->setTabText(index, Q(view->Title()) + (view->Modified() ? " *" : ""));
  tabs_->setTabToolTip(index, Q(view->Path()));
}

// True when the document may be closed. The tab is brought forward so the question refers to the
// visible document. Discard allows the close. Save allows it only when saving succeeded, so a
// failed save or a cancelled Save As keeps it open, as do Cancel and closing the box.
bool MainWindow::MayClose(DocumentView& view) {
  if (!view.Modified()) return true;
  tabs_->setCurrentWidget(&view);
  const auto answer = QMessageBox::warning(
      this, QApplication::applicationDisplayName(),
      tr("The document %1 has unsaved changes.\nDo you want to save them?").arg(Q(view.Title())),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Discard) return true;
  return answer == QMessageBox::Save && Save();
}

// Every tab holding doc is made current and moved to page; nothing happens when no tab holds it.
void MainWindow::ShowPage(host::PDDoc doc, int page) {
  for (int i = 0; i < tabs_->count(); ++i) {
    auto* view = static_cast<DocumentView*>(tabs_->widget(i));
    if (view->Doc() != doc) continue;
    tabs_->setCurrentIndex(i);
    view->GoToPage(page);
    CurrentChanged();
  }
}

// While a command runs, a document the host hands over that has a file on disk is not shown. Its
// path becomes the cover page, offered by Show Cover Page, and false is returned. A path that
// cannot be read counts as none. Otherwise it opens in a new tab without a path, titled "Untitled"
// when no title was given.
bool MainWindow::AdoptDocument(host::PDDoc doc, const std::string& title) {
  if (running_) {
    std::string path;
    try {
      path = host_.PDModel().DocGetPath(doc);
    } catch (const host::HostError&) {
    }
    if (!path.empty()) {
      coverPagePath_ = path;
      coverPage_->setEnabled(true);
      coverPage_->setToolTip(tr("Open %1").arg(Q(path)));
      return false;
    }
  }
  AddTab(new DocumentView(host_, doc, title.empty() ? tr("Untitled").toStdString() : title, ""));
  return true;
}

void MainWindow::AddTab(DocumentView* view) {
  // Scrolling, Ctrl+wheel or links in the view refresh the page box, zoom box and status.
  view->SetChangedHandler([this] { CurrentChanged(); });
  if (PortfolioView::IsPortfolio(host_, view->Doc())) {
    // Embedded files the portfolio opens become tabs through OpenFile; its second callback hides
    // the files dock.
    auto* portfolio = new PortfolioView(
        host_, view->Doc(), [this](const std::string& path) { return OpenFile(path); },
        [this] { portfolioDock_->hide(); });
    portfolios_->addWidget(portfolio);
    // Registered before the tab is added and made current, since making it current runs
    // CurrentChanged, which looks the portfolio up.
    portfolioOf_[view] = portfolio;
  }
  const int index = tabs_->addTab(view, Q(view->Title()));
  ShowTitle(index);
  tabs_->setCurrentIndex(index);
  // The arrow keys and the wheel go to the pages.
  view->setFocus();
}

// False for an index out of range (-1 when no tab is open), while a command runs, or when the user
// keeps unsaved changes. Bookmarks of this document are dropped before it is closed, and its
// portfolio view is deleted before the view itself, which closes the document.
bool MainWindow::CloseTab(int index) {
  if (index < 0 || index >= tabs_->count() || running_) return false;
  auto* view = static_cast<DocumentView*>(tabs_->widget(index));
  if (!MayClose(*view)) return false;
  if (view->Doc() == outlineDoc_) {
    outline_->clear();
    bookmarks_.clear();
    outlineDoc_ = nullptr;
  }
  if (auto portfolio = portfolioOf_.find(view); portfolio != portfolioOf_.end()) {
    delete portfolio->second;
    portfolioOf_.erase(portfolio);
  }
  tabs_->removeTab(tabs_->indexOf(view));
  delete view;
  return true;
}

// Each tab is added through AddTab as a DocumentView, which makes the cast hold; null without
// tabs.
DocumentView* MainWindow::CurrentView() const { return static_cast<DocumentView*>(tabs_->currentWidget()); }

// Null when no tab is open or the current document is not a portfolio.
PortfolioView* MainWindow::CurrentPortfolio() const {
  const auto found = portfolioOf_.find(CurrentView());
  return found == portfolioOf_.end() ? nullptr : found->second;
}

// Titles only: a bookmark's page is looked up when it is chosen.
void MainWindow::FillOutline() {
  DocumentView* view = CurrentView();
  host::PDDoc doc = view && !running_ ? view->Doc() : nullptr;
  if (doc == outlineDoc_) return;
  outlineDoc_ = doc;
  outline_->clear();
  bookmarks_.clear();
  outlineDock_->hide();
  if (!doc) return;
  try {
    auto& model = host_.PDModel();
    std::function<void(const host::CosObj&, QTreeWidgetItem*, int)> add = [&](const host::CosObj& parent,
                                                                              QTreeWidgetItem* under, int depth) {
      for (host::CosObj child = model.BookmarkFirstChild(parent); !child.IsNull() && depth < 64;
           child = model.BookmarkNext(child)) {
        auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(outline_);
        item->setText(0, Q(model.BookmarkGetTitle(child)));
        item->setData(0, Qt::UserRole, static_cast<int>(bookmarks_.size()));
        bookmarks_.push_back(child);
        add(child, item, depth + 1);
        if (model.BookmarkIsOpen(child)) item->setExpanded(true);
        if (bookmarks_.size() > 1000000) return;
      }
    };
    add(model.BookmarkRoot(doc), nullptr, 0);
  } catch (const host::HostError&) {
    // A damaged outline shows what could be read of it.
  }
  outlineDock_->setVisible(!bookmarks_.empty());
}

// Follows only GoTo actions whose destination names a page in the current document; other actions,
// a stale tree from another document and host errors are ignored.
void MainWindow::BookmarkChosen(QTreeWidgetItem* item) {
  DocumentView* view = CurrentView();
  const auto index = static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt());
  if (!view || running_ || view->Doc() != outlineDoc_ || index >= bookmarks_.size()) return;
  try {
    auto& model = host_.PDModel();
    const host::CosObj action = model.BookmarkGetAction(view->Doc(), bookmarks_[index]);
    if (action.IsNull() || model.ActionGetType(action) != "GoTo") return;
    host::PDModelTable::DestAttributes where;
    if (model.DestGetAttributes(view->Doc(), model.ActionGetDest(action), where) && where.page >= 0) {
      view->GoToPage(where.page);
      CurrentChanged();
    }
  } catch (const host::HostError&) {
  }
}

// The portfolio dock follows the current tab. Its resize waits for the event loop so the dock is
// already placed; e.g. in a 900 pixel window it gets 600. The active document is left alone while
// running, as RunMenuItem set it for the command.
void MainWindow::CurrentChanged() {
  DocumentView* view = CurrentView();
  FillOutline();
  PortfolioView* portfolio = CurrentPortfolio();
  if (portfolio && portfolios_->currentWidget() != portfolio) {
    portfolios_->setCurrentWidget(portfolio);
    portfolioDock_->show();
    // Once the dock has its place: the files take most of the window.
    QTimer::singleShot(0, this, [this] { resizeDocks({portfolioDock_}, {height() * 2 / 3}, Qt::Vertical); });
  } else if (!portfolio) {
    portfolios_->setCurrentIndex(0);
    portfolioDock_->hide();
  }
  if (!running_) host_.View().SetActiveDoc(view ? view->Doc() : nullptr);
  setWindowTitle(view ? Q(view->Title()) + (view->Modified() ? " *" : "") + " - Tessarin" : QString("Tessarin"));
  showingState_ = true;
  pageBox_->setEnabled(view && view->PageCount() > 0);
  zoomBox_->setEnabled(view != nullptr);
  if (view) {
    // The range stays at least 1 to 1, even for a document without pages.
    pageBox_->setRange(1, std::max(1, view->PageCount()));
    pageBox_->setValue(view->Page() + 1);
    pageCount_->setText(tr(" of %1 ").arg(view->PageCount()));
    // E.g. a zoom of 1.25 shows "125%".
    zoomBox_->setEditText(QString("%1%").arg(qRound(view->Zoom() * 100)));
  } else {
    pageCount_->clear();
  }
  // The thumbnails of the document shown, the page in view marked.
  if (thumbnailsDock_->toggleViewAction()->isChecked()) {
    QAbstractItemModel* pages = view ? view->Thumbnails() : nullptr;
    if (thumbnails_->model() != pages) {
      QItemSelectionModel* selection = thumbnails_->selectionModel();
      thumbnails_->setModel(pages);
      // setModel does not delete the view's old selection model, so it is deleted here.
      delete selection;
    }
    if (view && view->PageCount() > 0) {
      const QModelIndex page = pages->index(view->Page(), 0);
      thumbnails_->setCurrentIndex(page);
      thumbnails_->scrollTo(page);
    }
  }
  showingState_ = false;
  // The document's label and the page number, e.g. "Page iii (3 of 120)".
  if (view && view->PageCount() > 0)
    statusBar()->showMessage(
        tr("Page %1 (%2 of %3)").arg(Q(view->PageLabel(view->Page()))).arg(view->Page() + 1).arg(view->PageCount()));
  else
    statusBar()->clearMessage();
}

// Does nothing without a tab; otherwise runs action on the current view, then refreshes everything
// CurrentChanged keeps in line.
template <typename Action>
void MainWindow::OnView(Action action) {
  if (DocumentView* view = CurrentView()) {
    action(*view);
    CurrentChanged();
  }
}

void MainWindow::ChooseFiles() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, tr("Open"), QString(), tr("PDF Files (*.pdf);;All Files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
  // Each file gets its own tab; a file that fails shows its own alert and the rest still open.
  for (const QString& path : paths) OpenFile(path.toStdString());
}

// The text is first tried as a page label, then as a number. E.g. "iii" finds a labelled page;
// "12" finds a page labelled "12" if there is one, else page index 11. Text that is neither gives
// 0 - 1 = -1, and like any index past the end it is reported as no such page.
void MainWindow::GoToPageAsked() {
  DocumentView* view = CurrentView();
  if (!view || view->PageCount() == 0) return;
  bool ok = false;
  const QString label =
      QInputDialog::getText(this, tr("Go to Page"), tr("Page (1 to %1, or its label):").arg(view->PageCount()),
                            QLineEdit::Normal, QString(), &ok);
  if (!ok || label.isEmpty()) return;
  int page = -1;
  try {
    page = host_.PDModel().DocPageLabelToIndex(view->Doc(), label.toStdString());
  } catch (const host::HostError&) {
  }
  bool number = false;
  if (page < 0) page = label.toInt(&number) - 1;
  if (page < 0 || page >= view->PageCount()) {
    frontEnd_.Alert("The document has no page " + label.toStdString() + ".");
    return;
  }
  view->GoToPage(page);
  CurrentChanged();
}

// Moves path to the front of the stored list, without duplicates; e.g. reopening the third entry
// makes it first, and a ninth distinct path pushes out the oldest.
void MainWindow::AddRecent(const std::string& path) {
  QSettings settings("Tessarin", "tessarin-gui");
  QStringList recent = settings.value(kRecentKey).toStringList();
  recent.removeAll(Q(path));
  recent.prepend(Q(path));
  while (recent.size() > kRecentCount) recent.removeLast();
  settings.setValue(kRecentKey, recent);
  FillRecent();
}

void MainWindow::FillRecent() {
  recent_->clear();
  // Each entry opens its path through OpenFile, so a file that is gone gets OpenFile's alert; the
  // menu is disabled when the list is empty.
  const QStringList recent = QSettings("Tessarin", "tessarin-gui").value(kRecentKey).toStringList();
  for (const QString& path : recent) recent_->addAction(path, this, [this, path] { OpenFile(path.toStdString()); });
  recent_->setEnabled(!recent.isEmpty());
}

// When idle, every modified tab is asked about, and one kept open keeps the window open. While a
// command runs the close is always refused; on confirmation the command is asked to cancel, and
// RunMenuItem closes the window once it returns.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!running_) {
    for (int i = 0; i < tabs_->count(); ++i)
      if (!MayClose(*static_cast<DocumentView*>(tabs_->widget(i)))) return event->ignore();
    event->accept();
    return;
  }
  event->ignore();
  if (frontEnd_.Confirm("A command is still running.\nDo you want to cancel it and close the window?")) {
    closeAfterCommand_ = true;
    frontEnd_.RequestCancel();
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted; the drop opens only local files among them.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) OpenFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

}  // namespace tessarin::app
