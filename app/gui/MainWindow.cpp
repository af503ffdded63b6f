#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>

#include "app/gui/DocumentView.h"
#include "app/gui/GuiFrontEnd.h"
#include "app/services/Host.h"
#include "host/HostTypes.h"

namespace tessarin::app {
namespace {

constexpr int kRecentCount = 8;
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
  connect(tabs_, &QTabWidget::tabCloseRequested, this, &MainWindow::CloseTab);
  connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::CurrentChanged);
  frontEnd_.SetMainWindow(this);
  frontEnd_.SetViewer([this](host::PDDoc doc, const std::string& title) { return AdoptDocument(doc, title); },
                      [this](const std::string& path) { return OpenFile(path); },
                      [this](host::PDDoc doc, int page) { ShowPage(doc, page); });
  BuildMenus();
  resize(1000, 760);
  CurrentChanged();
}

MainWindow::~MainWindow() {
  frontEnd_.SetViewer(nullptr, nullptr, nullptr);
  host_.View().SetActiveDoc(nullptr);
  while (tabs_->count() > 0) {
    QWidget* view = tabs_->widget(0);
    tabs_->removeTab(0);
    delete view;
  }
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, &MainWindow::ChooseFiles);
  recent_ = file->addMenu(tr("Open &Recent"));
  FillRecent();
  file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, &MainWindow::SaveAsAsked);
  file->addAction(tr("&Close"), QKeySequence::Close, this, [this] { CloseTab(tabs_->currentIndex()); });
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this,
                  [this] { OnView([](DocumentView& v) { v.SetZoom(v.Zoom() * 1.25); }); });
  view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this,
                  [this] { OnView([](DocumentView& v) { v.SetZoom(v.Zoom() / 1.25); }); });
  view->addAction(tr("Actual &Size"), QKeySequence(Qt::CTRL | Qt::Key_0), this,
                  [this] { OnView([](DocumentView& v) { v.SetZoom(1.0); }); });
  view->addAction(tr("Fit &Width"), QKeySequence(Qt::CTRL | Qt::Key_2), this,
                  [this] { OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Width); }); });
  view->addAction(tr("Fit &Page"), QKeySequence(Qt::CTRL | Qt::Key_1), this,
                  [this] { OnView([](DocumentView& v) { v.SetFit(DocumentView::Fit::Page); }); });
  view->addSeparator();
  view->addAction(tr("&Next Page"), QKeySequence(Qt::Key_PageDown), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.Page() + 1); }); });
  view->addAction(tr("&Previous Page"), QKeySequence(Qt::Key_PageUp), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.Page() - 1); }); });
  view->addAction(tr("&First Page"), QKeySequence(Qt::CTRL | Qt::Key_Home), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(0); }); });
  view->addAction(tr("&Last Page"), QKeySequence(Qt::CTRL | Qt::Key_End), this,
                  [this] { OnView([](DocumentView& v) { v.GoToPage(v.PageCount() - 1); }); });
  view->addAction(tr("&Go to Page..."), QKeySequence(Qt::CTRL | Qt::Key_G), this, &MainWindow::GoToPageAsked);

  // The host's bar menus as the plug-in filled them.
  QMenu* help = nullptr;
  for (const MenuNode* node : host_.Menus().Bar()) {
    if (node->name == "Extensions") {
      extensions_ = menuBar()->addMenu(tr("E&xtensions"));
      extensions_->setObjectName("Extensions");
      AddMenuItems(extensions_, *node);
    } else if (!node->items.empty()) {
      if (!help) help = new QMenu(tr("&Help"), this);
      AddMenuItems(help, *node);
    }
  }
  if (help) menuBar()->addMenu(help);
}

void MainWindow::AddMenuItems(QMenu* menu, const MenuNode& node) {
  for (const MenuItemNode* item : node.items) {
    if (item->title == "-") {
      menu->addSeparator();
    } else if (item->submenu) {
      QMenu* submenu = menu->addMenu(Q(item->title));
      submenu->setObjectName(Q(item->name));
      AddMenuItems(submenu, *item->submenu);
    } else {
      const std::string name = item->name;
      QAction* action = menu->addAction(Q(item->title), this, [this, name] { RunMenuItem(name); });
      action->setObjectName(Q(name));
    }
  }
}

bool MainWindow::RunMenuItem(const std::string& name) {
  if (running_) return false;
  running_ = true;
  DocumentView* current = CurrentView();
  host_.View().SetActiveDoc(current ? current->Doc() : nullptr);
  // The command may change any open document.
  for (int i = 0; i < tabs_->count(); ++i) static_cast<DocumentView*>(tabs_->widget(i))->Suspend();
  std::string error;
  const bool ran = host_.RunCommand(name, error);
  host_.TakeCommandStatus();
  frontEnd_.ProgressEnd();
  frontEnd_.Busy(false);
  for (int i = 0; i < tabs_->count(); ++i) static_cast<DocumentView*>(tabs_->widget(i))->Resume();
  running_ = false;
  if (!ran) frontEnd_.Alert(error);
  CurrentChanged();
  if (closeAfterCommand_) close();
  return ran;
}

bool MainWindow::OpenFile(const std::string& path) {
  const std::string absolute = QFileInfo(Q(path)).absoluteFilePath().toStdString();
  host::HostPath hostPath = host_.Support().PathFromText("Cstring", absolute);
  host::PDDoc doc = nullptr;
  std::string failure;
  try {
    doc = host_.PDModel().DocOpen(hostPath, true);
  } catch (const host::HostError& error) {
    failure = error.what();
  }
  host_.Support().ReleasePath(hostPath);
  if (!doc) {
    frontEnd_.Alert("The file " + absolute + " cannot be opened: " + failure);
    return false;
  }
  AddTab(new DocumentView(host_, doc, QFileInfo(Q(absolute)).fileName().toStdString(), absolute));
  AddRecent(absolute);
  return true;
}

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
  return true;
}

void MainWindow::SaveAsAsked() {
  DocumentView* view = CurrentView();
  if (!view || running_) return;
  QFileDialog picker(this, tr("Save As"), Q(view->Path()), tr("PDF Files (*.pdf)"));
  picker.setOption(QFileDialog::DontUseNativeDialog, true);
  picker.setAcceptMode(QFileDialog::AcceptSave);
  picker.setDefaultSuffix("pdf");
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
  SaveAs(picker.selectedFiles().front().toStdString());
}

void MainWindow::ShowPage(host::PDDoc doc, int page) {
  for (int i = 0; i < tabs_->count(); ++i) {
    auto* view = static_cast<DocumentView*>(tabs_->widget(i));
    if (view->Doc() != doc) continue;
    tabs_->setCurrentIndex(i);
    view->GoToPage(page);
    CurrentChanged();
  }
}

bool MainWindow::AdoptDocument(host::PDDoc doc, const std::string& title) {
  AddTab(new DocumentView(host_, doc, title.empty() ? tr("Untitled").toStdString() : title, ""));
  return true;
}

void MainWindow::AddTab(DocumentView* view) {
  const int index = tabs_->addTab(view, Q(view->Title()));
  tabs_->setTabToolTip(index, Q(view->Path()));
  tabs_->setCurrentIndex(index);
}

void MainWindow::CloseTab(int index) {
  if (index < 0 || running_) return;
  QWidget* view = tabs_->widget(index);
  tabs_->removeTab(index);
  delete view;
}

DocumentView* MainWindow::CurrentView() const { return static_cast<DocumentView*>(tabs_->currentWidget()); }

void MainWindow::CurrentChanged() {
  DocumentView* view = CurrentView();
  if (!running_) host_.View().SetActiveDoc(view ? view->Doc() : nullptr);
  setWindowTitle(view ? Q(view->Title()) + " - Tessarin" : QString("Tessarin"));
  if (view && view->PageCount() > 0)
    statusBar()->showMessage(
        tr("Page %1 (%2 of %3)").arg(Q(view->PageLabel(view->Page()))).arg(view->Page() + 1).arg(view->PageCount()));
  else
    statusBar()->clearMessage();
}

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
  for (const QString& path : paths) OpenFile(path.toStdString());
}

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
  const QStringList recent = QSettings("Tessarin", "tessarin-gui").value(kRecentKey).toStringList();
  for (const QString& path : recent) recent_->addAction(path, this, [this, path] { OpenFile(path.toStdString()); });
  recent_->setEnabled(!recent.isEmpty());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!running_) {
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
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) OpenFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

}  // namespace tessarin::app
