#include "plugin/Lifecycle.h"

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/Tables.h"
#include "plugin/CSettingsRegistry.h"
#include "plugin/CTessarinApp.h"
#include "plugin/CommandTable.h"
#include "plugin/Handshake.h"

namespace tessarin {

bool ExportTables() { return true; }

bool ImportReplaceAndRegister() {
  host::AcquiredTables& tables = host::Tables();
  try {
    tables.forms = dynamic_cast<host::FormsTable*>(
        tables.core->GetTable(tables.core->AtomFromString("Forms"), kFormsTableVersion));
  } catch (const host::HostError&) {
    tables.forms = nullptr;
  }
  return true;
}

bool PluginInit() {
  CAcrobatDoc::SetPageContentHooks(CAcrobatPage::ContentHooks());
  BuildMenus();
  if (CTessarinApp* app = TheApp()) Settings().LoadAtStart(app->SettingsFile());
  return true;
}

bool PluginUnload() {
  if (CTessarinApp* app = TheApp()) Settings().SaveAtUnload(app->SettingsFile());
  return true;
}

}  // namespace tessarin
