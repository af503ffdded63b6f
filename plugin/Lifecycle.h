// The four life-cycle callbacks the host calls after the handshake.
#pragma once

namespace tessarin {

// Exports nothing.
bool ExportTables();
// Acquires the optional "Forms" table.
bool ImportReplaceAndRegister();
// Builds the menus and loads the settings; true also when they cannot be read.
bool PluginInit();
// Saves the settings.
bool PluginUnload();

}  // namespace tessarin
