// The host's main window: the viewer (one tab per open PDF), the File and
// View menus, the "Extensions" menu built from the plug-in's menu tree and
// the Help menu with the plug-in's help and About items.
//
// Commands run on this thread; while one runs, a second is refused and
// closing the window asks first, then cancels the job and closes when it
// has stopped. The current tab is the host's active document.
#pragma once

#include <QMainWindow>
#include <string>

#include "host/CosTable.h"

class QMenu;
class QTabWidget;

namespace tessarin::app {

class DocumentView;
class GuiFrontEnd;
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
  // Shows a document the host hands over; the tab owns it.
  bool AdoptDocument(host::PDDoc doc, const std::string& title);
  // Runs the plug-in's menu item of that language-independent name, as
  // choosing it does. False when there is none or a command is running.
  bool RunMenuItem(const std::string& name);
  // Writes the current document to path (the file picker asks first when
  // the file exists); a failure is told in a message box. False then.
  bool SaveAs(const std::string& path);
  bool CommandRunning() const { return running_; }

  DocumentView* CurrentView() const;
  QTabWidget* Tabs() const { return tabs_; }
  QMenu* ExtensionsMenu() const { return extensions_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void AddMenuItems(QMenu* menu, const MenuNode& node);
  void AddTab(DocumentView* view);
  void CloseTab(int index);
  void CurrentChanged();
  void ChooseFiles();
  void GoToPageAsked();
  void SaveAsAsked();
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
  bool running_ = false;
  bool closeAfterCommand_ = false;
};

}  // namespace tessarin::app
