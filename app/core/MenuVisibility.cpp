/*
 * Keeps menus that hold no entry out of sight, by two routes. Unwatched menus are pruned for good
 * by removeEmpty, which destroys them; watched ones are taken off and put back by refresh, and
 * their attached flag also tells who deletes them: the parent while it is set, this object while
 * it is not. A call to watch notes the neighbours in front of a menu, so it has to come while the
 * menu is in place. Nothing here notices a change of entries, so refresh has to be called after
 * one.
 */
#include "app/core/MenuVisibility.h"

#include <wx/menu.h>

#include <algorithm>

namespace {

void tidySeparators(wxMenu& menu) {
    // Leading and doubled separators first, then the trailing ones.
    bool previousSeparator = true;
    // The position moves on only when an item stays, because after Destroy the next item has slid
    // into the same place. Starting with previousSeparator set makes a leading separator count as
    // doubled: [sep, A, sep, sep, B, sep] becomes [A, sep, B, sep] here, and the second loop drops
    // the last one.
    for (size_t position = 0; position < menu.GetMenuItemCount();) {
        wxMenuItem* item = menu.FindItemByPosition(position);
        if (item->IsSeparator() && previousSeparator) {
            menu.Destroy(item);
            continue;
        }
        previousSeparator = item->IsSeparator();
        ++position;
    }
    while (menu.GetMenuItemCount() > 0 && menu.FindItemByPosition(menu.GetMenuItemCount() - 1)->IsSeparator())
        menu.Destroy(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
}

}  // namespace

MenuVisibility::MenuVisibility(wxMenuBar& bar) : m_bar(bar) {}

MenuVisibility::~MenuVisibility() {
    // An attached menu is deleted by the menu or bar it sits in; deleting it here too would free
    // it twice.
    for (WatchedItem& watched : m_items)
        if (!watched.attached) delete watched.item;
    for (WatchedMenu& watched : m_menus)
        if (!watched.attached) delete watched.menu;
}

bool MenuVisibility::holdsEntry(const wxMenu& menu) {
    const wxMenuItemList& items = menu.GetMenuItems();
    return std::any_of(items.begin(), items.end(), [](const wxMenuItem* item) { return !item->IsSeparator(); });
}

void MenuVisibility::watch(wxMenuItem& subMenuItem) {
    WatchedItem watched;
    watched.parent = subMenuItem.GetMenu();
    watched.item = &subMenuItem;
    // Without a parent menu or a sub-menu nothing is recorded, since refresh uses both pointers
    // unchecked.
    if (!watched.parent || !subMenuItem.GetSubMenu()) return;
    for (const wxMenuItem* item : watched.parent->GetMenuItems()) {
        if (item == &subMenuItem) break;
        watched.before.push_back(item->GetId());
    }
    m_items.push_back(std::move(watched));
}

void MenuVisibility::watch(wxMenu& barMenu) {
    WatchedMenu watched;
    watched.menu = &barMenu;
    // The titles in front are gathered until the menu itself turns up. A menu that is not on the
    // bar is not recorded at all.
    for (size_t i = 0; i < m_bar.GetMenuCount(); ++i) {
        if (m_bar.GetMenu(i) == &barMenu) {
            watched.title = m_bar.GetMenuLabel(i);
            m_menus.push_back(std::move(watched));
            return;
        }
        watched.before.push_back(m_bar.GetMenuLabel(i));
    }
}

bool MenuVisibility::watched(const wxMenu* menu) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [menu](const WatchedItem& w) { return w.item->GetSubMenu() == menu; }) ||
           std::any_of(m_menus.begin(), m_menus.end(), [menu](const WatchedMenu& w) { return w.menu == menu; });
}

void MenuVisibility::pruneSubMenus(wxMenu& menu, const std::vector<const wxMenu*>& keepSeparators) {
    for (size_t position = 0; position < menu.GetMenuItemCount();) {
        wxMenuItem* item = menu.FindItemByPosition(position);
        wxMenu* sub = item->GetSubMenu();
        if (sub && !watched(sub)) {
            // Depth first: a sub-menu that held nothing but empty sub-menus is empty itself after
            // this call and is destroyed as well.
            pruneSubMenus(*sub, keepSeparators);
            if (!holdsEntry(*sub)) {
                menu.Destroy(item);
                continue;
            }
        }
        ++position;
    }
    if (std::find(keepSeparators.begin(), keepSeparators.end(), &menu) == keepSeparators.end()) tidySeparators(menu);
}

void MenuVisibility::removeEmpty(const std::vector<const wxMenu*>& keepSeparators) {
    for (size_t i = 0; i < m_bar.GetMenuCount();) {
        wxMenu* menu = m_bar.GetMenu(i);
        if (watched(menu)) {
            ++i;
            continue;
        }
        pruneSubMenus(*menu, keepSeparators);
        if (holdsEntry(*menu)) {
            ++i;
            continue;
        }
        // Watched sub-menus inside it go with it.
        const auto inside = [menu](const WatchedItem& w) {
            for (const wxMenu* parent = w.parent; parent; parent = parent->GetParent())
                if (parent == menu) return true;
            return false;
        };
        for (const WatchedItem& w : m_items)
            if (!w.attached && inside(w)) delete w.item;
        // The records have to go before the menu is deleted, because the test follows their parent
        // pointers, and refresh would later use them.
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(), inside), m_items.end());
        delete m_bar.Remove(i);
    }
}

void MenuVisibility::refresh() {
    for (WatchedItem& watched : m_items) {
        const bool filled = holdsEntry(*watched.item->GetSubMenu());
        if (watched.attached && !filled) {
            watched.parent->Remove(watched.item);
            watched.attached = false;
        } else if (!watched.attached && filled) {
            // Searches from the nearest former neighbour outwards: with ids 10, 11, 12 noted and
            // 12 gone now, the item goes right behind 11. With none of them left it goes to the
            // front.
            size_t position = 0;
            for (auto id = watched.before.rbegin(); id != watched.before.rend(); ++id) {
                wxMenuItem* previous = watched.parent->FindChildItem(*id);
                if (!previous) continue;
                position = size_t(watched.parent->GetMenuItems().IndexOf(previous)) + 1;
                break;
            }
            watched.parent->Insert(position, watched.item);
            watched.attached = true;
        }
    }
    for (WatchedMenu& watched : m_menus) {
        const bool filled = holdsEntry(*watched.menu);
        if (watched.attached && !filled) {
            for (size_t i = 0; i < m_bar.GetMenuCount(); ++i) {
                if (m_bar.GetMenu(i) != watched.menu) continue;
                // Remove hands the menu back without deleting it, so the pointer in the record
                // stays valid for a later Insert.
                m_bar.Remove(i);
                break;
            }
            watched.attached = false;
        } else if (!watched.attached && filled) {
            // A position of 0 also means "not found yet", as a hit gives at least 1; the outer
            // loop so ends at the nearest title still on the bar. Neighbours are matched by label
            // text, so a relabelled one is passed over.
            size_t position = 0;
            for (auto title = watched.before.rbegin(); title != watched.before.rend() && position == 0; ++title)
                for (size_t i = 0; i < m_bar.GetMenuCount(); ++i)
                    if (m_bar.GetMenuLabel(i) == *title) position = i + 1;
            m_bar.Insert(position, watched.menu, watched.title);
            watched.attached = true;
        }
    }
}

// A menu that was not given to watch yields false, even if it is on the bar.
bool MenuVisibility::shown(const wxMenu& menu) const {
    for (const WatchedItem& watched : m_items)
        if (watched.item->GetSubMenu() == &menu) return watched.attached;
    for (const WatchedMenu& watched : m_menus)
        if (watched.menu == &menu) return watched.attached;
    return false;
}
