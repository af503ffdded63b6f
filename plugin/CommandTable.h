// The menu tree the plug-in adds to the host's menus, and its commands.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

using CommandHandler = void (*)();

struct MenuEntry {
  const char* title;
  const char* name;
  CommandHandler handler;  // nullptr for separators and submenus
};

// The main submenu's items 2 to 18 (item 1 is the documentation submenu).
const std::vector<MenuEntry>& MainMenuEntries();
// The documentation submenu's four items.
const std::vector<MenuEntry>& DocumentationEntries();

// Builds the menu tree under the host's "Extensions", "UsingExtensions" and
// "AboutExtensions" menus; a host menu that is missing only skips the items
// under it.
void BuildMenus();

}  // namespace tessarin
