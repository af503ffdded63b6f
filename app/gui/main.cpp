// tessarin-gui: the host's desktop window. Loads the plug-in module, shows
// its menus and the PDFs named on the command line.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <iostream>

#include "app/gui/GuiFrontEnd.h"
#include "app/gui/MainWindow.h"
#include "app/services/Host.h"
#include "app/services/ModulePath.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("tessarin-gui");
  QApplication::setApplicationDisplayName("Tessarin");
  QApplication::setApplicationVersion(TESSARIN_VERSION);
  QApplication::setWindowIcon(QIcon::fromTheme("tessarin", QIcon(":/tessarin.png")));

  tessarin::app::GuiFrontEnd frontEnd;
  tessarin::app::Host host(frontEnd);
  std::string error;
  if (!host.LoadPlugIn(tessarin::app::PlugInModulePath(argv[0]), error)) {
    std::cerr << error << "\n";
    QMessageBox::critical(nullptr, "Tessarin", QString::fromStdString(error));
    return 1;
  }
  int status = 0;
  {
    tessarin::app::MainWindow window(host, frontEnd);
    window.show();
    for (const QString& path : QApplication::arguments().mid(1)) window.OpenFile(path.toStdString());
    status = QApplication::exec();
  }
  host.UnloadPlugIn();
  return status;
}
