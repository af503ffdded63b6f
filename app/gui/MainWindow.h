// The host's main window: the viewer (one tab per open PDF, a portfolio's
// files above its cover sheet), the File and View menus, the "Extensions" menu built from the plug-in's menu tree and
// the Help menu with the plug-in's help and About items.
//
// Commands run on this thread; while one runs, a second is refused and
// closing the window asks first, then cancels the job and closes when it
// has stopped. The current tab is the host's active document.
#pragma once

#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "host/CosTable.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListView;
class QSpinBox;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessarin::app {

class DocumentView;
class GuiFrontEnd;
class PortfolioView;
class Host;
struct MenuNode;
struct MenuItemNode;

class MainWindow : public QMainWindow {
 public:
  MainWindow(Host& host, GuiFrontEnd& frontEnd);
  ~MainWindow() override;

  // Opens a PDF in a new tab; a file that cannot be opened is told in a
  // message box and the window stays as it was. False then.
  bool OpenFile(const std::string& path);
  // Shows a document the host hands over; the tab owns it. One a running
  // command hands over from a file (the job's cover page) is only offered:
  // false then, and Show Cover Page opens the file.
  bool AdoptDocument(host::PDDoc doc, const std::string& title);
  // Runs the plug-in's menu item of that language-independent name, as
  // choosing it does. False when there is none or a command is running.
  bool RunMenuItem(const std::string& name);
  // Writes the current document to path (the file picker asks first when
  // the file exists); a failure is told in a message box. False then.
  bool SaveAs(const std::string& path);
  // Saves the current document where it lives (asking where when it lives
  // nowhere yet). False when not saved.
  bool Save();
  // Closes the tab, asking first whether to save unsaved changes; false
  // when the user kept it open (or its save failed).
  bool CloseTab(int index);
  bool CommandRunning() const { return running_; }

  DocumentView* CurrentView() const;
  // The current tab's portfolio files; nullptr when it is no portfolio.
  PortfolioView* CurrentPortfolio() const;
  QDockWidget* PortfolioDock() const { return portfolioDock_; }
  // The current document's outline (bookmarks), each going to its page.
  QTreeWidget* Outline() const { return outline_; }
  QDockWidget* ThumbnailsDock() const { return thumbnailsDock_; }
  QListView* Thumbnails() const { return thumbnails_; }
  // The search bar (Ctrl+F): its field, and what it says of the last search.
  QLineEdit* FindBox() const { return findBox_; }
  QString FindStatus() const;
  QTabWidget* Tabs() const { return tabs_; }
  QMenu* ExtensionsMenu() const { return extensions_; }
  QAction* CoverPageAction() const { return coverPage_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void FillOutline();
  void BookmarkChosen(QTreeWidgetItem* item);
  void BuildFindBar();
  void FindAsked(bool backward);
  void AddMenuItems(QMenu* menu, const MenuNode& node);
  // Whether the plug-in shows the item now; a submenu with nothing shown is
  // hidden.
  bool Shown(const MenuItemNode& item);
  void AddTab(DocumentView* view);
  // Save, discard or keep: true when the view may go.
  bool MayClose(DocumentView& view);
  // The tab's title with the modified marker.
  void ShowTitle(int index);
  void CurrentChanged();
  void ChooseFiles();
  void GoToPageAsked();
  bool SaveAsAsked();
  void PrintAsked();
  void ShowPage(host::PDDoc doc, int page);
  void AddRecent(const std::string& path);
  void FillRecent();
  template <typename Action>
  void OnView(Action action);

  Host& host_;
  GuiFrontEnd& frontEnd_;
  QTabWidget* tabs_;
  QMenu* extensions_ = nullptr;
  QMenu* recent_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageCount_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QAction* coverPage_ = nullptr;
  std::string coverPagePath_;
  // The boxes are being set from the view: their signals are no requests.
  bool showingState_ = false;
  // A portfolio opens on its files, shown above its cover sheet.
  QDockWidget* portfolioDock_ = nullptr;
  QStackedWidget* portfolios_ = nullptr;
  std::map<DocumentView*, PortfolioView*> portfolioOf_;
  QDockWidget* outlineDock_ = nullptr;
  QTreeWidget* outline_ = nullptr;
  host::PDDoc outlineDoc_ = nullptr;
  std::vector<host::CosObj> bookmarks_;  // by the items' index
  QDockWidget* thumbnailsDock_ = nullptr;
  QListView* thumbnails_ = nullptr;
  QToolBar* findBar_ = nullptr;
  QLineEdit* findBox_ = nullptr;
  QLabel* findStatus_ = nullptr;
  bool running_ = false;
  bool closeAfterCommand_ = false;
};

}  // namespace tessarin::app
