// The user's folders, this module's own location and the names of the
// machine and the user. Each call reads the environment or asks the system
// once; nothing is cached.
#pragma once

#include <string>

namespace tessarin {

// $XDG_DATA_HOME, or ~/.local/share. Created when missing; no trailing '/'.
// False and empty when there is no home folder or it cannot be created.
bool LocalAppDataFolder(std::string& folder);
// $XDG_CONFIG_HOME, or ~/.config; otherwise as LocalAppDataFolder.
bool AppDataFolder(std::string& folder);
// $XDG_DOCUMENTS_DIR, or ~/Documents; otherwise as LocalAppDataFolder.
bool DocumentsFolder(std::string& folder);

// Absolute path of the module file this code was loaded from (the plug-in
// module, or the program it is linked into); empty when the system cannot tell.
std::string ModulePath();
// FolderOf(ModulePath()), ending in '/'; empty when the path is unknown.
std::string ModuleFolder();

// The host name and the login name of the effective user; empty when the
// system gives none.
std::string ComputerName();
std::string UserName();

}  // namespace tessarin
