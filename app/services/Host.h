// The host program's services in one place: it offers its tables, loads a
// plug-in module through PlugInMain and the handshake, keeps the menu tree,
// runs commands and unloads the plug-in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/convert/ToPdfConverters.h"
#include "app/pdf/CosTableImpl.h"
#include "app/pdf/DocumentTablesImpl.h"
#include "app/pdf/PDModelTableImpl.h"
#include "app/services/CoreTableImpl.h"
#include "app/services/ExtraTableImpl.h"
#include "app/services/FrontEnd.h"
#include "app/services/MenuTree.h"
#include "app/services/SupportTableImpl.h"
#include "app/services/ViewTableImpl.h"
#include "app/services/WinTableImpl.h"
#include "host/Handshake.h"
#include "host/Tables.h"

namespace tessarin::app {

// The version every table is offered at.
constexpr std::uint32_t kHostTableVersion = 0x90000;

class Host {
 public:
  explicit Host(FrontEnd& frontEnd,
                const std::vector<std::string>& barMenus = {"Extensions", "UsingExtensions", "AboutExtensions"});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // dlopen, PlugInMain, handshake, handshake callbacks, import and init.
  // False with a reason when the module cannot be loaded or refuses.
  bool LoadPlugIn(const std::string& modulePath, std::string& error);
  // The unload step, then the module is closed. Nothing when none is loaded.
  void UnloadPlugIn();

  // Runs the menu item of that language-independent name. False with a
  // reason when there is no such item or it has no command.
  bool RunCommand(const std::string& name, std::string& error);
  // Whether the plug-in wants the item shown now.
  bool ItemVisible(const MenuItemNode& item);
  host::CommandStatus TakeCommandStatus() { return view_.TakeCommandStatus(); }

  // Fills tables with the host's own tables, as a handshake would, for code
  // linked into the host program itself (tests).
  void InstallInto(host::AcquiredTables& tables);

  MenuTree& Menus() { return menus_; }
  CoreTableImpl& Core() { return core_; }
  ViewTableImpl& View() { return view_; }
  PDModelTableImpl& PDModel() { return pdModel_; }
  SupportTableImpl& Support() { return support_; }
  CosTableImpl& Cos() { return cos_; }
  ExtraTableImpl& Extra() { return extra_; }
  WinTableImpl& Win() { return win_; }

 private:
  void OfferTables();

  FrontEnd& frontEnd_;
  MenuTree menus_;
  CoreTableImpl core_;
  SupportTableImpl support_;
  ViewTableImpl view_;
  WinTableImpl win_;
  ExtraTableImpl extra_;
  CosTableImpl cos_;
  PDModelTableImpl pdModel_;
  ToPdfConverters converters_;
  PDFEditWriteTableImpl pdfEditWrite_;
  PDFEditReadTableImpl pdfEditRead_;
  PDSysFontTableImpl pdSysFont_;
  PagePDEContentTableImpl pagePDEContent_;
  PDSWriteTableImpl pdsWrite_;
  PDSReadTableImpl pdsRead_;
  PDMetadataTableImpl pdMetadata_;
  FormsTableImpl forms_;

  void* module_ = nullptr;
  host::HandshakeCallbacksRecord callbacks_;
  bool initialised_ = false;
};

}  // namespace tessarin::app
