// The host's menus: a menu bar of named menus whose items may open submenus
// or run commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/HostTypes.h"

namespace tessarin::app {

struct MenuNode;

struct MenuItemNode {
  std::string title;
  std::string name;
  MenuNode* submenu = nullptr;
  host::HostCallback command;
  void* clientData = nullptr;
  host::HostCallback visible;  // none: always shown
  void* visibleData = nullptr;
};

struct MenuNode {
  std::string title;
  std::string name;
  std::vector<MenuItemNode*> items;
};

class MenuTree {
 public:
  // The bar starts with the host's own menus of these names.
  explicit MenuTree(const std::vector<std::string>& barMenus);

  MenuNode* NewMenu(const std::string& title, const std::string& name);
  MenuItemNode* NewItem(const std::string& title, const std::string& name, MenuNode* submenu);
  MenuNode* BarMenu(const std::string& name);
  const std::vector<MenuNode*>& Bar() const { return bar_; }

  // The first item of that language-independent name, depth first from the
  // bar; nullptr when none.
  MenuItemNode* FindItem(const std::string& name) const;
  // Forgets every command, before the code behind them is unloaded.
  void ReleaseCommands();
  // One line per item: two blanks per level, title, tab, name.
  std::string Describe() const;

 private:
  std::vector<std::unique_ptr<MenuNode>> menus_;
  std::vector<std::unique_ptr<MenuItemNode>> items_;
  std::vector<MenuNode*> bar_;
};

}  // namespace tessarin::app
