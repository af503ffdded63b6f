/*
 * Holds menus and items in owning vectors, so the raw pointers it hands out stay valid for the
 * tree's life; bar_ lists the top-level menus in order, and items reach their submenus by pointer.
 * NewItem only creates an item: the caller appends it to a menu's items.
 */
#include "app/services/MenuTree.h"

#include <functional>

namespace tessarin::app {

MenuTree::MenuTree(const std::vector<std::string>& barMenus) {
  // A bar menu's title is its name.
  for (const std::string& name : barMenus) bar_.push_back(NewMenu(name, name));
}

MenuNode* MenuTree::NewMenu(const std::string& title, const std::string& name) {
  menus_.push_back(std::make_unique<MenuNode>(MenuNode{title, name, {}}));
  return menus_.back().get();
}

MenuItemNode* MenuTree::NewItem(const std::string& title, const std::string& name, MenuNode* submenu) {
  auto item = std::make_unique<MenuItemNode>();
  item->title = title;
  item->name = name;
  item->submenu = submenu;
  items_.push_back(std::move(item));
  return items_.back().get();
}

MenuNode* MenuTree::BarMenu(const std::string& name) {
  for (MenuNode* menu : bar_)
    if (menu->name == name) return menu;
  return nullptr;
}

MenuItemNode* MenuTree::FindItem(const std::string& name) const {
  // std::function lets the lambda call itself; an item's submenu is searched before the item's
  // next sibling.
  std::function<MenuItemNode*(const MenuNode*)> search = [&](const MenuNode* menu) -> MenuItemNode* {
    for (MenuItemNode* item : menu->items) {
      if (item->name == name) return item;
      if (item->submenu)
        if (MenuItemNode* found = search(item->submenu)) return found;
    }
    return nullptr;
  };
  for (const MenuNode* menu : bar_)
    if (MenuItemNode* found = search(menu)) return found;
  return nullptr;
}

void MenuTree::ReleaseCommands() {
  // clientData and visibleData stay; only the two callbacks are emptied.
  for (auto& item : items_) item->command = item->visible = host::HostCallback{};
}

std::string MenuTree::Describe() const {
  std::string out;
  std::function<void(const MenuNode*, int)> walk = [&](const MenuNode* menu, int level) {
    for (const MenuItemNode* item : menu->items) {
      // Bar menus print unindented, their items at two blanks and a submenu's items at four.
      out += std::string(2 * level, ' ') + item->title + "\t" + item->name + "\n";
      if (item->submenu) walk(item->submenu, level + 1);
    }
  };
  for (const MenuNode* menu : bar_) {
    out += menu->title + "\t" + menu->name + "\n";
    walk(menu, 1);
  }
  return out;
}

}  // namespace tessarin::app
