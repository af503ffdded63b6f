/*
 * Implements the callbacks the host runs after the handshake, all sharing the host::Tables()
 * record and TheApp(). Start-up installs the document hooks and menus before reading settings.
 * Unload releases the mail library and the watermark. When saving the settings fails, it reports
 * this in the log and, if the view table exists, in an alert.
 */
#include "plugin/Lifecycle.h"

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "email/CEMLFile.h"
#include "email/MessageDocument.h"
#include "host/Tables.h"
#include "plugin/CSettingsRegistry.h"
#include "plugin/CommandTable.h"
#include "plugin/Handshake.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/Log.h"
#include "util/HostFiles.h"

namespace tessarin {

bool ExportTables() { return true; }

bool ImportReplaceAndRegister() {
  host::AcquiredTables& tables = host::Tables();
  try {
    // dynamic_cast gives nullptr when the returned table is not a FormsTable, and a host error
    // also leaves forms null, so every user of tables.forms must test it; the callback answers
    // true either way.
    tables.forms = dynamic_cast<host::FormsTable*>(
        tables.core->GetTable(tables.core->AtomFromString("Forms"), kFormsTableVersion));
  } catch (const host::HostError&) {
    tables.forms = nullptr;
  }
  return true;
}

bool PluginInit() {
  CAcrobatDoc::SetPageContentHooks(CAcrobatPage::ContentHooks());
  CAcrobatDoc::SetMessageHook(&OpenMessageDocument);
  BuildMenus();
  if (CTessarinApp* app = TheApp()) {
    // The log lives there too, whether or not the settings are read.
    EnsureParentFolder(app->LogFile());
    app->AskSettingsPlace();
    // An empty settings path skips loading, and the result of LoadAtStart is not checked, so
    // start-up answers true regardless.
    if (!app->SettingsFile().empty()) Settings().LoadAtStart(app->SettingsFile());
  }
  return true;
}

bool PluginUnload() {
  CEMLFile::ReleaseLibrary();
  CTessarinApp* app = TheApp();
  std::string failure;
  // Short-circuit order matters: SaveAtUnload runs only when there is an app that keeps settings,
  // so past the early return app is never null.
  const bool saved = !app || !app->KeepsSettings() || Settings().SaveAtUnload(app->SettingsFile(), &failure);
  // Released after the save and whether or not the save succeeded.
  Settings().watermark.Release();
  if (saved) return true;
  // The choices of this run are lost; the file keeps those of the last save.
  const std::string message = "The settings could not be saved to " + app->SettingsFile() +
                              (failure.empty() ? std::string(".") : ": " + failure);
  // For example, a failure text "disk full" gives "...saved to <path>: disk full", and an empty
  // one ends the sentence with "."; unload still answers true.
  LogLine(message);
  // Without the view table the failure is only logged.
  if (host::Tables().view) host::Tables().view->Alert(message);
  return true;
}

}  // namespace tessarin
